// The weld and meld lines the report finds, drawn as wide lines over the
// part in two colours; each line keeps its hover text in userData.tip.
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { WELD_COLOUR, MELD_COLOUR, PARTING_COLOUR } from './colours.js';

export const LINE_WIDTH_PX = 5;

// Inputs: group (emptied first), the report's weldLines.lines, segments
// (Float32Array, x0 y0 z0 x1 y1 z1 line per segment), the canvas size in
// pixels, clipping planes. Output: one wide line object per weld line.
export function drawWeldLines(group, lines, segments, size, clippingPlanes) {
  for (const child of group.children) { child.geometry.dispose(); child.material.dispose(); }
  group.clear();
  const perLine = lines.map(() => []);
  for (let s = 0; s + 7 <= segments.length; s += 7) {
    const k = segments[s + 6];
    if (perLine[k]) for (let a = 0; a < 6; ++a) perLine[k].push(segments[s + a]);
  }
  lines.forEach((line, k) => {
    if (!perLine[k].length) return;
    const geometry = new LineSegmentsGeometry();
    geometry.setPositions(perLine[k]);
    const colour = line.kind === 'weld' ? WELD_COLOUR : MELD_COLOUR;
    const material = new LineMaterial({
      color: (colour[0] << 16) | (colour[1] << 8) | colour[2], linewidth: LINE_WIDTH_PX, clippingPlanes,
    });
    material.resolution.set(size.width, size.height);
    const object = new LineSegments2(geometry, material);
    object.renderOrder = 1;
    object.userData = {
      line,
      tip: `${line.kind === 'weld' ? 'Weld' : 'Meld'} line: fronts meet at ${line.meetingAngleDegrees.toFixed(0)}°, ` +
        `${line.length.toFixed(1)} mm long, ${line.voxels} voxels`,
    };
    group.add(object);
  });
}

// Inputs: group, canvas size in pixels. Output: the lines' widths kept in pixels.
export function resizeWeldLines(group, size) {
  for (const child of group.children) child.material.resolution.set(size.width, size.height);
}

// Inputs: group (emptied first), the report's partingLine, toDrawn (a point of
// the file's frame into the drawing's), the canvas size in pixels, clipping
// planes. Output: one wide closed line per loop, with its hover text.
export function drawPartingLine(group, partingLine, toDrawn, size, clippingPlanes) {
  for (const child of group.children) { child.geometry.dispose(); child.material.dispose(); }
  group.clear();
  if (!partingLine) return;
  const loops = partingLine.loops || [];
  loops.forEach((loop, k) => {
    const points = loop.points.map(toDrawn);
    const positions = [];
    const last = loop.closed ? points.length : points.length - 1;
    for (let i = 0; i < last; ++i) positions.push(...points[i], ...points[(i + 1) % points.length]);
    if (!positions.length) return;
    const geometry = new LineSegmentsGeometry();
    geometry.setPositions(positions);
    const material = new LineMaterial({
      color: (PARTING_COLOUR[0] << 16) | (PARTING_COLOUR[1] << 8) | PARTING_COLOUR[2], linewidth: LINE_WIDTH_PX - 1,
      clippingPlanes,
    });
    material.resolution.set(size.width, size.height);
    const object = new LineSegments2(geometry, material);
    object.renderOrder = 1;
    object.userData = {
      tip: `Parting line, loop ${k + 1} of ${loops.length}: ${loop.length.toFixed(1)} mm` +
        (loops.length > 1 ? ' (more than one loop: holes or pockets need shut-offs or side actions)' : ''),
    };
    group.add(object);
  });
}
