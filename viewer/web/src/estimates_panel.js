// The estimates panel: shot, clamp force and cooling time from the report's
// estimates, with their inputs; air traps and sink risks counted.
function row(label, value, detail) {
  const line = document.createElement('div');
  line.className = 'estimate';
  const name = document.createElement('b');
  name.textContent = `${label}: `;
  const text = document.createElement('span');
  text.className = 'estimate-value';
  text.textContent = value;
  line.append(name, text);
  if (detail) line.append(Object.assign(document.createElement('div'), { className: 'hint', textContent: detail }));
  return line;
}

// Inputs: the panel element, the report's estimates (or null). Output: the panel filled.
export function drawEstimates(element, estimates) {
  element.replaceChildren();
  if (!estimates || !estimates.computed) {
    element.append(Object.assign(document.createElement('div'), { className: 'hint', textContent: 'no estimates' }));
    return;
  }
  const { shot, clamp, cooling } = estimates;
  element.append(
    row('Shot weight', `${shot.weightG.toFixed(1)} g`,
      `${shot.volumeCm3.toFixed(2)} cm³ (from the ${shot.volumeFrom}) × ${shot.solidDensityKgM3} kg/m³`),
    row('Clamp force', `${clamp.forceKN.toFixed(1)} kN`,
      `${clamp.projectedAreaMm2.toFixed(0)} mm² along ${clamp.pullAxis} × ${clamp.cavityPressureMPa} MPa`),
    row('Cooling time', `${cooling.seconds.toFixed(1)} s`,
      `${cooling.wallMm.toFixed(2)} mm wall, melt ${cooling.meltC} °C, mould ${cooling.mouldC} °C, ` +
      `eject ${cooling.ejectC} °C`),
    row('Air traps', String((estimates.airTraps || []).length)),
    row('Sink-mark risk', `${((estimates.sinkRisk && estimates.sinkRisk.regions) || []).length} region(s)`),
  );
}
