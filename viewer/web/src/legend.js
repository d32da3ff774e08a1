// The legend: a layer's title, unit and colours; every swatch carries its
// colour in data-rgb.
import {
  CATEGORY_COLOURS, SCALE_STOPS, NO_VALUE, UNFILLED, GATE_COLOUR, SUGGESTION_COLOUR, AIR_TRAP_COLOUR, SINK_RISK_COLOUR,
  WELD_COLOUR, MELD_COLOUR, CAP_COLOUR, scaleColour,
} from './colours.js';

// A marker's row carries data-marker: its colour is a marker's, not the layer's.
function swatch(rgb, label, marker = false) {
  const row = document.createElement('div');
  row.className = 'legend-row';
  if (marker) row.dataset.marker = '1';
  const box = document.createElement('span');
  box.className = 'swatch';
  box.dataset.rgb = rgb.join(',');
  box.style.background = `rgb(${rgb.join(',')})`;
  const text = document.createElement('span');
  text.textContent = label;
  row.append(box, text);
  return row;
}

function formatValue(value) {
  const magnitude = Math.abs(value);
  if (magnitude !== 0 && (magnitude < 0.01 || magnitude >= 1e5)) return value.toExponential(2);
  return value.toFixed(magnitude < 10 ? 2 : 1);
}

// Inputs: the legend element, a layer description, whether the fill front is
// shown, which markers are drawn ({ suggestions, airTraps, sinkRisks, lines:
// { weld, meld, weldAngle } counts or null, section }).
// Output: the legend drawn.
export function drawLegend(element, layer, showsFront, markers = {}) {
  element.replaceChildren();
  const title = document.createElement('div');
  title.className = 'legend-title';
  title.textContent = layer.unit ? `${layer.title} [${layer.unit}]` : layer.title;
  element.append(title);
  if (layer.categorical) {
    layer.categories.forEach((name, k) => element.append(swatch(CATEGORY_COLOURS[k % CATEGORY_COLOURS.length], name)));
  } else {
    const bar = document.createElement('div');
    bar.className = 'legend-bar';
    bar.style.background = `linear-gradient(to right, ${SCALE_STOPS.map((c) => `rgb(${c.join(',')})`).join(',')})`;
    element.append(bar);
    for (let k = 0; k < SCALE_STOPS.length; ++k) {
      const t = k / (SCALE_STOPS.length - 1);
      const value = layer.lo + (layer.hi - layer.lo) * t;
      element.append(swatch(scaleColour(t), `${formatValue(value)}${layer.unit ? ' ' + layer.unit : ''}`));
    }
    element.append(swatch(NO_VALUE, 'no value'));
  }
  if (showsFront) element.append(swatch(UNFILLED, 'not filled yet'));
  element.append(swatch(GATE_COLOUR, 'gate', true));
  if (markers.suggestions) element.append(swatch(SUGGESTION_COLOUR, 'suggested gate (click to gate there)', true));
  if (markers.airTraps) element.append(swatch(AIR_TRAP_COLOUR, 'air trap (vent here)', true));
  if (markers.sinkRisks) element.append(swatch(SINK_RISK_COLOUR, 'sink-mark risk', true));
  if (markers.lines) {
    const { weld, meld, weldAngle } = markers.lines;
    element.append(swatch(WELD_COLOUR, `weld lines: ${weld} (fronts meet at ${weldAngle}° or more)`, true));
    element.append(swatch(MELD_COLOUR, `meld lines: ${meld} (below ${weldAngle}°)`, true));
  }
  if (markers.section) element.append(swatch(CAP_COLOUR, 'cut by the section', true));
}

export { formatValue };
