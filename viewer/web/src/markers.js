// Markers over the part: numbered badges for suggested gates, and small
// balls for the estimates' air traps and sink-mark risks. Every marker keeps
// its hover text in userData.tip; they draw over the part (depthTest off), so
// those behind a wall still show where they are, and markHiddenMarkers
// hatches a badge and turns a ball to wire where a wall hides it.
import * as THREE from 'three';
import { SUGGESTION_COLOUR, AIR_TRAP_COLOUR, SINK_RISK_COLOUR } from './colours.js';

const rgb = (c) => `rgb(${c.join(',')})`;

function badgeTexture(number, hatched = false) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 64;
  const g = canvas.getContext('2d');
  g.beginPath();
  g.arc(32, 32, 29, 0, 2 * Math.PI);
  g.fillStyle = rgb(SUGGESTION_COLOUR);
  g.fill();
  g.lineWidth = 4;
  g.strokeStyle = 'rgb(255,255,255)';
  g.stroke();
  g.fillStyle = 'rgb(255,255,255)';
  g.font = 'bold 34px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(String(number), 32, 34);
  if (hatched) {
    // White stripes across the disc: the badge lies behind a wall.
    g.save();
    g.beginPath();
    g.arc(32, 32, 27, 0, 2 * Math.PI);
    g.clip();
    g.strokeStyle = 'rgb(255,255,255)';
    g.lineWidth = 3;
    for (let k = -64; k < 64; k += 12) {
      g.beginPath();
      g.moveTo(k, 64);
      g.lineTo(k + 64, 0);
      g.stroke();
    }
    g.restore();
  }
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.NoColorSpace;
  return texture;
}

// Inputs: group (emptied first), gates as the suggestion lists them (best
// first), size (mm across a badge). Output: badge k + 1 at gate k's position,
// userData { rank, gate, tip }.
export function drawSuggestionMarkers(group, gates, size) {
  group.clear();
  gates.forEach((gate, k) => {
    const material = new THREE.SpriteMaterial({ map: badgeTexture(k + 1), depthTest: false, transparent: true });
    const sprite = new THREE.Sprite(material);
    sprite.position.fromArray(gate.position);
    sprite.scale.set(size, size, 1);
    sprite.renderOrder = 3;
    sprite.userData = {
      rank: k + 1, gate, onSurface: true, textures: [material.map, null],
      tip: `Suggested gate ${k + 1}: score ${gate.score.toFixed(1)}; ${gate.reason} ` +
        `(click to gate here) at ${gate.position.map((v) => v.toFixed(2)).join(', ')} mm`,
    };
    group.add(sprite);
  });
}

// Inputs: group (emptied first), the report's estimates (or null), radius
// (mm). Output: a ball per air trap and per sink-mark risk region.
export function drawEstimateMarkers(group, estimates, radius) {
  group.clear();
  if (!estimates || !estimates.computed) return;
  const ball = new THREE.SphereGeometry(radius, 12, 8);
  // An air trap lies on the surface; a sink-mark risk inside its wall, never "behind" it.
  const make = (colour, position, tip, onSurface = true) => {
    const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(...colour.map((c) => c / 255)), depthTest: false });
    const marker = new THREE.Mesh(ball, material);
    marker.position.fromArray(position);
    marker.renderOrder = 2;
    marker.userData = { tip: `${tip} at ${position.map((v) => v.toFixed(2)).join(', ')} mm`, onSurface };
    group.add(marker);
  };
  for (const trap of estimates.airTraps || []) {
    make(AIR_TRAP_COLOUR, trap.position, `Air trap (a vent goes here): the front arrives at ` +
      `${(100 * trap.fillShare).toFixed(0)} % of the last fill cost`);
  }
  for (const risk of (estimates.sinkRisk && estimates.sinkRisk.regions) || []) {
    make(SINK_RISK_COLOUR, risk.position, `Sink-mark risk, ${risk.kind}: ${risk.maxThicknessMm.toFixed(2)} mm ` +
      `on a ${risk.wallMm.toFixed(2)} mm wall, ${risk.voxels} voxels`, false);
  }
}

// Inputs: groups of markers, camera, raycaster, surface (the drawn part's
// mesh), tolerance (mm). A surface marker farther from the camera than the
// first wall along its line of sight (by more than tolerance) is marked hidden:
// a badge hatched, a ball drawn as wire; its tip says so.
export function markHiddenMarkers(groups, camera, raycaster, surface, tolerance) {
  const far = raycaster.far;
  // A ray test costs a walk over every surface triangle: redone only when the
  // eye, the marker or the surface moved, not on every redraw of new colours.
  const eye = `${camera.position.x},${camera.position.y},${camera.position.z},${surface.geometry.uuid},${tolerance}`;
  for (const group of groups) {
    for (const marker of group.children) {
      const data = marker.userData;
      if (!data.onSurface) continue;
      const seenFrom = `${eye},${marker.position.x},${marker.position.y},${marker.position.z}`;
      if (data.seenFrom === seenFrom) continue;
      data.seenFrom = seenFrom;
      const toMarker = marker.position.clone().sub(camera.position);
      const distance = toMarker.length();
      raycaster.set(camera.position, toMarker.normalize());
      raycaster.far = distance;
      const hit = raycaster.intersectObject(surface, false)[0];
      const hidden = hit !== undefined && hit.distance < distance - tolerance;
      if (hidden === Boolean(data.hidden)) continue;
      data.hidden = hidden;
      if (marker.isSprite) {
        if (!data.textures[1]) data.textures[1] = badgeTexture(data.rank, true);
        marker.material.map = data.textures[hidden ? 1 : 0];
        marker.material.needsUpdate = true;
      } else {
        marker.material.wireframe = hidden;
      }
    }
  }
  raycaster.far = far;
}
