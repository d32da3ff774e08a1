// The results panel: the report's findings a designer acts on, from the JSON
// report itself. Every figure carries data-figure (its place in the report),
// so the page shows exactly the report's numbers.
const mm = (v) => `${Number(v).toFixed(2)} mm`;

function section(title) {
  const box = document.createElement('div');
  box.className = 'result-section';
  box.append(Object.assign(document.createElement('div'), { className: 'result-title', textContent: title }));
  return box;
}

function figure(label, text, key) {
  const line = document.createElement('div');
  line.className = 'result';
  const value = Object.assign(document.createElement('span'), { textContent: text });
  if (key) value.dataset.figure = key;
  line.append(Object.assign(document.createElement('span'), { textContent: `${label}: ` }), value);
  return line;
}

// Input: a class's range as the report gives it. Output: its limits in mm.
export function rangeText(range) {
  const lower = range.from !== undefined ? `from ${range.from.toFixed(2)}` : range.above !== undefined ? `above ${range.above.toFixed(2)}` : '';
  const upper = range.upTo !== undefined ? `up to ${range.upTo.toFixed(2)}` : range.below !== undefined ? `below ${range.below.toFixed(2)}` : '';
  return `${[lower, upper].filter(Boolean).join(' ')} mm`;
}

// Input: the report's weldLines. Output: { weld, meld } counts and total lengths (mm).
export function lineCounts(weldLines) {
  const out = { weld: { count: 0, length: 0 }, meld: { count: 0, length: 0 } };
  for (const line of (weldLines && weldLines.lines) || []) {
    const kind = line.kind === 'weld' ? out.weld : out.meld;
    kind.count += 1;
    kind.length += line.length;
  }
  return out;
}

// Inputs: the panel element, the report (or null). Output: the panel filled.
export function drawResults(element, report) {
  element.replaceChildren();
  if (!report) return;
  const t = report.thickness, f = report.fill;
  const pull = f.projectionAxis;
  const settings = section('Settings');
  settings.append(
    figure('Part', report.part.source || 'built-in sample', 'part.source'),
    figure('Voxel', mm(report.grid.voxelSize), 'grid.voxelSize'),
    figure('Gates', f.gateChosenBySolver ? "the solver's own" :
      f.gates.map((g) => `(${g.map((v) => v.toFixed(1)).join(', ')})`).join(' ') + ' mm', 'fill.gates'),
    figure('Material', f.material, 'fill.material'),
    figure('Injection time', `${f.injectionTime} s`, 'fill.injectionTime'),
    figure('Pull axis', pull, 'fill.projectionAxis'));
  const walls = section('Walls');
  walls.append(
    figure('Nominal', mm(t.nominal), 'thickness.nominal'),
    figure('Thinnest', mm(t.thinnest.value), 'thickness.thinnest.value'),
    figure('Thickest', mm(t.thickest.value), 'thickness.thickest.value'));
  t.classes.forEach((c, k) => walls.append(
    figure(`${c.name} (${rangeText(c.range)})`, `${c.percent.toFixed(1)} %`, `thickness.classes.${k}.percent`)));
  const mould = section(`Mould, pull ${pull}`);
  const draft = report.draft.axes.find((a) => a.axis === pull);
  const undercut = report.undercuts.axes.find((a) => a.axis === pull);
  mould.append(
    figure(`Draft below ${report.draft.thresholdDegrees}°`, `${draft.areaPercent.toFixed(1)} % of the area`, 'draft.areaPercent'),
    figure('Undercuts', `${undercut.voxels} voxels, ${undercut.rowPercent.toFixed(1)} % of the rows`, 'undercuts.voxels'));
  const lines = lineCounts(report.weldLines);
  const welds = section('Weld and meld lines');
  welds.append(
    figure('Weld lines', `${lines.weld.count}, ${lines.weld.length.toFixed(1)} mm`, 'weldLines.weld'),
    figure('Meld lines', `${lines.meld.count}, ${lines.meld.length.toFixed(1)} mm`, 'weldLines.meld'));
  element.append(settings, walls, mould, welds);
  const warnings = [...(report.warnings || [])];
  const bodies = f.bodies || [];
  const unreached = bodies.filter((b) => !b.reached).length;
  if (unreached) warnings.push(`${unreached} of ${bodies.length} bodies have no gate: the fill does not reach them`);
  if (warnings.length) {
    const box = section('Warnings');
    box.classList.add('result-warnings');
    for (const w of warnings) box.append(Object.assign(document.createElement('div'), { className: 'result-warning', textContent: w }));
    element.append(box);
  }
}
