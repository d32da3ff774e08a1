// The part's voxel surface as a three.js mesh: one quad per exposed cell
// face, coloured per quad from a layer's values.
import * as THREE from 'three';
import { MeshBVH, acceleratedRaycast } from 'three-mesh-bvh';
import { valueColour, UNFILLED } from './colours.js';

// Brightness per face direction (-x, +x, -y, +y, -z, +z): axis-aligned faces
// are shaded without lights, so every pixel is a legend colour times one of these.
export const SHADE = [0.78, 0.86, 0.7, 0.92, 0.62, 1.0];

// Corners of face k of the unit cube, wound outward.
const CORNERS = [
  [[0, 0, 0], [0, 0, 1], [0, 1, 1], [0, 1, 0]],
  [[1, 0, 0], [1, 1, 0], [1, 1, 1], [1, 0, 1]],
  [[0, 0, 0], [1, 0, 0], [1, 0, 1], [0, 0, 1]],
  [[0, 1, 0], [0, 1, 1], [1, 1, 1], [1, 1, 0]],
  [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]],
  [[0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]],
];

// Inputs: scene description, cells (Uint16Array, x y z per cell), faces
// (Uint8Array, mask per cell). Output: { mesh, quadCell, quadFace }.
export function buildSurface(scene, cells, faces) {
  let quads = 0;
  for (let c = 0; c < faces.length; ++c) for (let k = 0; k < 6; ++k) if (faces[c] & (1 << k)) ++quads;
  const positions = new Float32Array(quads * 12);
  const colours = new Float32Array(quads * 12);
  const index = new Uint32Array(quads * 6);
  const quadCell = new Uint32Array(quads);
  const quadFace = new Uint8Array(quads);
  const s = scene.cellSize, o = scene.origin;
  let q = 0;
  for (let c = 0; c < faces.length; ++c) {
    for (let k = 0; k < 6; ++k) {
      if (!(faces[c] & (1 << k))) continue;
      for (let v = 0; v < 4; ++v) {
        const corner = CORNERS[k][v];
        for (let a = 0; a < 3; ++a) positions[q * 12 + v * 3 + a] = o[a] + (cells[c * 3 + a] + corner[a]) * s;
      }
      const base = q * 4;
      index.set([base, base + 1, base + 2, base, base + 2, base + 3], q * 6);
      quadCell[q] = c;
      quadFace[q] = k;
      ++q;
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('color', new THREE.BufferAttribute(colours, 3));
  geometry.setIndex(new THREE.BufferAttribute(index, 1));
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  // Front faces only: the inner side of the walls shows only through a section, as its cap.
  const material = new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.FrontSide });
  const mesh = new THREE.Mesh(geometry, material);
  // Picks and the hidden-marker tests cast rays at every redraw of an orbit: a
  // bounding-volume tree answers them without a walk over every quad.
  geometry.boundsTree = new MeshBVH(geometry);
  mesh.raycast = acceleratedRaycast;
  return { mesh, quadCell, quadFace };
}

// Inputs: surface, layer description, values (Float32Array per cell), front
// (for the fill order: cells above this share are not filled yet, else null).
export function colourSurface(surface, layer, values, front) {
  const attribute = surface.mesh.geometry.getAttribute('color');
  const colours = attribute.array;
  for (let q = 0; q < surface.quadCell.length; ++q) {
    const value = values[surface.quadCell[q]];
    const rgb = front !== null && Number.isFinite(value) && value > front ? UNFILLED : valueColour(layer, value);
    const shade = SHADE[surface.quadFace[q]] / 255;
    for (let v = 0; v < 4; ++v) {
      colours[q * 12 + v * 3] = rgb[0] * shade;
      colours[q * 12 + v * 3 + 1] = rgb[1] * shade;
      colours[q * 12 + v * 3 + 2] = rgb[2] * shade;
    }
  }
  attribute.needsUpdate = true;
}
