// Run by report-scatter.sh: node report-scatter.mjs REPORT.html
// The scatter's redraw is timed up to its pixels: a canvas records its
// drawing at once and paints it later, which is where a slow one is slow.
import { resolve } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(resolve('tools/replay/report/package.json'));
const { chromium } = require('playwright-core');
const page0 = resolve(process.argv[2]);
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox');
}
const browser = await chromium.launch({ executablePath: process.env.TARNVEX_CHROMIUM || '/usr/bin/chromium', args });
const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
const started = Date.now();
await page.goto(`file://${page0}`);
await page.waitForLoadState('load');
const loaded = Date.now() - started;
const orders = await page.$eval('#scatter', (c) => Number(c.dataset.points));
const redraws = await page.evaluate(() => {
  const unit = document.querySelector('#scatter-unit');
  const canvas = document.querySelector('#scatter');
  const times = [];
  for (let i = 0; i < 10; i += 1) {
    unit.value = i % 2 ? 'money' : 'points';
    const t0 = performance.now();
    unit.dispatchEvent(new Event('change'));
    // Reading a pixel waits for the canvas to be painted, not only drawn.
    canvas.getContext('2d').getImageData(0, 0, 1, 1);
    times.push(performance.now() - t0);
  }
  return times;
});
await page.$eval('#scatter-box', (e) => e.scrollIntoView({ block: 'center' }));
const box = await page.$eval('#scatter', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
// The page looks the order up in the first frame after a move: the time
// that frame spent before the probe's own callback ran (the look-up, the
// tip and the rings), against the 16.7 ms a frame has.
const moves = await page.evaluate(async (b) => {
  const over = document.querySelector('canvas.scatter-over');
  const times = [];
  for (let i = 0; i < 20; i += 1) {
    over.dispatchEvent(new MouseEvent('mousemove', { clientX: b.x + 80 + i * ((b.w - 100) / 20), clientY: b.y + b.h / 2, bubbles: true }));
    times.push(await new Promise((r) => requestAnimationFrame((frame) => r(performance.now() - frame))));
  }
  return times;
}, box);
const range = (v) => `${Math.min(...v).toFixed(1)}\u2013${Math.max(...v).toFixed(1)} ms (median ${[...v].sort((a, b) => a - b)[v.length >> 1].toFixed(1)})`;
console.log(`${orders} orders: page loaded in ${loaded} ms; scatter redrawn in ${range(redraws)}; ` +
  `the frame after a pointer move busy for ${range(moves)}`);
await browser.close();
