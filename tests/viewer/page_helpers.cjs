// What the viewer's browser tests share: Debian's chromium, the viewer as a
// process, and counting the canvas pixels of each legend entry's colour.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

// The built-in sample on a coarse grid: every analysis and fill in well under a second.
const FAST = ['--budget', '300000', '--quiet'];
const CHROMIUM_ARGS = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not installed (apt-get install chromium)');
}

function startViewer(program, extra = []) {
  const child = spawn(program, ['view', '--no-open', ...FAST, ...extra], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve({ child, url: out.split('\n')[0] });
    });
    child.on('exit', (code) => reject(new Error(`viewer exited with ${code}`)));
  });
}

// In the page: how many canvas pixels show each legend entry's colour
// (times one of the face shades, within one unit). A continuous scale counts
// per stretch between two stops, every colour along it.
async function legendPixels(page) {
  return page.evaluate(() => {
    const view = window.velidorView;
    const source = document.getElementById('view');
    const canvas = document.createElement('canvas');
    canvas.width = source.width;
    canvas.height = source.height;
    const context = canvas.getContext('2d');
    context.drawImage(source, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const owner = new Map();
    const counts = {};
    const add = (label, rgb) => {
      counts[label] = 0;
      for (const f of view.shade) {
        const c = rgb.map((x) => Math.round(x * f));
        for (let dr = -1; dr <= 1; ++dr) for (let dg = -1; dg <= 1; ++dg) for (let db = -1; db <= 1; ++db)
          owner.set(((c[0] + dr) << 16) | ((c[1] + dg) << 8) | (c[2] + db), label);
      }
    };
    const rows = [...document.querySelectorAll('#legend .legend-row')].map((row) => ({
      label: row.textContent, rgb: row.querySelector('.swatch').dataset.rgb.split(',').map(Number),
      marker: row.dataset.marker === '1',
    }));
    const scale = !view.layer.categorical;
    const stops = scale ? rows.slice(0, 5) : [];
    for (const row of rows.slice(stops.length)) add(row.label, row.rgb);
    for (let k = 0; k + 1 < stops.length; ++k) {
      const label = `${stops[k].label} to ${stops[k + 1].label}`;
      for (let i = 0; i <= 1024; ++i) {
        add(label, [0, 1, 2].map((a) => Math.round(stops[k].rgb[a] + (stops[k + 1].rgb[a] - stops[k].rgb[a]) * i / 1024)));
      }
    }
    for (let i = 0; i < pixels.length; i += 8) {
      const label = owner.get((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      if (label !== undefined) counts[label] += 1;
    }
    // Markers' pixels are counted under their own rows, listed here, never as a layer's colours.
    counts.markers = rows.filter((r) => r.marker).map((r) => r.label);
    return counts;
  });
}

// Legend entries of the layer itself (not markers, not "no value") seen on more than 10 pixels
// (a weld line on the coarse sample covers a few dozen).
function layerColoursSeen(counts) {
  return Object.entries(counts)
    .filter(([name, n]) => n > 10 && name !== 'markers' && !counts.markers.includes(name) && name !== 'no value');
}

async function settle(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// In the page: how many canvas pixels have the colour rgb, within one unit per channel.
async function pixelsOf(page, rgb) {
  return page.evaluate((rgb) => {
    const source = document.getElementById('view');
    const canvas = document.createElement('canvas');
    canvas.width = source.width;
    canvas.height = source.height;
    const context = canvas.getContext('2d');
    context.drawImage(source, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < pixels.length; i += 4)
      count += [0, 1, 2].every((a) => Math.abs(pixels[i + a] - rgb[a]) <= 1);
    return count;
  }, rgb);
}

// A point of the part on screen: the first hit on a grid of canvas positions.
// The first point after `skip` others.
async function pointOnPart(page, fromLeft, skip = 0) {
  return page.evaluate(([fromLeft, skip]) => {
    const rect = document.getElementById('view').getBoundingClientRect();
    for (let fy = 0.3; fy <= 0.7; fy += 0.05) {
      for (let k = 0; k <= 20; ++k) {
        const fx = fromLeft ? 0.2 + k * 0.03 : 0.8 - k * 0.03;
        const x = rect.left + rect.width * fx, y = rect.top + rect.height * fy;
        const hit = window.velidorView.pickAt(x, y);
        if (hit && skip-- <= 0) return { x, y, point: hit.point };
      }
    }
    return null;
  }, [fromLeft, skip]);
}


module.exports = {
  FAST, CHROMIUM_ARGS, findChromium, startViewer, legendPixels, layerColoursSeen, settle, pointOnPart, pixelsOf,
};
