// The viewer's pull control in Debian's chromium, on a box turned in its file:
// find-pull lists pulls, one applied analyses the part anew along it with the
// arrow and the orbit's up along it, clicks still become gates in the file's
// frame, a typed direction is checked before it is sent, and an axis pull
// turns the part back.
// Usage: node pull_control_test.cjs VELIDOR NODE_MODULES
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');

const [program, nodeModules] = process.argv.slice(2);
const { chromium } = require(path.resolve(nodeModules, 'playwright-core'));
const { CHROMIUM_ARGS, findChromium, startViewer, settle, pointOnPart, pixelsOf } = require('./page_helpers.cjs');

// Rows of an orthonormal turn; the box's own z lies along the third row in the file.
const TURN = [[0.8, -0.6, 0.0], [0.36, 0.48, -0.8], [0.48, 0.64, 0.6]];
const PULL = TURN[2];

// A 12 x 8 x 5 mm box written turned back, so that its z is PULL in the file's frame.
function writeTurnedBox(file) {
  const corner = (i) => [i & 1 ? 12 : 0, i & 2 ? 8 : 0, i & 4 ? 5 : 0];
  const faces = [[0, 2, 1], [1, 2, 3], [4, 5, 6], [5, 7, 6], [0, 1, 4], [1, 5, 4],
    [2, 6, 3], [3, 6, 7], [0, 4, 2], [2, 4, 6], [1, 3, 5], [3, 7, 5]];
  const back = (p) => [0, 1, 2].map((c) => TURN[0][c] * p[0] + TURN[1][c] * p[1] + TURN[2][c] * p[2]);
  const buffer = Buffer.alloc(84 + 50 * faces.length);
  buffer.writeUInt32LE(faces.length, 80);
  faces.forEach((f, k) => f.forEach((v, j) => back(corner(v)).forEach((c, a) => buffer.writeFloatLE(c, 84 + 50 * k + 12 + 12 * j + 4 * a))));
  fs.writeFileSync(file, buffer);
}

// Canvas pixels of the parting line's colour, pure blue.
const partingPixels = (page) => pixelsOf(page, [0, 0, 255]);

const near = (a, b, tolerance) => a.every((v, k) => Math.abs(v - b[k]) <= tolerance);
const dot = (a, b) => a.reduce((s, v, k) => s + v * b[k], 0);

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velidor-pull-'));
  const stl = path.join(tmp, 'box.stl');
  writeTurnedBox(stl);
  const { child, url } = await startViewer(program, [stl, '--voxel', '0.3']);
  const browser = await chromium.launch({ executablePath: findChromium(), args: CHROMIUM_ARGS });
  try {
    const page = await (await browser.newContext({ bypassCSP: true, viewport: { width: 900, height: 700 } })).newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 30000 });
    assert.deepStrictEqual(await page.evaluate(() => window.velidorView.pullArrow()), [0, 0, 1]);

    // A typed direction that is no direction is refused in the page, and nothing is sent.
    await page.selectOption('#pull', 'direction');
    await page.fill('#pull-direction', '1,2');
    await page.dispatchEvent('#pull-direction', 'change');
    assert.match(await page.textContent('#pull-status'), /three numbers/);
    assert.ok(await page.evaluate(() => document.getElementById('pull-direction').classList.contains('invalid')));
    assert.strictEqual(await page.evaluate(() => window.velidorView.scene.frame.turned), false);

    // find-pull lists the turned box's own axis first; applied, the part is analysed anew along it.
    await page.click('#find-pull');
    await page.waitForFunction(() => document.querySelectorAll('#pulls li').length > 0, null, { timeout: 120000 });
    const first = await page.textContent('#pulls li');
    const listed = first.match(/\(([^)]*)\)/)[1].split(',').map(Number);
    assert.ok(Math.abs(dot(listed, PULL)) > 0.999, first);
    await page.click('#pulls li .apply-pull');
    await page.waitForFunction(() => window.velidorView.ready && window.velidorView.scene.frame.turned, null, { timeout: 60000 });
    const arrow = await page.evaluate(() => window.velidorView.pullArrow());
    assert.ok(Math.abs(dot(arrow, PULL)) > 0.999, arrow);
    assert.deepStrictEqual((await page.evaluate(() => window.velidorView.cameraState())).up, [0, 0, 1]);
    assert.strictEqual(await page.inputValue('#pull'), 'direction');
    const report = await page.evaluate(() => window.velidorView.report);
    assert.ok(report.pull.turned && Math.abs(dot(report.pull.direction, PULL)) > 0.999);
    assert.strictEqual(report.undercuts.axes[2].rowPercent, 0);
    // The parting line for the pull: the box's one rectangle, drawn in its own colour.
    await settle(page);
    const loops = await page.evaluate(() => window.velidorView.partingLoops());
    assert.strictEqual(loops.length, 1, `${loops}`);
    assert.match(loops[0], /loop 1 of 1: 40\.0 mm/);
    assert.strictEqual(await partingPixels(page), 0, 'the parting line is shown on request');
    await page.check('#show-parting');
    await settle(page);
    assert.ok(await partingPixels(page) > 20, 'parting line drawn');

    // A click on the turned part becomes a gate; the list names it in the file's frame, where the box is.
    const at = await pointOnPart(page, true);
    assert.ok(at, 'no point of the part on screen');
    const before = await page.evaluate(() => window.velidorView.fillComplete);
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction((b) => window.velidorView.fillComplete > b, before, { timeout: 30000 });
    await settle(page);
    const gate = (await page.evaluate(() => window.velidorView.report.fill.gates[0]));
    const listedGate = (await page.textContent('#gates li')).match(/-?[0-9.]+/g).slice(0, 3).map(Number);
    assert.ok(near(listedGate, gate, 0.06), `${listedGate} against ${gate}`);
    const own = [0, 1, 2].map((r) => dot(TURN[r], gate));  // the gate in the box's own frame
    assert.ok(own[0] > -0.5 && own[0] < 12.5 && own[1] > -0.5 && own[1] < 8.5 && own[2] > -0.5 && own[2] < 5.5, `${own}`);

    // An axis pull turns the part back into its file's frame.
    await page.selectOption('#pull', 'x');
    await page.waitForFunction(() => window.velidorView.ready && !window.velidorView.scene.frame.turned &&
      window.velidorView.scene.pullAxis === 'x', null, { timeout: 60000 });
    assert.deepStrictEqual(await page.evaluate(() => window.velidorView.pullArrow()), [1, 0, 0]);
    assert.deepStrictEqual(errors, []);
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
