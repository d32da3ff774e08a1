// The viewer's page as a designer works in it, in Debian's chromium: a click
// on any face becomes a gate, a refused request rolls back and says why and a
// good one clears the error, gates drag, weld and meld lines draw with their
// count and angle, the results panel shows the report's figures (also in
// report.html from file://), the orbit keeps the pull axis up, the section
// keeps either side with a cap, legends carry units, and the page checks its
// inputs. Pixels of the new layers' colours are counted on the canvas.
// Usage: node designer_loop_test.cjs VELIDOR NODE_MODULES
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');

const [program, nodeModules] = process.argv.slice(2);
const { chromium } = require(path.resolve(nodeModules, 'playwright-core'));
const { FAST, CHROMIUM_ARGS, findChromium, startViewer, legendPixels, settle } = require('./page_helpers.cjs');

const view = (page, f, arg) => page.evaluate(f, arg);
const WELD = 'weld lines', MELD = 'meld lines', CAP = 'cut by the section';
const rowCount = (counts, prefix) => Object.entries(counts).filter(([k]) => k.startsWith(prefix)).reduce((a, [, n]) => a + n, 0);

// Input: page. Output: the point of the part nearest the canvas centre that picks, on screen.
async function partNearCentre(page) {
  return view(page, () => {
    const rect = document.getElementById('view').getBoundingClientRect();
    for (let r = 0; r < 0.4; r += 0.02)
      for (let a = 0; a < 2 * Math.PI; a += Math.PI / 8) {
        const x = rect.left + rect.width * (0.5 + r * Math.cos(a)), y = rect.top + rect.height * (0.5 + r * Math.sin(a));
        const hit = window.velidorView.pickAt(x, y);
        if (hit) return { x, y, point: hit.point };
      }
    return null;
  });
}

// Waits for the whole fill drawn, or (unless fillOnly) for an error shown.
async function clickAndWait(page, at, fillOnly = false) {
  const before = await view(page, () => ({ c: window.velidorView.fillComplete }));
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction((b) => window.velidorView.fillComplete > b.c ||
    (!b.fillOnly && !document.getElementById('error').hidden), { ...before, fillOnly }, { timeout: 30000 });
  await settle(page);
}

async function report(page) {
  return view(page, async () => (await fetch('/api/report', {
    headers: { 'X-Velidor-Token': new URLSearchParams(location.search).get('token') } })).json());
}

// The panel's figures against the report's own values.
async function checkPanel(page, r) {
  const figures = await view(page, () => Object.fromEntries(
    [...document.querySelectorAll('#results [data-figure]')].map((e) => [e.dataset.figure, e.textContent])));
  const pull = r.fill.projectionAxis;
  const meld = r.weldLines.lines.filter((l) => l.kind === 'meld');
  const weld = r.weldLines.lines.filter((l) => l.kind === 'weld');
  const expected = {
    'thickness.nominal': `${r.thickness.nominal.toFixed(2)} mm`,
    'thickness.thinnest.value': `${r.thickness.thinnest.value.toFixed(2)} mm`,
    'thickness.thickest.value': `${r.thickness.thickest.value.toFixed(2)} mm`,
    'grid.voxelSize': `${r.grid.voxelSize.toFixed(2)} mm`,
    'fill.material': r.fill.material,
    'fill.injectionTime': `${r.fill.injectionTime} s`,
    'fill.projectionAxis': pull,
    'draft.areaPercent': `${r.draft.axes.find((a) => a.axis === pull).areaPercent.toFixed(1)} % of the area`,
    'undercuts.voxels': `${r.undercuts.axes.find((a) => a.axis === pull).voxels} voxels, ` +
      `${r.undercuts.axes.find((a) => a.axis === pull).rowPercent.toFixed(1)} % of the rows`,
    'weldLines.weld': `${weld.length}, ${weld.reduce((a, l) => a + l.length, 0).toFixed(1)} mm`,
    'weldLines.meld': `${meld.length}, ${meld.reduce((a, l) => a + l.length, 0).toFixed(1)} mm`,
  };
  r.thickness.classes.forEach((c, k) => { expected[`thickness.classes.${k}.percent`] = `${c.percent.toFixed(1)} %`; });
  for (const [key, text] of Object.entries(expected)) assert.strictEqual(figures[key], text, `panel ${key}`);
  const gates = r.fill.gates.map((g) => `(${g.map((v) => v.toFixed(1)).join(', ')})`).join(' ') + ' mm';
  assert.strictEqual(figures['fill.gates'], r.fill.gateChosenBySolver ? "the solver's own" : gates);
}

async function main() {
  const browser = await chromium.launch({ executablePath: findChromium(), args: CHROMIUM_ARGS });
  // A grid fine enough that the drawing coarsens its cells, as on real parts.
  const { child, url } = await startViewer(program, ['--budget', '3000000']);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velidor-designer-'));
  try {
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1100, height: 750 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 30000 });
    const cellSize = await view(page, () => window.velidorView.scene.cellSize);
    const stride = await view(page, () => window.velidorView.scene.stride);
    assert.ok(stride > 1, `the drawn cells are coarser than the grid here (stride ${stride})`);
    // The material list is the server's table of grades, glass-filled ones among them.
    const grades = await view(page, () => [...document.getElementById('material').options].map((o) => o.value));
    assert.ok(grades.length >= 15 && grades.includes('PA66-GF30') && grades.includes('PP'), `${grades}`);

    // The panel shows the report's figures.
    await checkPanel(page, await report(page));

    // A click on each of the six faces (seen along each axis) becomes a gate, near the click.
    await page.selectOption('#layer', 'fill-order');
    for (const dir of ['+x', '-x', '+y', '-y', '+z', '-z']) {
      await page.click(`[data-view="${dir}"]`);
      await settle(page);
      const at = await partNearCentre(page);
      assert.ok(at, `the part seen from ${dir}`);
      await clickAndWait(page, at);
      assert.ok(await page.locator('#error').isHidden(), `click from ${dir} accepted: ${await page.textContent('#error')}`);
      const gates = await view(page, () => window.velidorView.gates);
      assert.strictEqual(gates.length, 1);
      const d = Math.hypot(...gates[0].map((v, a) => v - at.point[a]));
      assert.ok(d < 2 * cellSize, `gate from ${dir} ${d} mm from the click`);
    }

    // A refused request puts the marker and the list back and says why;
    // the next good fill clears the error.
    await page.click('[data-view="-z"]');
    await page.click('#fit');
    await settle(page);
    const kept = await view(page, () => ({ gates: window.velidorView.gates, markers: window.velidorView.gateMarkers(),
      list: document.getElementById('gates').textContent }));
    await view(page, () => { const m = document.getElementById('material'); m.append(new Option('NOSUCH')); m.value = 'NOSUCH'; });
    const elsewhere = await view(page, (kept) => {
      const rect = document.getElementById('view').getBoundingClientRect();
      for (let fx = 0.3; fx < 0.7; fx += 0.02) {
        const x = rect.left + rect.width * fx, y = rect.top + rect.height * 0.5;
        const hit = window.velidorView.pickAt(x, y);
        if (hit && Math.hypot(...hit.point.map((v, a) => v - kept[0][a])) > 5) return { x, y };
      }
      return null;
    }, kept.gates);
    await clickAndWait(page, elsewhere);
    assert.match(await page.textContent('#error'), /^not applied: .*material/i);
    const after = await view(page, () => ({ gates: window.velidorView.gates, markers: window.velidorView.gateMarkers(),
      list: document.getElementById('gates').textContent }));
    assert.deepStrictEqual(after, kept, 'marker and list rolled back');
    await view(page, () => { document.getElementById('material').value = 'PP'; });
    await clickAndWait(page, elsewhere, true);
    assert.ok(await page.locator('#error').isHidden(), 'a good fill clears the error box');

    // Input checks: the page refuses a bad injection time without asking the
    // server, which itself refuses it with 400 and one line.
    const generation = await view(page, () => window.velidorView.fillGeneration);
    for (const bad of ['0', '-2', '']) {
      await page.fill('#time', bad);
      await page.dispatchEvent('#time', 'change');
      assert.ok(await page.locator('#time-check').isVisible(), `time ${JSON.stringify(bad)} flagged`);
    }
    assert.strictEqual(await view(page, () => window.velidorView.fillGeneration), generation, 'no fill for a bad time');
    const refused = await view(page, async () => {
      const r = await fetch('/api/fill', { method: 'POST', body: '{"injectionTime": -2}',
        headers: { 'X-Velidor-Token': new URLSearchParams(location.search).get('token') } });
      return { status: r.status, text: await r.text() };
    });
    assert.strictEqual(refused.status, 400);
    assert.strictEqual(refused.text.trim().split('\n').length, 1);
    await page.fill('#time', '1');
    await page.dispatchEvent('#time', 'input');
    assert.ok(await page.locator('#time-check').isHidden());

    // Dragging a gate along the surface runs the fill on release.
    const gate = (await view(page, () => window.velidorView.gateMarkers()))[0];
    const from = await view(page, (p) => window.velidorView.onScreen(p), gate);
    const target = await view(page, (g) => {
      const rect = document.getElementById('view').getBoundingClientRect();
      for (let fx = 0.3; fx < 0.7; fx += 0.02) for (let fy = 0.35; fy < 0.65; fy += 0.05) {
        const x = rect.left + rect.width * fx, y = rect.top + rect.height * fy;
        const hit = window.velidorView.pickAt(x, y);
        if (hit && Math.hypot(...hit.point.map((v, a) => v - g[a])) > 10) return { x, y, point: hit.point };
      }
      return null;
    }, gate);
    const before = await view(page, () => window.velidorView.fillComplete);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let k = 1; k <= 8; ++k) await page.mouse.move(from.x + (target.x - from.x) * k / 8, from.y + (target.y - from.y) * k / 8);
    await page.mouse.up();
    await page.waitForFunction((b) => window.velidorView.fillComplete > b, before, { timeout: 30000 });
    const dragged = await view(page, () => window.velidorView.gates);
    assert.strictEqual(dragged.length, 1);
    assert.ok(Math.hypot(...dragged[0].map((v, a) => v - target.point[a])) < 2 * cellSize, 'gate where it was dropped');

    // Weld and meld lines: drawn in their colours in some view, counted in the legend,
    // the meeting angle on hover.
    const r = await report(page);
    await checkPanel(page, r);
    const melds = r.weldLines.lines.filter((l) => l.kind === 'meld').length;
    const welds = r.weldLines.lines.length - melds;
    assert.ok(r.weldLines.lines.length > 0, 'this gate makes lines');
    const legendText = await page.textContent('#legend');
    assert.ok(legendText.includes(`weld lines: ${welds} `) && legendText.includes(`meld lines: ${melds} `), legendText);
    let seen = 0, tips = 0;
    for (const dir of ['+x', '-x', '+y', '-y', '+z', '-z']) {
      await page.click(`[data-view="${dir}"]`);
      await settle(page);
      const counts = await legendPixels(page);
      seen = Math.max(seen, rowCount(counts, WELD) + rowCount(counts, MELD));
      const tip = await view(page, async () => {
        const v = window.velidorView, s = v.segments;
        for (let k = 0; k + 7 <= s.length; k += 7 * Math.max(1, Math.floor(s.length / 7 / 40))) {
          const at = v.onScreen([(s[k] + s[k + 3]) / 2, (s[k + 1] + s[k + 4]) / 2, (s[k + 2] + s[k + 5]) / 2]);
          document.getElementById('view').dispatchEvent(new PointerEvent('pointermove', { clientX: at.x, clientY: at.y, bubbles: true }));
          await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
          const text = document.getElementById('hover').textContent;
          if (/line: fronts meet at/.test(text)) return text;
        }
        return null;
      });
      if (tip) { assert.match(tip, /^(Weld|Meld) line: fronts meet at \d+°, [0-9.]+ mm long/); ++tips; }
      if (tips && seen > 20) break;
    }
    assert.ok(seen > 20, `line pixels seen ${seen}`);
    assert.ok(tips > 0, 'a line tells its meeting angle on hover');
    await page.uncheck('#show-lines');
    await settle(page);
    assert.strictEqual(rowCount(await legendPixels(page), WELD) + rowCount(await legendPixels(page), MELD), 0, 'lines hidden');
    await page.check('#show-lines');

    // The orbit turns about the pull axis: half a turn sideways keeps the camera's height.
    await page.click('#fit');
    const start = await view(page, () => window.velidorView.cameraState());
    await page.mouse.move(500, 400);
    await page.mouse.down();
    for (let k = 1; k <= 10; ++k) await page.mouse.move(500 + 40 * k, 400);
    await page.mouse.up();
    const end = await view(page, () => window.velidorView.cameraState());
    assert.deepStrictEqual(end.up, [0, 0, 1]);
    const turn = Math.atan2(end.position[1] - end.target[1], end.position[0] - end.target[0]) -
      Math.atan2(start.position[1] - start.target[1], start.position[0] - start.target[0]);
    assert.ok(Math.abs(Math.sin(turn)) > 0.1 || Math.cos(turn) < 0, 'the camera went round');
    assert.ok(Math.abs((end.position[2] - end.target[2]) - (start.position[2] - start.target[2])) < 1e-6 * cellSize * 1e3,
      `height kept ${JSON.stringify([start, end])}`);

    // The section keeps either side, capped: looking at the cut from the kept
    // side shows the cap, from the other side the whole outer wall.
    await page.selectOption('#section-axis', 'x');
    const capSeen = {};
    for (const side of ['low', 'high']) {
      await page.selectOption('#section-side', side);
      for (const dir of ['+x', '-x']) {
        await page.click(`[data-view="${dir}"]`);
        await settle(page);
        capSeen[`${side} ${dir}`] = rowCount(await legendPixels(page), CAP);
      }
    }
    assert.ok(capSeen['low +x'] > 500 && capSeen['high -x'] > 500, `cap seen ${JSON.stringify(capSeen)}`);
    assert.ok(capSeen['low -x'] < 20 && capSeen['high +x'] < 20, `no cap from the outside ${JSON.stringify(capSeen)}`);
    await page.selectOption('#section-axis', 'none');

    // Legends carry units, class limits and the draft threshold.
    const legend = async (layer) => { await page.selectOption('#layer', layer); return page.textContent('#legend'); };
    assert.match(await legend('thickness'), /Wall thickness \[mm\]/);
    assert.match(await legend('fill-order'), /Fill time \(front arrival\) \[s\]/);
    assert.match(await page.textContent('#front-readout'), /^[0-9.]+ s of 1 s$/);
    assert.match(await legend('fill-cost'), /Fill cost .*\[.+\]/);
    const classes = await legend('thickness-class');
    for (const c of r.thickness.classes) assert.ok(classes.includes(c.name) && /[0-9.]+ mm/.test(classes), classes);
    assert.match(await legend('draft-z'), /draft below [0-9.]+°/);
    // Changing the pull axis moves a draft layer shown to the new axis, and the orbit's up with it.
    await page.selectOption('#pull', 'x');
    await page.waitForFunction(() => window.velidorView.report.fill.projectionAxis === 'x', null, { timeout: 30000 });
    assert.strictEqual(await page.inputValue('#layer'), 'draft-x');
    assert.deepStrictEqual((await view(page, () => window.velidorView.cameraState())).up, [1, 0, 0]);
    assert.deepStrictEqual(errors, []);

    // report.html from file://: the panel, offline, with the report's figures.
    execFileSync(program, ['analyse', ...FAST, '--out', tmp, '--json', path.join(tmp, 'report.json')], { stdio: 'ignore' });
    const saved = await context.newPage();
    await saved.goto('file://' + path.join(tmp, 'report.html'));
    await saved.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 30000 });
    await checkPanel(saved, JSON.parse(fs.readFileSync(path.join(tmp, 'report.json'), 'utf8')));
  } finally {
    child.kill('SIGINT');
    await browser.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().then(() => console.log('1 passed, 0 failed'), (e) => {
  console.error(e);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
