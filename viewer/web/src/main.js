// The viewer's page: the part in 3D with its layers, gates that move on a
// click and the fill run again by the server, suggested gates that apply on a
// click, and the estimates with their air traps and sink-mark risks.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { ServerSource, EmbeddedSource, embeddedData } from './data_source.js';
import { buildSurface, colourSurface, SHADE } from './surface_mesh.js';
import { drawLegend, formatValue } from './legend.js';
import { GATE_COLOUR } from './colours.js';
import { LatestRequests } from './latest_requests.js';
import { drawSuggestionMarkers, drawEstimateMarkers } from './markers.js';
import { drawEstimates } from './estimates_panel.js';

const $ = (id) => document.getElementById(id);
const embedded = embeddedData();
const source = embedded ? new EmbeddedSource(embedded) : new ServerSource();

const view = {
  ready: false, scene: null, surface: null, values: {}, layer: null, gates: [], fillGeneration: 0,
  error: '', shade: SHADE, suggestions: [], suggestionGeneration: 0, estimates: null,
};
window.velidorView = view;

// Renderer. Colours go to the canvas as written (no colour management), so
// pixels are exactly legend colours times a face shade.
THREE.ColorManagement.enabled = false;
const canvas = $('view');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setClearColor(0xf4f4f4);
renderer.localClippingEnabled = false;
const scene3 = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(40, 1, 0.1, 10000);
const controls = new OrbitControls(camera, canvas);
controls.enableDamping = false;
const gateGroup = new THREE.Group();
scene3.add(gateGroup);
const suggestionGroup = new THREE.Group();
const estimateGroup = new THREE.Group();
scene3.add(estimateGroup, suggestionGroup);
const section = new THREE.Plane(new THREE.Vector3(0, 0, -1), 0);

function render() { renderer.render(scene3, camera); }
controls.addEventListener('change', render);

function resize() {
  const rect = canvas.parentElement.getBoundingClientRect();
  renderer.setSize(rect.width, rect.height, false);
  camera.aspect = rect.width / Math.max(rect.height, 1);
  camera.updateProjectionMatrix();
  render();
}
window.addEventListener('resize', resize);

function fit() {
  if (!view.surface) return;
  const sphere = view.surface.mesh.geometry.boundingSphere;
  const distance = sphere.radius / Math.sin((camera.fov * Math.PI) / 360) * 1.1;
  controls.target.copy(sphere.center);
  camera.position.copy(sphere.center).add(new THREE.Vector3(0.9, -1.3, 0.8).normalize().multiplyScalar(distance));
  camera.up.set(0, 0, 1);
  camera.near = distance / 100;
  camera.far = distance * 10;
  camera.updateProjectionMatrix();
  controls.update();
  render();
}

function currentLayer() {
  return view.scene.layers.find((l) => l.name === $('layer').value);
}

function recolour() {
  const layer = currentLayer();
  if (!layer || !view.values[layer.name]) return;
  view.layer = layer;
  const isFill = layer.name === 'fill-order';
  $('front-controls').hidden = !isFill;
  const front = isFill ? Number($('front').value) : null;
  colourSurface(view.surface, layer, view.values[layer.name], front);
  const estimates = $('show-estimates').checked ? view.estimates : null;
  drawLegend($('legend'), layer, isFill, {
    suggestions: view.suggestions.length > 0,
    airTraps: Boolean(estimates && estimates.computed && (estimates.airTraps || []).length),
    sinkRisks: Boolean(estimates && estimates.computed && ((estimates.sinkRisk || {}).regions || []).length),
  });
  render();
}

function drawGates() {
  gateGroup.clear();
  const radius = view.scene.cellSize * 2.5;
  const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(...GATE_COLOUR.map((c) => c / 255)) });
  for (const g of view.gates) {
    const marker = new THREE.Mesh(new THREE.SphereGeometry(radius, 16, 12), material);
    marker.position.set(g[0], g[1], g[2]);
    gateGroup.add(marker);
  }
  const list = $('gates');
  list.replaceChildren();
  if (!view.gates.length) list.append(Object.assign(document.createElement('li'), { textContent: "the solver's own gates" }));
  view.gates.forEach((g, k) => {
    const item = document.createElement('li');
    item.textContent = `${g.map((v) => v.toFixed(1)).join(', ')} mm `;
    if (source.interactive) {
      const remove = document.createElement('button');
      remove.textContent = 'remove';
      remove.className = 'remove-gate';
      remove.onclick = () => { view.gates.splice(k, 1); requestFill(); };
      item.append(remove);
    }
    list.append(item);
  });
  render();
}

function drawEstimateLayer() {
  drawEstimates($('estimates'), view.estimates);
  drawEstimateMarkers(estimateGroup, $('show-estimates').checked ? view.estimates : null, view.scene.cellSize * 1.5);
  recolour();
}

function drawSuggestions() {
  const sphere = view.surface.mesh.geometry.boundingSphere;
  drawSuggestionMarkers(suggestionGroup, view.suggestions, Math.max(view.scene.cellSize * 5, sphere.radius * 0.06));
  const list = $('suggestions');
  list.replaceChildren();
  view.suggestions.forEach((gate, k) => {
    const item = document.createElement('li');
    item.title = gate.reason;
    item.textContent = `score ${gate.score.toFixed(1)} at ${gate.position.map((v) => v.toFixed(1)).join(', ')} mm `;
    const apply = document.createElement('button');
    apply.textContent = 'gate here';
    apply.className = 'apply-suggestion';
    apply.onclick = () => applySuggestion(k);
    item.append(apply);
    list.append(item);
  });
  recolour();
}

// Input: k, a suggested gate's index. The fill runs from that gate alone.
function applySuggestion(k) {
  view.gates = [view.suggestions[k].position.slice()];
  requestFill();
}

// Input: a three.js layer name. Output: the page's layer arrays reloaded.
async function loadLayer(name) {
  view.values[name] = new Float32Array(await source.array(`layer/${name}`));
}

async function loadScene() {
  view.ready = false;
  const scene = await source.scene();
  view.scene = scene;
  const [cells, faces] = await Promise.all([source.array('cells'), source.array('faces')]);
  if (view.surface) { scene3.remove(view.surface.mesh); view.surface.mesh.geometry.dispose(); }
  view.surface = buildSurface(scene, new Uint16Array(cells), new Uint8Array(faces));
  scene3.add(view.surface.mesh);
  view.values = {};
  await Promise.all(scene.layers.map((l) => loadLayer(l.name)));
  const select = $('layer');
  const previous = select.value;
  select.replaceChildren(...scene.layers.map((l) => new Option(l.title, l.name)));
  if (scene.layers.some((l) => l.name === previous)) select.value = previous;
  view.gates = scene.gates.map((g) => g.slice());
  view.estimates = scene.estimates || null;
  view.suggestions = [];
  $('suggest-status').textContent = '';
  $('source').textContent = scene.source || 'built-in sample';
  $('pull').value = scene.pullAxis;
  $('material').value = scene.material;
  $('time').value = scene.injectionTime;
  if (scene.uploadLimitBytes) $('upload-limit').textContent = `up to ${(scene.uploadLimitBytes / 1048576).toFixed(0)} MB`;
  updateSection();
  resize();
  fit();
  drawSuggestions();
  drawEstimateLayer();
  drawGates();
  view.ready = true;
}

// Fill requests: the newest supersedes any still running.
const fills = new LatestRequests((body, signal) => source.fill(body, signal), {
  started: () => { $('status').textContent = 'running the fill…'; $('status').className = 'busy'; },
  progress: (seconds) => { $('status').textContent = `running the fill… ${seconds.toFixed(1)} s`; },
  finished: async (answer, seconds) => {
    const scene = await source.scene();
    view.scene.layers = scene.layers;
    await Promise.all(['fill-order', 'fill-cost', 'weld-lines'].map(loadLayer));
    view.gates = answer.fill.gates.map((g) => g.slice());
    view.estimates = answer.estimates || view.estimates;
    view.fillGeneration += 1;
    $('status').textContent = `fill done in ${seconds.toFixed(2)} s: ${answer.fill.voxelsReached} voxels reached, ` +
      `${answer.weldLines.voxels} on weld lines`;
    $('status').className = '';
    drawEstimateLayer();
    drawGates();
  },
  failed: (message) => { showError(message); $('status').textContent = ''; $('status').className = ''; },
});

function requestFill() {
  const injectionTime = Number($('time').value);
  fills.request({
    gates: view.gates,
    pull: $('pull').value,
    material: $('material').value,
    ...(Number.isFinite(injectionTime) && injectionTime > 0 ? { injectionTime } : {}),
  });
  drawGates();
}

// Gate suggestions: each candidate is a fill run, so this takes a while on a
// big part; the page goes on meanwhile and a newer request supersedes it.
const suggestions = new LatestRequests((body, signal) => source.suggestGates(body, signal), {
  started: () => { $('suggest-status').textContent = 'suggesting gates…'; $('suggest-status').className = 'busy'; },
  progress: (seconds) => {
    $('suggest-status').textContent = `suggesting gates… ${seconds.toFixed(1)} s (a fill run per candidate)`;
  },
  finished: async (answer, seconds) => {
    view.suggestions = answer.gates;
    view.suggestionGeneration += 1;
    $('suggest-status').textContent = `${answer.gates.length} gate(s) from ${answer.screened} candidates in ` +
      `${seconds.toFixed(1)} s: click a numbered marker to gate there`;
    $('suggest-status').className = '';
    drawSuggestions();
  },
  failed: (message) => { showError(message); $('suggest-status').textContent = ''; $('suggest-status').className = ''; },
  dropped: () => { $('suggest-status').textContent = ''; $('suggest-status').className = ''; },
});

function requestSuggestions() {
  const count = Math.round(Number($('suggest-count').value));
  suggestions.request(Number.isFinite(count) && count >= 1 && count <= 100 ? { count } : {});
}

function showError(message) {
  view.error = message;
  $('error').textContent = message;
  $('error').hidden = !message;
}

// Picking: the cell under a screen point.
const raycaster = new THREE.Raycaster();
function pick(clientX, clientY) {
  if (!view.surface) return null;
  const rect = canvas.getBoundingClientRect();
  const ndc = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
  raycaster.setFromCamera(ndc, camera);
  const hits = raycaster.intersectObject(view.surface.mesh, false)
    .filter((h) => !renderer.localClippingEnabled || section.distanceToPoint(h.point) >= 0);
  if (!hits.length) return null;
  const quad = Math.floor(hits[0].faceIndex / 2);
  return { point: hits[0].point, cell: view.surface.quadCell[quad] };
}

// Input: the marker groups to look in, nearest first. Output: the marker
// under a screen point, or null.
function pickMarker(clientX, clientY, groups) {
  const rect = canvas.getBoundingClientRect();
  const ndc = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
  raycaster.setFromCamera(ndc, camera);
  for (const group of groups) {
    const hits = raycaster.intersectObjects(group.children, false);
    if (hits.length) return hits[0].object;
  }
  return null;
}

// For scripts driving the page: the part's point under a screen position,
// where the gate markers are (mm), and where suggested gate k's marker is on
// the screen.
view.pickAt = (clientX, clientY) => {
  const hit = pick(clientX, clientY);
  return hit ? { point: hit.point.toArray(), cell: hit.cell } : null;
};
view.gateMarkers = () => gateGroup.children.map((m) => m.position.toArray());
view.suggestionOnScreen = (k) => {
  const marker = suggestionGroup.children[k];
  if (!marker) return null;
  const rect = canvas.getBoundingClientRect();
  const p = marker.position.clone().project(camera);
  return { x: rect.left + (p.x + 1) / 2 * rect.width, y: rect.top + (1 - p.y) / 2 * rect.height };
};

let hoverPending = null;
canvas.addEventListener('pointermove', (e) => {
  if (hoverPending) return;
  hoverPending = requestAnimationFrame(() => {
    hoverPending = null;
    const tip = $('hover');
    const marker = pickMarker(e.clientX, e.clientY, [suggestionGroup, estimateGroup]);
    if (marker) { tip.textContent = marker.userData.tip; tip.hidden = false; return; }
    const hit = pick(e.clientX, e.clientY);
    if (!hit || !view.layer) { tip.hidden = true; return; }
    const value = view.values[view.layer.name][hit.cell];
    const layer = view.layer;
    let text = 'no value';
    if (Number.isFinite(value)) text = layer.categorical ? layer.categories[Math.round(value)] : `${formatValue(value)} ${layer.unit}`;
    const p = hit.point;
    tip.textContent = `${layer.title}: ${text} at ${p.x.toFixed(2)}, ${p.y.toFixed(2)}, ${p.z.toFixed(2)} mm`;
    tip.hidden = false;
  });
});

// A click (not a drag) on a suggested gate's marker gates there; on the part
// it puts the gate there; shift adds one.
let downAt = null;
canvas.addEventListener('pointerdown', (e) => { downAt = [e.clientX, e.clientY]; });
canvas.addEventListener('pointerup', (e) => {
  if (!downAt || !source.interactive) return;
  const moved = Math.hypot(e.clientX - downAt[0], e.clientY - downAt[1]);
  downAt = null;
  if (moved > 4 || e.button !== 0) return;
  const marker = pickMarker(e.clientX, e.clientY, [suggestionGroup]);
  if (marker) { applySuggestion(marker.userData.rank - 1); return; }
  const hit = pick(e.clientX, e.clientY);
  if (!hit) return;
  const gate = [hit.point.x, hit.point.y, hit.point.z];
  view.gates = e.shiftKey ? [...view.gates, gate] : [gate];
  requestFill();
});

// Section plane along one axis.
function updateSection() {
  const axis = $('section-axis').value;
  $('section-position').disabled = axis === 'none';
  if (axis === 'none' || !view.scene) {
    renderer.localClippingEnabled = false;
    if (view.surface) view.surface.mesh.material.clippingPlanes = [];
    render();
    return;
  }
  const k = 'xyz'.indexOf(axis);
  const lo = view.scene.boxLo[k], hi = view.scene.boxHi[k];
  const at = lo + (hi - lo) * Number($('section-position').value) / 100;
  const normal = new THREE.Vector3(0, 0, 0);
  normal.setComponent(k, -1);
  section.set(normal, at);
  renderer.localClippingEnabled = true;
  view.surface.mesh.material.clippingPlanes = [section];
  view.surface.mesh.material.needsUpdate = true;
  render();
}
$('section-axis').onchange = updateSection;
$('section-position').oninput = updateSection;

$('layer').onchange = recolour;
$('show-estimates').onchange = drawEstimateLayer;
$('front').oninput = recolour;
$('fit').onclick = fit;
let playing = null;
$('play').onclick = () => {
  if (playing) { cancelAnimationFrame(playing); playing = null; return; }
  const start = performance.now();
  const step = () => {
    const t = Math.min((performance.now() - start) / 4000, 1) * 100;
    $('front').value = t;
    recolour();
    playing = t < 100 ? requestAnimationFrame(step) : null;
  };
  playing = requestAnimationFrame(step);
};

// Another part: file picker or a file dropped anywhere on the page.
async function uploadPart(file) {
  showError('');
  $('status').textContent = `reading ${file.name}…`;
  $('status').className = 'busy';
  try {
    await source.upload(file);
    await loadScene();
    $('status').textContent = `opened ${file.name}`;
  } catch (e) {
    showError(e.message);
    $('status').textContent = '';
  }
  $('status').className = '';
}

if (source.interactive) {
  for (const id of ['pull', 'material', 'time']) $(id).onchange = requestFill;
  $('suggest').onclick = requestSuggestions;
  $('file').onchange = () => { if ($('file').files.length) uploadPart($('file').files[0]); };
  window.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  window.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files.length) uploadPart(e.dataTransfer.files[0]);
  });
} else {
  for (const id of ['fill-controls', 'open-controls']) $(id).hidden = true;
  $('mode').textContent = 'saved report (no re-gating)';
}

loadScene().catch((e) => showError(e.message));
