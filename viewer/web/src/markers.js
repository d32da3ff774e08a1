// Markers over the part: numbered badges for suggested gates, and small
// balls for the estimates' air traps and sink-mark risks. Every marker keeps
// its hover text in userData.tip; they draw over the part (depthTest off), so
// those behind a wall still show where they are.
import * as THREE from 'three';
import { SUGGESTION_COLOUR, AIR_TRAP_COLOUR, SINK_RISK_COLOUR } from './colours.js';

const rgb = (c) => `rgb(${c.join(',')})`;

function badgeTexture(number) {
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
      rank: k + 1, gate,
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
  const make = (colour, position, tip) => {
    const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(...colour.map((c) => c / 255)), depthTest: false });
    const marker = new THREE.Mesh(ball, material);
    marker.position.fromArray(position);
    marker.renderOrder = 2;
    marker.userData = { tip: `${tip} at ${position.map((v) => v.toFixed(2)).join(', ')} mm` };
    group.add(marker);
  };
  for (const trap of estimates.airTraps || []) {
    make(AIR_TRAP_COLOUR, trap.position, `Air trap (a vent goes here): the front arrives at ` +
      `${(100 * trap.fillShare).toFixed(0)} % of the last fill cost`);
  }
  for (const risk of (estimates.sinkRisk && estimates.sinkRisk.regions) || []) {
    make(SINK_RISK_COLOUR, risk.position, `Sink-mark risk, ${risk.kind}: ${risk.maxThicknessMm.toFixed(2)} mm ` +
      `on a ${risk.wallMm.toFixed(2)} mm wall, ${risk.voxels} voxels`);
  }
}
