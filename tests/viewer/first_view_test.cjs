// The viewer's first view in Debian's chromium: the address comes at once,
// and the page draws the part's voxelized surface in grey while the part is
// still measured, then the full layers when the analysis is done.
// Usage: node first_view_test.cjs VELIDOR NODE_MODULES
const path = require('path');
const assert = require('assert');

const [program, nodeModules] = process.argv.slice(2);
const { chromium } = require(path.resolve(nodeModules, 'playwright-core'));
const { CHROMIUM_ARGS, findChromium, startViewer } = require('./page_helpers.cjs');

async function main() {
  // The built-in sample on its default grid: measuring it takes seconds after the voxels exist.
  const { child, url } = await startViewer(program, ['--budget', '16000000']);
  const browser = await chromium.launch({ executablePath: findChromium(), args: CHROMIUM_ARGS });
  try {
    const page = await (await browser.newContext({ bypassCSP: true, viewport: { width: 900, height: 700 } })).newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.waitForFunction(() => window.velidorView && (window.velidorView.previewed || window.velidorView.ready),
      null, { timeout: 120000 });
    const early = await page.evaluate(() => ({ ready: window.velidorView.ready, quads: window.velidorView.surface.quadCell.length,
      status: document.getElementById('status').textContent }));
    assert.ok(!early.ready, 'the surface was drawn only once the analysis was done');
    assert.ok(early.quads > 1000, `preview of ${early.quads} quads`);
    assert.match(early.status, /analysing the part/);
    await page.waitForFunction(() => window.velidorView.ready, null, { timeout: 120000 });
    const done = await page.evaluate(() => ({ before: window.velidorView.previewBeforeReady,
      layers: window.velidorView.scene.layers.length, preview: Boolean(window.velidorView.scene.preview) }));
    assert.deepStrictEqual(done, { before: true, layers: done.layers, preview: false });
    assert.ok(done.layers > 5, `${done.layers} layers once analysed`);
    assert.deepStrictEqual(errors, []);
  } finally {
    child.kill('SIGINT');
    await browser.close();
  }
}

main().then(() => console.log('1 passed, 0 failed'), (e) => {
  console.error(e);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
