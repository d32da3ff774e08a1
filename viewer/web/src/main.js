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
import { drawSuggestionMarkers, drawEstimateMarkers, markHiddenMarkers } from './markers.js';
import { drawEstimates } from './estimates_panel.js';
import { drawResults, rangeText, lineCounts } from './results_panel.js';
import { drawWeldLines, resizeWeldLines, drawPartingLine } from './weld_lines_layer.js';
import { CAP_COLOUR } from './colours.js';

const $ = (id) => document.getElementById(id);
const embedded = embeddedData();
const source = embedded ? new EmbeddedSource(embedded) : new ServerSource();

const view = {
  ready: false, scene: null, surface: null, values: {}, layer: null, gates: [], fillGeneration: 0,
  error: '', shade: SHADE, suggestions: [], suggestionGeneration: 0, estimates: null,
  report: null, segments: new Float32Array(0), fillComplete: 0, committedGates: [],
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
let controls = null;
const gateGroup = new THREE.Group();
scene3.add(gateGroup);
const suggestionGroup = new THREE.Group();
const estimateGroup = new THREE.Group();
const weldGroup = new THREE.Group();
const pullGroup = new THREE.Group();
const partingGroup = new THREE.Group();
scene3.add(estimateGroup, suggestionGroup, weldGroup, pullGroup, partingGroup);

// The drawing stands in the analysis frame (turned so that a pull direction is
// z); the reports' positions, and the gates the server takes, in the file's.
function frameRotation() { const f = view.scene && view.scene.frame; return f && f.turned ? f.rotation : null; }
function toDrawn(p) {
  const m = frameRotation();
  if (!m) return p.slice();
  return [0, 1, 2].map((r) => m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2]);
}
function toFile(p) {
  const m = frameRotation();
  if (!m) return p.slice();
  return [0, 1, 2].map((c) => m[c] * p[0] + m[3 + c] * p[1] + m[6 + c] * p[2]);
}
function drawnEstimates(e) {
  if (!e) return e;
  const moved = (list) => (list || []).map((x) => ({ ...x, position: toDrawn(x.position) }));
  return { ...e, airTraps: moved(e.airTraps), sinkRisk: e.sinkRisk && { ...e.sinkRisk, regions: moved(e.sinkRisk.regions) } };
}
const section = new THREE.Plane(new THREE.Vector3(0, 0, -1), 0);
let clipPlanes = [];
const capMaterial = new THREE.MeshBasicMaterial({ color: new THREE.Color(...CAP_COLOUR.map((c) => c / 255)), side: THREE.BackSide });

// Every object drawn, markers and lines included, is cut by the section.
function render() {
  if (view.surface) markHiddenMarkers([suggestionGroup, estimateGroup], camera, raycaster, view.surface.mesh, view.scene.cellSize * 2);
  scene3.traverse((o) => { if (o.material && o.material.clippingPlanes !== clipPlanes) o.material.clippingPlanes = clipPlanes; });
  renderer.render(scene3, camera);
}

// The orbit turns about the pull axis, which points up on the screen.
const AXES = { x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] };
function pullAxis() { return view.report ? view.report.fill.projectionAxis : (view.scene ? view.scene.pullAxis : 'z'); }
function makeControls() {
  const target = controls ? controls.target.clone() : new THREE.Vector3();
  if (controls) controls.dispose();
  camera.up.set(...AXES[pullAxis()]);
  controls = new OrbitControls(camera, canvas);
  controls.enableDamping = false;
  controls.target.copy(target);
  controls.addEventListener('change', render);
  controls.update();
}
makeControls();

function canvasSize() { return { width: canvas.width, height: canvas.height }; }

function resize() {
  const rect = canvas.parentElement.getBoundingClientRect();
  renderer.setSize(rect.width, rect.height, false);
  camera.aspect = rect.width / Math.max(rect.height, 1);
  camera.updateProjectionMatrix();
  resizeWeldLines(weldGroup, canvasSize());
  resizeWeldLines(partingGroup, canvasSize());
  render();
}
window.addEventListener('resize', resize);

// Input: direction from the part's centre to the camera (default: front
// right, above, with the pull axis up). Output: the whole part in view,
// whichever of the window's sides is the shorter.
function fit(direction) {
  if (!view.surface) return;
  const k = 'xyz'.indexOf(pullAxis());
  let dir = new THREE.Vector3();
  if (direction) dir.copy(direction);
  else {
    dir.setComponent((k + 1) % 3, 0.9);
    dir.setComponent((k + 2) % 3, -1.3);
    dir.setComponent(k, 0.8);
  }
  dir.normalize();
  // Looking straight along the up axis: nudge so that "up" on screen is defined.
  if (Math.abs(dir.getComponent(k)) > 0.9999) dir.setComponent((k + 2) % 3, -1e-3).normalize();
  const sphere = view.surface.mesh.geometry.boundingSphere;
  const vertical = (camera.fov * Math.PI) / 180;
  const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * camera.aspect);
  const distance = sphere.radius / Math.sin(Math.min(vertical, horizontal) / 2) * 1.05;
  makeControls();
  controls.target.copy(sphere.center);
  camera.position.copy(sphere.center).add(dir.multiplyScalar(distance));
  camera.near = distance / 100;
  camera.far = distance * 10;
  camera.updateProjectionMatrix();
  controls.update();
  render();
}
view.fit = fit;

function currentLayer() {
  return view.scene.layers.find((l) => l.name === $('layer').value);
}

function injectionTime() { return view.report ? view.report.fill.injectionTime : view.scene.injectionTime; }

// The layer as the legend and hover name it: fill order in seconds of the
// injection, classes with their limits, draft with its threshold.
// Output: { ...layer, scale } where a shown value is the stored one times scale.
function displayLayer(layer) {
  const r = view.report;
  if (layer.name === 'fill-order') {
    const scale = injectionTime() / 100;
    return { ...layer, title: 'Fill time (front arrival)', unit: 's', lo: layer.lo * scale, hi: layer.hi * scale, scale };
  }
  if (layer.name === 'thickness-class' && r) {
    const categories = layer.categories.map((name, k) => {
      const c = k > 0 ? r.thickness.classes[k - 1] : null;
      return c && c.name === name ? `${name}: ${rangeText(c.range)}` : name;
    });
    return { ...layer, categories, scale: 1 };
  }
  if (layer.name.startsWith('draft-') && r) {
    const t = r.draft.thresholdDegrees;
    return { ...layer, unit: '', title: `${layer.title} (deg)`, categories: [`draft ${t}° or more`, `draft below ${t}°`], scale: 1 };
  }
  return { ...layer, scale: 1 };
}

function showsLines() { return $('show-lines').checked && weldGroup.children.length > 0; }

function recolour() {
  const layer = currentLayer();
  if (!layer || !view.values[layer.name]) return;
  const shown = displayLayer(layer);
  view.layer = shown;
  const isFill = layer.name === 'fill-order';
  $('front-controls').hidden = !isFill;
  let front = null;
  if (isFill) {
    const total = injectionTime();
    const slider = $('front');
    if (Number(slider.max) !== total) { slider.max = total; slider.step = total / 200; slider.value = total; }
    front = (Number(slider.value) / total) * 100;
    $('front-readout').textContent = `${Number(slider.value).toFixed(2)} s of ${total} s`;
  }
  colourSurface(view.surface, layer, view.values[layer.name], front);
  const estimates = $('show-estimates').checked ? view.estimates : null;
  weldGroup.visible = $('show-lines').checked;
  const counts = lineCounts(view.report && view.report.weldLines);
  drawLegend($('legend'), shown, isFill, {
    suggestions: view.suggestions.length > 0,
    airTraps: Boolean(estimates && estimates.computed && (estimates.airTraps || []).length),
    sinkRisks: Boolean(estimates && estimates.computed && ((estimates.sinkRisk || {}).regions || []).length),
    lines: showsLines() ? { weld: counts.weld.count, meld: counts.meld.count,
      weldAngle: view.report.weldLines.weldAngleDegrees } : null,
    section: clipPlanes.length > 0,
  });
  render();
}

function drawLines() {
  drawWeldLines(weldGroup, (view.report && view.report.weldLines.lines) || [], view.segments, canvasSize(), clipPlanes);
  drawPartingLine(partingGroup, view.report && view.report.partingLine, toDrawn, canvasSize(), clipPlanes);
  partingGroup.visible = $('show-parting').checked;
}

// A gate's ring, drawn over the part: a gate behind a wall still shows.
let ringTexture = null;
function gateRing() {
  if (!ringTexture) {
    const c = document.createElement('canvas');
    c.width = c.height = 64;
    const g = c.getContext('2d');
    g.beginPath();
    g.arc(32, 32, 24, 0, 2 * Math.PI);
    g.lineWidth = 10;
    g.strokeStyle = `rgb(${GATE_COLOUR.join(',')})`;
    g.stroke();
    ringTexture = new THREE.CanvasTexture(c);
    ringTexture.colorSpace = THREE.NoColorSpace;
  }
  return ringTexture;
}

function drawGates() {
  gateGroup.clear();
  const radius = view.scene.cellSize * 2.5;
  const sphereRadius = view.surface.mesh.geometry.boundingSphere.radius;
  const ringSize = Math.max(radius * 3, sphereRadius * 0.035);
  const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(...GATE_COLOUR.map((c) => c / 255)) });
  const ringMaterial = new THREE.SpriteMaterial({ map: gateRing(), depthTest: false, transparent: true });
  view.gates.forEach((g, k) => {
    const marker = new THREE.Mesh(new THREE.SphereGeometry(radius, 16, 12), material);
    marker.position.set(g[0], g[1], g[2]);
    marker.userData = { gate: k };
    const ring = new THREE.Sprite(ringMaterial);
    ring.position.copy(marker.position);
    ring.scale.set(ringSize, ringSize, 1);
    ring.renderOrder = 4;
    ring.userData = { gate: k, ring: true };
    gateGroup.add(marker, ring);
  });
  const list = $('gates');
  list.replaceChildren();
  if (!view.gates.length) list.append(Object.assign(document.createElement('li'), { textContent: "the solver's own gates" }));
  view.gates.forEach((g, k) => {
    const item = document.createElement('li');
    item.textContent = `${toFile(g).map((v) => v.toFixed(1)).join(', ')} mm `;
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
  drawEstimateMarkers(estimateGroup, $('show-estimates').checked ? drawnEstimates(view.estimates) : null,
    view.scene.cellSize * 1.5);
  recolour();
}

function drawSuggestions() {
  const sphere = view.surface.mesh.geometry.boundingSphere;
  drawSuggestionMarkers(suggestionGroup, view.suggestions.map((g) => ({ ...g, position: toDrawn(g.position) })),
    Math.max(view.scene.cellSize * 5, sphere.radius * 0.06));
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
  view.gates = [toDrawn(view.suggestions[k].position)];
  requestFill();
}

// Input: a three.js layer name. Output: the page's layer arrays reloaded.
async function loadLayer(name) {
  view.values[name] = new Float32Array(await source.array(`layer/${name}`));
}

async function loadScene() {
  view.ready = false;
  const [scene, report] = await Promise.all([source.scene(), source.report()]);
  view.scene = scene;
  view.report = report;
  const [cells, faces, segments] = await Promise.all([source.array('cells'), source.array('faces'),
    source.array('weld-line-segments')]);
  if (view.surface) { scene3.remove(view.surface.mesh, view.surface.cap); view.surface.mesh.geometry.dispose(); }
  view.surface = buildSurface(scene, new Uint16Array(cells), new Uint8Array(faces));
  // The section's cap: the inner side of the walls it opens, in one flat colour.
  view.surface.cap = new THREE.Mesh(view.surface.mesh.geometry, capMaterial);
  scene3.add(view.surface.mesh, view.surface.cap);
  view.segments = new Float32Array(segments);
  view.values = {};
  await Promise.all(scene.layers.map((l) => loadLayer(l.name)));
  const select = $('layer');
  const previous = select.value;
  select.replaceChildren(...scene.layers.map((l) => new Option(displayLayer(l).title, l.name)));
  if (scene.layers.some((l) => l.name === previous)) select.value = previous;
  view.gates = scene.gates.map((g) => g.slice());
  view.committedGates = view.gates.map((g) => g.slice());
  view.estimates = scene.estimates || null;
  view.suggestions = [];
  $('suggest-status').textContent = '';
  $('source').textContent = scene.source || 'built-in sample';
  $('pull').value = scene.frame && scene.frame.turned ? 'direction' : scene.pullAxis;
  $('pull-direction').hidden = $('pull').value !== 'direction';
  if (scene.frame && scene.frame.turned) $('pull-direction').value = scene.frame.pull.map((v) => +v.toFixed(4)).join(',');
  // The server's grades (and a material file's), else the page's own short list.
  if (scene.materials && scene.materials.length)
    $('material').replaceChildren(...scene.materials.map((name) => new Option(name, name)));
  $('material').value = scene.material;
  $('time').value = scene.injectionTime;
  if (scene.uploadLimitBytes) $('upload-limit').textContent = `up to ${(scene.uploadLimitBytes / 1048576).toFixed(0)} MB`;
  updateSection();
  resize();
  fit();
  drawLines();
  drawResults($('results'), view.report);
  drawSuggestions();
  drawEstimateLayer();
  drawGates();
  drawPullArrow();
  view.previewBeforeReady = Boolean(view.previewed);
  view.ready = true;
}

// An arrow along the pull, from the top of the part's box.
function drawPullArrow() {
  pullGroup.clear();
  if (!view.surface) return;
  const k = 'xyz'.indexOf(pullAxis());
  const dir = new THREE.Vector3().setComponent(k, 1);
  const sphere = view.surface.mesh.geometry.boundingSphere;
  const from = sphere.center.clone();
  from.setComponent(k, view.scene.boxHi[k]);
  const length = sphere.radius * 0.5;
  const arrow = new THREE.ArrowHelper(dir, from, length, 0x1f4fbf, length * 0.25, length * 0.12);
  arrow.userData = { pullArrow: true };
  pullGroup.add(arrow);
  render();
}
view.partingLoops = () => partingGroup.children.map((o) => o.userData.tip);
view.pullArrow = () => {
  const arrow = pullGroup.children[0];
  if (!arrow) return null;
  const d = new THREE.Vector3(0, 1, 0).applyQuaternion(arrow.quaternion);
  return toFile(d.toArray()).map((v) => +v.toFixed(6));
};

// Another pull: the part is analysed anew along it; a direction turns it.
async function requestPull(pull) {
  showError('');
  $('pull-status').textContent = 'analysing along the new pull…';
  $('pull-status').className = 'busy';
  try {
    await source.pull({ pull });
    await loadScene();
    $('pull-status').textContent = '';
  } catch (e) {
    showError(`not applied: ${e.message}`);
    $('pull-status').textContent = '';
    $('pull').value = frameRotation() ? 'direction' : pullAxis();
  }
  $('pull-status').className = '';
}

// Input: text "X,Y,Z". Output: the direction, or null with the field marked.
function typedDirection() {
  const field = $('pull-direction');
  const parts = field.value.split(',').map((v) => v.trim());
  const ok = parts.length === 3 && parts.every((v) => /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/.test(v)) &&
    parts.some((v) => Number(v) !== 0);
  field.classList.toggle('invalid', !ok);
  if (!ok) $('pull-status').textContent = 'a direction is three numbers X,Y,Z, not all zero';
  return ok ? parts.map(Number) : null;
}

async function findPulls() {
  $('pull-status').textContent = 'finding the pull (each candidate voxelized and inspected)…';
  $('pull-status').className = 'busy';
  try {
    const answer = await source.findPull({ count: 3 });
    const list = $('pulls');
    list.replaceChildren();
    answer.pulls.forEach((p) => {
      const item = document.createElement('li');
      item.title = p.reason;
      item.textContent = `(${p.direction.map((v) => v.toFixed(3)).join(', ')}) score ${p.score.toFixed(1)}: ` +
        `undercuts ${p.undercutPercent.toFixed(1)} %, low draft ${p.lowDraftPercent.toFixed(1)} % `;
      const apply = document.createElement('button');
      apply.textContent = 'pull here';
      apply.className = 'apply-pull';
      apply.onclick = () => requestPull(p.direction);
      item.append(apply);
      list.append(item);
    });
    $('pull-status').textContent = `${answer.pulls.length} pull(s) from ${answer.screened} candidates`;
  } catch (e) {
    showError(e.message);
    $('pull-status').textContent = '';
  }
  $('pull-status').className = '';
}

// Fill requests: the newest supersedes any still running. The new fill is
// drawn as soon as its layers are here, the weld lines and panel after it; a
// refused request puts the gates shown back and says why.
// The new fill drawn: its layers, the gates it ran from; the error box clears.
async function drawFill(fill, layers) {
  const ranges = fill.layerRanges || {};
  for (const layer of view.scene.layers) if (ranges[layer.name]) [layer.lo, layer.hi] = ranges[layer.name];
  const axisBefore = pullAxis();
  view.report.fill = fill;
  if (pullAxis() !== axisBefore) { fit(); drawPullArrow(); }
  if (layers) for (const [name, bytes] of Object.entries(layers)) view.values[name] = new Float32Array(bytes);
  else await Promise.all(['fill-order', 'fill-cost'].map(loadLayer));
  view.gates = fill.gates.map(toDrawn);
  view.committedGates = view.gates.map((g) => g.slice());
  showError('');
  view.fillGeneration += 1;
  drawGates();
  recolour();
}

const sendFill = source.fillStream
  ? (body, signal) => source.fillStream(body, signal, (early) => (signal.aborted ? null : drawFill(early.fill, early.layers)))
  : (body, signal) => source.fill(body, signal);

const fills = new LatestRequests(sendFill, {
  started: () => { $('status').textContent = 'running the fill…'; $('status').className = 'busy'; },
  progress: (seconds) => { $('status').textContent = `running the fill… ${seconds.toFixed(1)} s`; },
  finished: async (answer, seconds) => {
    if (answer.segments) {
      view.report.fill = answer.fill;
      view.values['weld-lines'] = new Float32Array(answer.layers['weld-lines']);
      view.segments = new Float32Array(answer.segments);
      const ranges = answer.fill.layerRanges || {};
      for (const layer of view.scene.layers) if (ranges[layer.name]) [layer.lo, layer.hi] = ranges[layer.name];
    } else {
      await drawFill(answer.fill, null);
      const [, segments] = await Promise.all([loadLayer('weld-lines'), source.array('weld-line-segments')]);
      view.segments = new Float32Array(segments);
    }
    view.report.weldLines = answer.weldLines;
    view.report.estimates = answer.estimates;
    if (answer.partingLine) view.report.partingLine = answer.partingLine;
    if (answer.reportWarnings) view.report.warnings = answer.reportWarnings;
    view.estimates = answer.estimates || view.estimates;
    const counts = lineCounts(answer.weldLines);
    $('status').textContent = `fill done in ${seconds.toFixed(2)} s: ${answer.fill.voxelsReached} voxels reached, ` +
      `${counts.weld.count} weld and ${counts.meld.count} meld lines`;
    $('status').className = '';
    drawLines();
    drawResults($('results'), view.report);
    drawEstimateLayer();
    view.fillComplete += 1;
  },
  failed: (message) => {
    view.gates = view.committedGates.map((g) => g.slice());
    drawGates();
    showError(`not applied: ${message}`);
    $('status').textContent = '';
    $('status').className = '';
  },
});

// Input: the injection time field. Output: the time in s, or null (the field
// then says what is wrong).
function checkedTime() {
  const field = $('time');
  const text = field.value.trim();
  const t = Number(text);
  const ok = text !== '' && /^[0-9.eE+-]+$/.test(text) && Number.isFinite(t) && t > 0 && t <= 10000;
  field.classList.toggle('invalid', !ok);
  $('time-check').textContent = ok ? '' : 'the injection time must be a number of seconds above 0 and at most 10000';
  $('time-check').hidden = ok;
  return ok ? t : null;
}

function requestFill() {
  const injectionTime = checkedTime();
  if (injectionTime === null) {
    view.gates = view.committedGates.map((g) => g.slice());
    drawGates();
    return;
  }
  fills.request({
    gates: view.gates.map(toFile), pull: frameRotation() ? 'z' : $('pull').value, material: $('material').value,
    injectionTime, snap: true, answer: 'page',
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
  const text = $('suggest-count').value.trim();
  const ok = /^[0-9]+$/.test(text) && Number(text) >= 1 && Number(text) <= 100;
  $('suggest-count').classList.toggle('invalid', !ok);
  if (!ok) { $('suggest-status').textContent = 'the number of gates must be a whole number from 1 to 100'; return; }
  suggestions.request({ count: Number(text) });
}

function showError(message) {
  view.error = message;
  $('error').textContent = message;
  $('error').hidden = !message;
}

// Picking: the cell under a screen point.
const raycaster = new THREE.Raycaster();
raycaster.params.Line2 = { threshold: 6 };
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
    if (!group.visible) continue;
    const hits = raycaster.intersectObjects(group.children, false)
      .filter((h) => !clipPlanes.length || section.distanceToPoint(h.point) >= 0);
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
view.gateMarkers = () => gateGroup.children.filter((m) => !m.userData.ring).map((m) => m.position.toArray());
view.onScreen = (p) => {
  const rect = canvas.getBoundingClientRect();
  const q = new THREE.Vector3(...p).project(camera);
  return { x: rect.left + (q.x + 1) / 2 * rect.width, y: rect.top + (1 - q.y) / 2 * rect.height };
};
view.cameraState = () => ({ position: camera.position.toArray(), target: controls.target.toArray(), up: camera.up.toArray() });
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
    const marker = pickMarker(e.clientX, e.clientY, [suggestionGroup, estimateGroup, weldGroup, partingGroup]);
    if (marker) { tip.textContent = marker.userData.tip; tip.hidden = false; return; }
    const hit = pick(e.clientX, e.clientY);
    if (!hit || !view.layer) { tip.hidden = true; return; }
    const value = view.values[view.layer.name][hit.cell];
    const layer = view.layer;
    let text = 'no value';
    if (Number.isFinite(value)) {
      text = layer.categorical ? layer.categories[Math.round(value)] : `${formatValue(value * layer.scale)} ${layer.unit}`;
    }
    const p = hit.point;
    tip.textContent = `${layer.title}: ${text} at ${p.x.toFixed(2)}, ${p.y.toFixed(2)}, ${p.z.toFixed(2)} mm`;
    tip.hidden = false;
  });
});

// A click (not a drag) on a suggested gate's marker gates there; on the part
// it puts the gate there (moved onto the part by the server); shift adds one.
// A gate's marker drags along the surface and the fill runs on release.
let downAt = null;
let dragging = null;
canvas.addEventListener('pointerdown', (e) => {
  downAt = [e.clientX, e.clientY];
  if (!source.interactive || e.button !== 0) return;
  const marker = pickMarker(e.clientX, e.clientY, [gateGroup]);
  if (!marker) return;
  dragging = { gate: marker.userData.gate, moved: false };
  controls.enabled = false;
  canvas.setPointerCapture(e.pointerId);
});
canvas.addEventListener('pointermove', (e) => {
  if (!dragging) return;
  const hit = pick(e.clientX, e.clientY);
  if (!hit) return;
  dragging.moved = true;
  view.gates[dragging.gate] = hit.point.toArray();
  for (const m of gateGroup.children) if (m.userData.gate === dragging.gate) m.position.copy(hit.point);
  render();
});
canvas.addEventListener('pointerup', (e) => {
  if (dragging) {
    const moved = dragging.moved;
    dragging = null;
    controls.enabled = true;
    // A click on a gate without a drag is a click on the part beneath.
    if (moved) { downAt = null; requestFill(); return; }
  }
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

// Section plane along one axis, keeping the low or the high side; the cut
// walls show capped.
function updateSection() {
  const axis = $('section-axis').value;
  $('section-position').disabled = axis === 'none';
  $('section-side').disabled = axis === 'none';
  if (axis === 'none' || !view.scene) {
    renderer.localClippingEnabled = false;
    clipPlanes = [];
    if (view.surface) view.surface.cap.visible = false;
    if (view.layer) recolour(); else render();
    return;
  }
  const k = 'xyz'.indexOf(axis);
  const lo = view.scene.boxLo[k], hi = view.scene.boxHi[k];
  const at = lo + (hi - lo) * Number($('section-position').value) / 100;
  const keepHigh = $('section-side').value === 'high';
  const normal = new THREE.Vector3(0, 0, 0);
  normal.setComponent(k, keepHigh ? 1 : -1);
  section.set(normal, keepHigh ? -at : at);
  renderer.localClippingEnabled = true;
  clipPlanes = [section];
  view.surface.cap.visible = true;
  if (view.layer) recolour(); else render();
}
$('section-axis').onchange = updateSection;
$('section-position').oninput = updateSection;
$('section-side').onchange = updateSection;
$('show-lines').onchange = recolour;
$('show-parting').onchange = () => { partingGroup.visible = $('show-parting').checked; render(); };
for (const button of document.querySelectorAll('[data-view]')) {
  button.onclick = () => {
    const [sign, axis] = [button.dataset.view[0], button.dataset.view[1]];
    const dir = new THREE.Vector3();
    dir.setComponent('xyz'.indexOf(axis), sign === '-' ? -1 : 1);
    fit(dir);
  };
}

$('layer').onchange = recolour;
$('show-estimates').onchange = drawEstimateLayer;
$('front').oninput = recolour;
$('fit').onclick = () => fit();
// Play runs the front over four seconds, whatever the injection time; the
// readout gives the injection's own seconds.
let playing = null;
$('play').onclick = () => {
  if (playing) { cancelAnimationFrame(playing); playing = null; return; }
  const start = performance.now();
  const total = injectionTime();
  const step = () => {
    const share = Math.min((performance.now() - start) / 4000, 1);
    $('front').value = share * total;
    recolour();
    playing = share < 1 ? requestAnimationFrame(step) : null;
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
  for (const id of ['material', 'time']) $(id).onchange = requestFill;
  $('time').oninput = checkedTime;
  // The layers follow the pull axis: a draft or undercut layer shown moves to the new axis.
  $('pull').onchange = () => {
    const value = $('pull').value;
    $('pull-direction').hidden = value !== 'direction';
    if (value === 'direction') { $('pull-direction').focus(); return; }
    const m = $('layer').value.match(/^(draft|undercut)-[xyz]$/);
    if (m) $('layer').value = `${m[1]}-${value}`;
    // A turned part is analysed anew; otherwise the fill runs again along the axis.
    if (frameRotation()) requestPull(value);
    else requestFill();
  };
  $('pull-direction').onchange = () => { const d = typedDirection(); if (d) requestPull(d); };
  $('find-pull').onclick = findPulls;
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

// The server prints its address before the part is analysed: the page says
// how far the analysis has come until there is something to draw.
// While the part is measured, its voxelized surface is drawn in grey.
async function drawPreview() {
  const scene = await source.scene();
  if (!scene.preview || view.ready) return;
  const [cells, faces] = await Promise.all([source.array('cells'), source.array('faces')]);
  if (view.ready) return;
  view.scene = scene;
  view.surface = buildSurface(scene, new Uint16Array(cells), new Uint8Array(faces));
  const grey = { categorical: true, lo: 0, hi: 1 };
  colourSurface(view.surface, grey, new Float32Array(view.surface.quadCell.length).fill(0), null);
  scene3.add(view.surface.mesh);
  view.previewed = true;
  resize();
  fit();
}

async function start() {
  $('status').className = 'busy';
  let previewing = null;
  await source.waitReady((step, seconds, p) => {
    $('status').textContent = `analysing the part: ${step}… ${seconds.toFixed(1)} s`;
    if (p && p.preview && !previewing) previewing = drawPreview().catch(() => {});
  });
  if (previewing) await previewing;
  $('status').textContent = '';
  $('status').className = '';
  await loadScene();
}
start().catch((e) => { showError(e.message); $('status').textContent = ''; $('status').className = ''; });
