// Colour scales of the layers. Colours are 0..255 sRGB triples written to the
// canvas unchanged, so the legend's colours are the pixels' colours.

// Continuous scale: dark blue, cyan, green, yellow, red.
export const SCALE_STOPS = [
  [48, 18, 160],
  [30, 160, 230],
  [60, 200, 90],
  [240, 220, 40],
  [220, 40, 30],
];

// Category 0 is the neutral "nothing found"; the others stand out from it.
export const CATEGORY_COLOURS = [
  [200, 200, 200],
  [230, 60, 40],
  [250, 160, 30],
  [40, 120, 230],
  [150, 60, 200],
  [20, 180, 170],
  [240, 90, 170],
  [120, 190, 40],
];

export const NO_VALUE = [120, 120, 120];   // cells a layer has no value for
export const UNFILLED = [70, 70, 80];      // cells the front has not reached yet
export const GATE_COLOUR = [255, 0, 255];
// Markers: a blue with no red and an orange with no blue, which no layer's
// colour times a face shade reaches, and a near-black badge.
export const SUGGESTION_COLOUR = [25, 25, 25];
export const AIR_TRAP_COLOUR = [0, 200, 255];
export const SINK_RISK_COLOUR = [255, 120, 0];

// Input: t in [0, 1]. Output: the scale's colour there.
export function scaleColour(t) {
  const x = Math.min(Math.max(t, 0), 1) * (SCALE_STOPS.length - 1);
  const i = Math.min(Math.floor(x), SCALE_STOPS.length - 2);
  const f = x - i;
  const a = SCALE_STOPS[i], b = SCALE_STOPS[i + 1];
  return [0, 1, 2].map((k) => Math.round(a[k] + (b[k] - a[k]) * f));
}

// Inputs: a layer's description, a value. Output: its colour.
export function valueColour(layer, value) {
  if (!Number.isFinite(value)) return NO_VALUE;
  if (layer.categorical) return CATEGORY_COLOURS[Math.round(value) % CATEGORY_COLOURS.length];
  return scaleColour((value - layer.lo) / (layer.hi - layer.lo));
}

// Lines and the section's cap: colours no layer's colour times a face shade
// reaches (pure yellow, a green with no red, a peach with full red).
export const WELD_COLOUR = [255, 255, 0];
export const MELD_COLOUR = [0, 255, 120];
export const CAP_COLOUR = [255, 200, 150];
// The parting line: a deep blue with no red or green, which no layer's colour reaches.
export const PARTING_COLOUR = [0, 0, 255];
