// The viewer as a designer meets it, timed in Debian's chromium: `velidor
// view` start to its address on stdout and to the first drawn view, then
// clicks on the part, each timed from the click to the new fill drawn (and to
// the whole answer drawn where the page says so). Prints each figure and the
// medians; refused clicks are counted, not timed.
// Usage: node bench/viewer_page_round_trip.cjs VELIDOR NODE_MODULES [CLICKS] [-- velidor view options...]
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const args = process.argv.slice(2);
const dash = args.indexOf('--');
const viewArgs = dash >= 0 ? args.slice(dash + 1) : ['--quiet'];
const [program, nodeModules, clicksText] = dash >= 0 ? args.slice(0, dash) : args;
const clicks = Number(clicksText || 8);
const { chromium } = require(path.resolve(nodeModules, 'playwright-core'));

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not installed (apt-get install chromium)');
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };

async function main() {
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
  });
  const start = performance.now();
  const child = spawn(program, ['view', '--no-open', ...viewArgs], { stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    const url = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (chunk) => { out += chunk; if (out.includes('\n')) resolve(out.split('\n')[0]); });
      child.on('exit', (code) => reject(new Error(`viewer exited with ${code}`)));
    });
    const printed = performance.now();
    console.log(`address printed ${((printed - start) / 1000).toFixed(2)} s after start`);
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1100, height: 750 } });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.velidorView && (window.velidorView.previewed || window.velidorView.ready),
      null, { timeout: 600000, polling: 20 });
    console.log(`first surface drawn ${((performance.now() - start) / 1000).toFixed(2)} s after start`);
    await page.waitForFunction(() => window.velidorView && window.velidorView.ready, null, { timeout: 600000, polling: 20 });
    console.log(`first view with its layers drawn ${((performance.now() - start) / 1000).toFixed(2)} s after start`);
    await page.selectOption('#layer', 'fill-order');
    // Points on the part across the view, each clicked once.
    const spots = await page.evaluate((n) => {
      const rect = document.getElementById('view').getBoundingClientRect();
      const found = [];
      for (let k = 0; found.length < n && k < 400; ++k) {
        const fx = 0.15 + 0.7 * ((k * 0.618034) % 1), fy = 0.2 + 0.6 * ((k * 0.381966) % 1);
        const x = rect.left + rect.width * fx, y = rect.top + rect.height * fy;
        if (window.velidorView.pickAt(x, y)) found.push({ x, y });
      }
      return found;
    }, clicks);
    const drawn = [], complete = [];
    let refused = 0;
    for (const spot of spots) {
      const generation = await page.evaluate(() => window.velidorView.fillGeneration);
      // Times are taken in the page: from the button going down to the frame that shows the change.
      await page.evaluate(() => {
        document.getElementById('error').hidden = true;
        window.addEventListener('pointerdown', () => { window.benchClicked = performance.now(); }, { capture: true, once: true });
      });
      await page.mouse.click(spot.x, spot.y);
      const outcome = await page.waitForFunction((g) => {
        const v = window.velidorView;
        if (v.fillGeneration > g) return performance.now() - window.benchClicked;
        return document.getElementById('error').hidden ? false : 'refused';
      }, generation, { timeout: 120000, polling: 'raf' });
      const fillMs = await outcome.jsonValue();
      if (fillMs === 'refused') { ++refused; continue; }
      drawn.push(fillMs / 1000);
      // Pages that draw the weld lines and estimates after the fill count them in fillComplete.
      const all = await page.waitForFunction((g) => {
        const v = window.velidorView;
        return (v.fillComplete ?? v.fillGeneration) > g && performance.now() - window.benchClicked;
      }, generation, { timeout: 120000, polling: 'raf' });
      complete.push((await all.jsonValue()) / 1000);
      console.log(`click: fill drawn ${drawn[drawn.length - 1].toFixed(3)} s, all drawn ${complete[complete.length - 1].toFixed(3)} s`);
    }
    console.log(`median click to fill drawn ${median(drawn).toFixed(3)} s, to all drawn ${median(complete).toFixed(3)} s, ` +
      `over ${drawn.length} clicks (${refused} refused)`);
  } finally {
    child.kill('SIGINT');
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
