// The viewer's page in Debian's chromium, headless, as a user meets it: the
// sample loads, every layer draws its legend's colours, a click moves the
// gate and the fill follows, suggested gates draw as numbered markers that
// gate there on a click, the estimates show with their markers, a bad upload
// shows its error, and report.html draws from file://.
// Usage: node browser_test.cjs VELIDOR NODE_MODULES [SCREENSHOT_DIR]
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');

const [program, nodeModules, shots] = process.argv.slice(2);
const { chromium } = require(path.resolve(nodeModules, 'playwright-core'));
const { FAST, findChromium, startViewer, legendPixels, layerColoursSeen, settle, pointOnPart, CHROMIUM_ARGS } =
  require('./page_helpers.cjs');
const shot = async (page, name) => { if (shots) await page.screenshot({ path: path.join(shots, `${name}.png`) }); };

async function checkLayersDraw(page, layers, label) {
  for (const layer of layers) {
    await page.selectOption('#layer', layer);
    await settle(page);
    let counts = await legendPixels(page);
    let seen = layerColoursSeen(counts);
    const info = await page.evaluate((name) => {
      const v = window.velidorView;
      const l = v.scene.layers.find((x) => x.name === name);
      const present = new Set([...v.values[name]].filter(Number.isFinite).map((x) => (l.categorical ? Math.round(x) : 0)));
      return { categorical: l.categorical, present: present.size };
    }, layer);
    // Continuous layers show at least two stretches of their scale; categorical
    // ones at least one of their colours, two when more than one category exists.
    const needed = info.categorical ? Math.min(2, info.present) : 2;
    // Findings inside the part (a knife edge in the boss's bore) show as a user
    // sees them, through a section plane.
    for (const axis of ['x', 'y', 'z']) {
      for (const at of ['30', '50', '70']) {
        if (seen.length >= needed) break;
        await page.selectOption('#section-axis', axis);
        await page.fill('#section-position', at);
        await page.dispatchEvent('#section-position', 'input');
        await settle(page);
        counts = await legendPixels(page);
        seen = layerColoursSeen(counts);
      }
    }
    await page.selectOption('#section-axis', 'none');
    assert.ok(seen.length >= needed, `${label} ${layer}: legend colours seen ${JSON.stringify(counts)}`);
  }
}

async function main() {
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: CHROMIUM_ARGS,
  });
  const { child, url } = await startViewer(program);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velidor-browser-'));
  try {
    // The page's own policy forbids eval, which the driver's waits use.
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1100, height: 750 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 30000 });
    const layers = await page.evaluate(() => window.velidorView.scene.layers.map((l) => l.name));
    for (const wanted of ['thickness', 'thickness-class', 'draft-z', 'undercut-x', 'knife-edges', 'fill-order',
      'fill-cost', 'weld-lines']) assert.ok(layers.includes(wanted), `layer ${wanted} offered`);
    await checkLayersDraw(page, layers, 'server');
    await shot(page, 'weld-lines');

    // Hover names the value and the position in mm.
    await page.selectOption('#layer', 'thickness');
    // A point of the part itself, not under an estimate's marker.
    let spot = null;
    for (let skip = 0; skip < 40; skip += 4) {
      spot = await pointOnPart(page, true, skip);
      assert.ok(spot, 'a point of the part on screen');
      await page.mouse.move(spot.x, spot.y);
      await page.waitForFunction(() => !document.getElementById('hover').hidden);
      await settle(page);
      if (!/^(Air trap|Sink)/.test(await page.textContent('#hover'))) break;
    }
    assert.match(await page.textContent('#hover'), /Wall thickness: [0-9.]+ mm at -?[0-9.]+, -?[0-9.]+, -?[0-9.]+ mm/);

    // A click puts the gate there; the marker moves and the fill starts there.
    await page.selectOption('#layer', 'fill-order');
    const before = await page.evaluate(() => Array.from(window.velidorView.values['fill-order']));
    await page.mouse.click(spot.x, spot.y);
    await page.waitForFunction(() => window.velidorView.fillGeneration === 1 && window.velidorView.fillComplete === 1,
      null, { timeout: 60000 });
    await settle(page);
    const state = await page.evaluate(() => ({
      gates: window.velidorView.gates, cellSize: window.velidorView.scene.cellSize,
      order: Array.from(window.velidorView.values['fill-order']),
    }));
    assert.strictEqual(state.gates.length, 1);
    for (let a = 0; a < 3; ++a) assert.ok(Math.abs(state.gates[0][a] - spot.point[a]) < 3 * state.cellSize, 'gate where clicked');
    assert.notDeepStrictEqual(state.order, before, 'the fill order changed');
    const markerPixels = (await legendPixels(page)).gate;
    assert.ok(markerPixels > 5, `gate marker drawn (${markerPixels} pixels)`);
    assert.strictEqual(await page.locator('#gates li').count(), 1);
    await shot(page, 'regated');

    // Shift-click adds a gate; the list removes one.
    const other = await pointOnPart(page, false);
    await page.keyboard.down('Shift');
    await page.mouse.click(other.x, other.y);
    await page.keyboard.up('Shift');
    // The whole fill (weld lines and estimates too): a newer request would supersede what is still to come.
    await page.waitForFunction(() => window.velidorView.fillGeneration === 2 && window.velidorView.fillComplete === 2,
      null, { timeout: 60000 });
    assert.strictEqual(await page.locator('#gates li').count(), 2);
    await page.locator('.remove-gate').first().click();
    await page.waitForFunction(() => window.velidorView.fillComplete === 3, null, { timeout: 60000 });
    assert.strictEqual(await page.locator('#gates li').count(), 1);

    // The estimates: the panel's figures are the report's, and the air traps and
    // sink-mark risks are drawn in their legend colours.
    const estimates = await page.evaluate(async () => (await (await fetch('/api/report', {
      headers: { 'X-Velidor-Token': new URLSearchParams(location.search).get('token') } })).json()).estimates);
    const panel = await page.textContent('#estimates');
    assert.ok(panel.includes(`Shot weight: ${estimates.shot.weightG.toFixed(1)} g`), panel);
    assert.ok(panel.includes(`Clamp force: ${estimates.clamp.forceKN.toFixed(1)} kN`), panel);
    assert.ok(panel.includes(`Cooling time: ${estimates.cooling.seconds.toFixed(1)} s`), panel);
    assert.ok(estimates.airTraps.length > 0 && estimates.sinkRisk.regions.length > 0, 'the sample has both');
    let counts = await legendPixels(page);
    assert.ok(counts['air trap (vent here)'] > 5, `air traps drawn ${JSON.stringify(counts)}`);
    assert.ok(counts['sink-mark risk'] > 5, `sink-mark risks drawn ${JSON.stringify(counts)}`);
    await page.uncheck('#show-estimates');
    await settle(page);
    counts = await legendPixels(page);
    assert.ok(!('air trap (vent here)' in counts) && !('sink-mark risk' in counts), 'hidden with their legend');
    await page.check('#show-estimates');

    // Suggested gates: numbered markers best first; hovering one tells its
    // score and reason, and a click on it gates there and the fill follows.
    await page.click('#suggest');
    await page.waitForFunction(() => window.velidorView.suggestionGeneration === 1, null, { timeout: 60000 });
    await settle(page);
    const suggested = await page.evaluate(() => window.velidorView.suggestions);
    assert.strictEqual(suggested.length, 3);
    for (let k = 1; k < suggested.length; ++k) assert.ok(suggested[k - 1].score >= suggested[k].score, 'best first');
    assert.strictEqual(await page.locator('#suggestions li').count(), 3);
    assert.ok((await legendPixels(page))['suggested gate (click to gate there)'] > 20, 'suggestion markers drawn');
    await shot(page, 'suggested');
    const current = await page.evaluate(() => ({ gate: window.velidorView.gates[0], cellSize: window.velidorView.scene.cellSize,
      order: Array.from(window.velidorView.values['fill-order']) }));
    const far = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > 3 * current.cellSize;
    let chosen = null;
    for (let k = 0; k < suggested.length && !chosen; ++k) {
      if (!far(suggested[k].position, current.gate)) continue;
      const at = await page.evaluate((k) => window.velidorView.suggestionOnScreen(k), k);
      await page.mouse.move(at.x, at.y);
      await page.waitForFunction(() => /^Suggested gate \d+: score /.test(document.getElementById('hover').textContent));
      const tip = await page.textContent('#hover');
      const rank = Number(tip.match(/^Suggested gate (\d+)/)[1]);
      if (far(suggested[rank - 1].position, current.gate)) chosen = { at, rank, tip };
    }
    assert.ok(chosen, 'a suggested gate away from the current one');
    const picked = suggested[chosen.rank - 1];
    assert.ok(chosen.tip.includes(`score ${picked.score.toFixed(1)}; ${picked.reason}`), chosen.tip);
    await page.mouse.click(chosen.at.x, chosen.at.y);
    await page.waitForFunction(() => window.velidorView.fillGeneration === 4, null, { timeout: 30000 });
    await settle(page);
    const applied = await page.evaluate(() => ({ gates: window.velidorView.gateMarkers(),
      order: Array.from(window.velidorView.values['fill-order']) }));
    assert.strictEqual(applied.gates.length, 1);
    assert.ok(!far(applied.gates[0], picked.position), `gate marker at the suggestion ${JSON.stringify(applied.gates)}`);
    assert.notDeepStrictEqual(applied.order, current.order, 'the fill order changed');
    await shot(page, 'suggestion-applied');

    // A bad file shows its one-line error; the part stays and the server serves.
    await page.setInputFiles('#file', { name: 'broken.stl', mimeType: 'model/stl', buffer: Buffer.from('solid no\n') });
    await page.waitForFunction(() => !document.getElementById('error').hidden, null, { timeout: 30000 });
    assert.match(await page.textContent('#error'), /^broken\.stl: /);
    await shot(page, 'bad-upload');
    await page.selectOption('#layer', 'thickness');
    await settle(page);
    assert.ok(layerColoursSeen(await legendPixels(page)).length > 0, 'still drawn after the bad upload');
    const status = await page.evaluate(async () => (await fetch('/api/report', {
      headers: { 'X-Velidor-Token': new URLSearchParams(location.search).get('token') } })).status);
    assert.strictEqual(status, 200);
    assert.deepStrictEqual(errors, []);

    // report.html from file://, with no server.
    execFileSync(program, ['analyse', ...FAST, '--out', tmp], { stdio: 'ignore' });
    const report = await context.newPage();
    await report.goto('file://' + path.join(tmp, 'report.html'));
    await report.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 30000 });
    assert.ok(await report.locator('#fill-controls').isHidden(), 'no re-gating in a report');
    assert.match(await report.textContent('#estimates'), /Clamp force: [0-9.]+ kN/);
    await checkLayersDraw(report, layers, 'report');
    await shot(report, 'report');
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
