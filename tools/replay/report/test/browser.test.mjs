// The HTML report in a real browser: headless Chromium driven by
// playwright-core. Run by CTest as
//   node browser.test.mjs TOOL SAMPLE_DIR OUT_DIR [FOLDS_WRITER]
// It writes the reports with the built tool into OUT_DIR, opens each one
// from disk and leaves screenshots there for people to look at.
//
// Exits with 77 (a skip for CTest) when Chromium or the npm packages are
// missing, except under CI (CI=true), where scripts/deps.sh installs them
// and their absence is a failure.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync, copyFileSync } from 'node:fs';
import { delimiter, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

const [tool, sampleDir, outDir, foldsWriter] = process.argv.slice(2).map((p) => resolve(p));

function missing(what) {
  if (process.env.CI === 'true') {
    console.error(`browser test: ${what}; under CI scripts/deps.sh installs it`);
    process.exit(1);
  }
  console.log(`SKIP: ${what} (scripts/deps.sh installs it when run as root)`);
  process.exit(77);
}

// The browser: a setting, or Chromium on PATH.
function findChromium() {
  if (process.env.TARNVEX_CHROMIUM) {
    return process.env.TARNVEX_CHROMIUM;
  }
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
      const path = join(dir, name);
      if (dir && existsSync(path) && statSync(path).isFile()) {
        return path;
      }
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) {
  missing('no Chromium found (Debian package chromium, or TARNVEX_CHROMIUM)');
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  missing('the npm packages are not installed (npm ci in tools/replay/report)');
}

// ---- the reports ---------------------------------------------------------

rmSync(outDir, { recursive: true, force: true });
mkdirSync(outDir, { recursive: true });

function replay(args) {
  try {
    return execFileSync(tool, ['--no-progress', ...args], { cwd: outDir, encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    if (/built without the charting library/.test(error.stderr)) {
      missing('tarnvex-replay was built before the npm packages were installed (run cmake again)');
    }
    throw new Error(`tarnvex-replay ${args.join(' ')}: ${error.stderr}`);
  }
}

const sample = (name) => join(sampleDir, name);
replay([sample('ticks.csv'), '-s', sample('stealth.toml'), '-o', sample('orders.csv'),
  '--summary-only', '--report', 'sample.html']);
replay([sample('ticks.csv'), '-s', sample('step.toml'), '-o', sample('orders.csv'),
  '--sweep', 'StepPoints=30:90:10', '--sweep', 'UseTrailing=0,1', '--sweep', 'StopGapPoints=20,40',
  '--heatmap', 'UseTrailing,StepPoints', '--report', 'sweep.html']);

// A buy and a sell on a flat bar at 100.00; the third bar reaches both
// levels that StealthMode set, so the path inside it decides who wins: a
// sign change for both orders.
writeFileSync(join(outDir, 'bars.csv'), 'time,open,high,low,close\n' +
  '2024-03-01T09:00:00Z,100.00,100.00,100.00,100.00\n' +
  '2024-03-01T09:01:00Z,100.00,100.00,100.00,100.00\n' +
  '2024-03-01T09:02:00Z,100.00,100.70,99.30,100.00\n');
writeFileSync(join(outDir, 'bars-orders.csv'), 'time,type\n2024-03-01T09:00:00Z,buy\n2024-03-01T09:00:00Z,sell\n');
writeFileSync(join(outDir, 'bars.toml'), [
  'UseFibonacci = false', 'UseTrailing = false', 'UseStealth = true', 'UseSafe = false',
  'StepPoints = 1000', 'TrailAfterSteps = 1', 'MaxLossPoints = 1000', 'TakeProfitPoints = 60',
  'StopLossPoints = 30', 'StallExitHours = 10', 'LossExitHours = 10', 'LossExitPoints = 20',
  'PointSize = 0.01', 'StopGapPoints = 10', ''].join('\n'));
replay(['bars.csv', '-s', 'bars.toml', '-o', 'bars-orders.csv', '--spread', '2', '--path', 'all',
  '--summary-only', '--report', 'paths.html']);

// The same bars written in local time two hours east of UTC: the page
// offers the file's zone.
writeFileSync(join(outDir, 'local-bars.csv'), 'time,open,high,low,close\n' +
  '2024-03-01 11:00:00,100.00,100.00,100.00,100.00\n' +
  '2024-03-01 11:01:00,100.00,100.00,100.00,100.00\n');
replay(['local-bars.csv', '-s', 'bars.toml', '-o', 'bars-orders.csv', '--spread', '2',
  '--utc-offset', '+02:00', '--summary-only', '--report', 'local.html']);

// Six days of hourly ticks from a Friday, none on the weekend, for a
// walk-forward of one-day windows: three folds are skipped.
{
  const lines = ['time,bid,ask'];
  for (let hour = 0; hour < 144; hour += 1) {
    if (hour >= 24 && hour < 72) {
      continue;
    }
    const bid = (100 + 0.3 * Math.sin(hour / 5)).toFixed(2);
    const ask = (Number(bid) + 0.02).toFixed(2);
    lines.push(`${1709251200 + hour * 3600},${bid},${ask}`);
  }
  writeFileSync(join(outDir, 'hours.csv'), `${lines.join('\n')}\n`);
  const orders = ['time,type'];
  for (let hour = 1; hour < 144; hour += 6) {
    orders.push(`${1709251200 + hour * 3600},${hour % 12 === 1 ? 'buy' : 'sell'}`);
  }
  writeFileSync(join(outDir, 'hours-orders.csv'), `${orders.join('\n')}\n`);
}
const walkText = replay(['hours.csv', '-s', 'bars.toml', '-o', 'hours-orders.csv', '--UseStealth', '0',
  '--sweep', 'StepPoints=10,20,40', '--walk-forward', '1d:1d', '--point-value', '2', '--currency', 'USD',
  '--report', 'walk.html', '--csv', 'walk.csv']);

// Money: the sample's replay in EUR, and a sweep of it.
const moneyText = replay([sample('ticks.csv'), '-s', sample('step.toml'), '-o', sample('orders.csv'),
  '--point-value', '10', '--currency', 'EUR', '--report', 'money.html']);
const moneySweepText = replay([sample('ticks.csv'), '-s', sample('step.toml'), '-o', sample('orders.csv'),
  '--sweep', 'StepPoints=30:90:10', '--point-value', '10', '--currency', 'EUR', '--report', 'money-sweep.html']);

// The equity marked to market: the sample's report with its --equity, and
// the same page with the curve taken out, to see what it draws.
replay([sample('ticks.csv'), '-s', sample('step.toml'), '-o', sample('orders.csv'),
  '--summary-only', '--report', 'marked.html', '--equity', 'marked.csv']);
{
  const page = readFileSync(join(outDir, 'marked.html'), 'utf8');
  const from = page.indexOf('"marked":[[');
  assert.ok(from > 0);
  const to = page.indexOf(']]', from) + 2;
  const unmarked = `${page.slice(0, from)}"marked":[]${page.slice(to)}`;
  writeFileSync(join(outDir, 'unmarked.html'), unmarked);
}

// An order after the last price: nothing opens, nothing to picture.
writeFileSync(join(outDir, 'late-orders.csv'), 'time,type\n2030-01-01T00:00:00Z,buy\n');
replay([sample('ticks.csv'), '-s', sample('stealth.toml'), '-o', 'late-orders.csv', '--summary-only',
  '--report', 'none-opened.html']);

// A price file whose name would run script if it reached the page as
// markup or ended the data's script element: the directories spell it.
const crafted = 'x</script><script>window.__ran=1</script><!--\u2028<img src=y onerror="window.__ran=2">\u2029\'&amp;/ticks.csv';
mkdirSync(join(outDir, crafted, '..'), { recursive: true });
copyFileSync(sample('ticks.csv'), join(outDir, crafted));
replay([crafted, '-s', sample('stealth.toml'), '-o', sample('orders.csv'), '--summary-only',
  '--report', 'crafted.html']);

if (foldsWriter) {
  execFileSync(foldsWriter, [join(outDir, 'folds.html')]);
}

// ---- the browser -----------------------------------------------------------

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: chromiumPath,
    // The machine has no network: no background requests, and none of
    // the services that would try.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
});

// Opens a report from disk, and notes every console error, script error
// and request other than the page itself.
async function open(name) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const url = `file://${join(outDir, name)}`;
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('request', (request) => {
    if (request.url() !== url) {
      problems.push(`request: ${request.url()}`);
    }
  });
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  await page.goto(url);
  await page.waitForLoadState('load');
  return { page, problems };
}

// How much of a chart's plot is drawn in each colour: the pixels of its
// wide canvases (not the price axis, whose labels are coloured too) by hue,
// saturated ones only (not the white, the grey grid or the text), and a
// fingerprint of them. Blue is the bid band and the equity line, orange the
// ask band, red the stop loss, green the take profit.
async function colour(page, selector) {
  return page.$eval(selector, (box) => {
    const counts = { blue: 0, orange: 0, red: 0, green: 0, print: 0 };
    for (const canvas of box.querySelectorAll('canvas')) {
      if (canvas.width === 0 || canvas.getBoundingClientRect().width < box.clientWidth / 2) {
        continue;
      }
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < pixels.length; i += 4) {
        const [r, g, b, a] = [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
        const high = Math.max(r, g, b);
        const low = Math.min(r, g, b);
        if (a < 128 || high - low < 40) {
          continue;
        }
        const d = high - low;
        let hue = high === r ? ((g - b) / d) % 6 : high === g ? (b - r) / d + 2 : (r - g) / d + 4;
        hue = (hue * 60 + 360) % 360;
        const name = hue < 12 || hue >= 330 ? 'red' : hue < 50 ? 'orange' : hue < 170 ? 'green' : hue < 250 ? 'blue' : null;
        if (name) {
          counts[name] += 1;
          counts.print = (counts.print * 31 + i) % 1000000007;
        }
      }
    }
    return counts;
  });
}

async function drawn(page, selector) {
  await page.waitForFunction((s) => document.querySelectorAll(`${s} canvas`).length > 0, selector, { timeout: 10000 });
  // The chart paints at its next animation frame.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return colour(page, selector);
}

test('the sample\'s report loads with no console error and no request', async () => {
  const { page, problems } = await open('sample.html');
  await drawn(page, '#order-chart');
  await page.screenshot({ path: join(outDir, 'sample.png'), fullPage: true });
  assert.deepEqual(problems, []);
  assert.equal(await page.$eval('#prices', (e) => e.textContent), sample('ticks.csv'));
  assert.equal(await page.$$eval('#orders tbody tr', (rows) => rows.length), 8);
  await page.close();
});

test('the equity chart and the first order\'s chart are drawn', async () => {
  const { page, problems } = await open('sample.html');
  const equity = await drawn(page, '#equity-chart');
  const order = await drawn(page, '#order-chart');
  assert.ok(equity.blue > 1000, `equity chart: ${JSON.stringify(equity)}`);
  // The bid and ask bands, and the stop loss that StealthMode set.
  assert.ok(order.blue > 2000 && order.orange > 2000 && order.red > 500, `order chart: ${JSON.stringify(order)}`);
  assert.equal(await page.$eval('#order-chart', (e) => e.dataset.order), '1');
  assert.match(await page.$eval('#order-title', (e) => e.textContent), /^Order 1: buy at 1\.085290/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('choosing the third order in the list draws that order', async () => {
  const { page, problems } = await open('sample.html');
  const first = await drawn(page, '#order-chart');
  await page.click('#orders tbody tr:nth-child(3)');
  await page.waitForFunction(() => document.querySelector('#order-chart').dataset.order === '3');
  const third = await drawn(page, '#order-chart');
  assert.match(await page.$eval('#order-title', (e) => e.textContent), /^Order 3: buy at 1\.084870/);
  assert.ok(third.blue > 2000 && third.orange > 2000, `order chart: ${JSON.stringify(third)}`);
  assert.notEqual(third.print, first.print, 'the chart did not change');
  assert.equal(await page.$eval('#orders tr.chosen', (e) => e.dataset.order), '3');
  await page.screenshot({ path: join(outDir, 'sample-order-3.png'), fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('zoom changes the visible range, by key and by wheel', async () => {
  const { page, problems } = await open('sample.html');
  await drawn(page, '#order-chart');
  const range = () => page.$eval('#order-range', (e) => e.textContent);
  const before = await range();
  assert.match(before, /^showing 2024-03-07 08:00/);
  await page.focus('#order-chart');
  await page.keyboard.press('+');
  await page.waitForFunction((b) => document.querySelector('#order-range').textContent !== b, before);
  const zoomed = await range();
  // In: later start, earlier end.
  const [from0, to0] = before.slice(8).split(' \u2013 ');
  const [from1, to1] = zoomed.slice(8).split(' \u2013 ');
  assert.ok(from1 > from0 && to1 < to0, `${before} -> ${zoomed}`);
  await page.keyboard.press('Home');
  await page.waitForFunction((b) => document.querySelector('#order-range').textContent === b, before);
  const box = await page.$eval('#order-chart', (e) => {
    e.scrollIntoView({ block: 'center' });
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  });
  await page.mouse.move(box.x + box.w / 2, box.y + box.h / 2);
  // The wheel zooms about the pointer, the room at the ends first.
  for (let turn = 0; turn < 10 && (await range()) === before; turn += 1) {
    await page.mouse.wheel(0, -300);
    await page.waitForTimeout(100);
  }
  assert.notEqual(await range(), before);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the list sorts by a column and filters by side and reason', async () => {
  const { page, problems } = await open('sample.html');
  const column = (n) => page.$$eval(`#orders tbody tr td:nth-child(${n})`, (cells) => cells.map((c) => c.textContent));
  await page.click('#orders th[data-key="profit"]');
  const profits = (await column(8)).map(Number);
  assert.deepEqual(profits, [...profits].sort((a, b) => a - b));
  await page.click('#orders th[data-key="profit"]');
  const down = (await column(8)).map(Number);
  assert.deepEqual(down, [...profits].reverse());
  await page.selectOption('#filter-side', 'sell');
  assert.deepEqual([...new Set(await column(2))], ['sell']);
  await page.selectOption('#filter-reason', 'stop loss');
  const reasons = await column(7);
  assert.ok(reasons.length > 0 && reasons.every((r) => r === 'stop loss'), reasons.join());
  assert.match(await page.$eval('#orders-count', (e) => e.textContent), new RegExp(`^${reasons.length} of 8 orders`));
  assert.deepEqual(problems, []);
  await page.close();
});

test('times move to the chosen zone', async () => {
  const { page, problems } = await open('sample.html');
  const opened = () => page.$eval('#orders tbody tr:first-child td:nth-child(3)', (e) => e.textContent);
  assert.equal(await opened(), '2024-03-07 08:00:00.164');
  await page.selectOption('#zone', 'Asia/Tokyo');
  assert.equal(await opened(), '2024-03-07 17:00:00.164');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the file\'s own zone is offered and shows the times as the file wrote them', async () => {
  const { page, problems } = await open('local.html');
  const label = await page.$eval('#zone option[value="+02:00"]', (e) => e.textContent);
  assert.equal(label, '+02:00 (the file\'s)');
  const opened = () => page.$eval('#orders tbody tr:first-child td:nth-child(3)', (e) => e.textContent);
  assert.equal(await opened(), '2024-03-01 09:00:00');
  await page.selectOption('#zone', '+02:00');
  assert.equal(await opened(), '2024-03-01 11:00:00');
  assert.deepEqual(problems, []);
  await page.close();
});

// The report's figures are the tool's: each is read off the page and
// compared with the walk-forward's CSV.
test('a walk-forward report shows what a trader reads it for, within the page', async () => {
  const { page, problems } = await open('walk.html');
  const csv = readFileSync(join(outDir, 'walk.csv'), 'utf8').trim().split('\n').map((l) => l.split(','));
  const column = (name) => csv[0].indexOf(name);
  const kinds = csv.slice(1).map((r) => r[0]);
  assert.equal(await page.$eval('h1', (e) => e.textContent), 'tarnvex-replay walk-forward');
  assert.match(await page.title(), /^tarnvex-replay walk-forward: hours\.csv$/);
  assert.match(await page.$eval('#asked', (e) => e.textContent),
    /^Training 1d, test 1d, step 1d: 5 folds, 3 skipped \(windows without prices\)\. 3 combinations, chosen on each training window by total points\.$/);
  // The folds: the three of the weekend skipped and listed, the others
  // with their choice and results as the CSV has them.
  const rows = await page.$$eval('#folds tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  assert.deepEqual(kinds.slice(0, 5), ['skipped', 'skipped', 'skipped', 'fold', 'fold']);
  assert.deepEqual(rows.slice(0, 3).map((r) => r[3]), ['skipped: no prices in the test window',
    'skipped: no prices in either window', 'skipped: no prices in the training window']);
  for (const k of [3, 4]) {
    const line = csv[1 + k];
    assert.equal(rows[k][3], line[column('StepPoints')]);
    const total = Number(line[column('out_of_sample_total')]);
    const sign = Math.round(total * 10) / 10 >= 0 ? '+' : '';
    assert.equal(rows[k][6], `${sign}${(Math.round(total * 10) / 10).toFixed(1)} (${line[column('out_of_sample_orders')]})`);
    assert.equal(rows[k][8], `${line[column('out_of_sample_rank')]} of 3`);
  }
  assert.match(await page.$eval('#skipped', (e) => e.textContent), /folds 1, 2, 3\./);
  // The stitched figures, money beside the points, and per day.
  const stitched = Object.fromEntries(await page.$$eval('#stitched tr', (trs) => trs.map((tr) => [tr.children[0].textContent, tr.children[1].textContent])));
  const totalLine = csv[kinds.indexOf('total') + 1];
  assert.equal(stitched.orders, totalLine[column('out_of_sample_orders')]);
  const money = walkText.match(/in money: total (\S+ USD), max drawdown (\S+ USD)/);
  assert.ok(money, walkText);
  assert.match(stitched['total points'], new RegExp(`\\(${money[1].replace('+', '\\+')}\\)$`));
  assert.match(stitched['max drawdown'], new RegExp(`\\(${money[2]}\\)$`));
  const perDay = walkText.match(/^Per day: .*$/m)[0];
  assert.equal((await page.$eval('#per-day', (e) => e.textContent)).split(', over')[0], perDay);
  assert.equal(await page.$eval('#changes', (e) => e.textContent), walkText.match(/^The choice changed .*$/m)[0]);
  // The stitched equity and drawdown, and the folds per day, are drawn.
  const equity = await drawn(page, '#equity-chart');
  assert.ok(equity.blue > 500, `equity chart: ${JSON.stringify(equity)}`);
  const days = await drawn(page, '#per-day-chart');
  assert.ok(days.green + days.red > 500, `per-day chart: ${JSON.stringify(days)}`);
  // No ranking and no heatmap: a walk-forward has no one ranking.
  assert.equal(await page.$('#ranking'), null);
  assert.equal(await page.$('#heatmap'), null);
  await page.screenshot({ path: join(outDir, 'walk.png'), fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('every report fits a page 1365 pixels wide, the walk-forward\'s tables whole', async () => {
  for (const name of ['sample.html', 'paths.html', 'sweep.html', 'walk.html', 'money.html', 'folds.html']) {
    if (name === 'folds.html' && !foldsWriter) {
      continue;
    }
    const page = await browser.newPage({ viewport: { width: 1365, height: 900 } });
    await page.goto(`file://${join(outDir, name)}`);
    await page.waitForLoadState('load');
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 1365, `${name}: ${width} pixels wide`);
    if (name === 'walk.html' || name === 'folds.html') {
      const tables = await page.$$eval('table', (all) => all.map((t) => [t.id, t.getBoundingClientRect().right]));
      for (const [id, right] of tables) {
        assert.ok(right <= 1365, `${name}: table ${id} ends at ${right}`);
      }
    }
    await page.close();
  }
});

test('money is shown wherever the text summary shows it', async () => {
  const { page, problems } = await open('money.html');
  const summary = Object.fromEntries(await page.$$eval('#summary tbody tr', (trs) => trs.map((tr) => [tr.children[0].textContent, tr.children[1].textContent])));
  const total = moneyText.match(/total money +(\S+) EUR, on average (\S+) EUR/);
  assert.equal(summary['total points'], `-453.0 (${total[1]} EUR)`);
  assert.equal(summary['average points'], `-56.6 (${total[2]} EUR)`);
  for (const [label, line] of [['average win', 'average win'], ['average loss', 'average loss'], ['largest win', 'largest win']]) {
    const text = moneyText.match(new RegExp(`${line} +(\\S+ \\(\\S+ EUR\\))`))[1];
    assert.equal(summary[label], text);
  }
  assert.match(summary['max drawdown'], new RegExp(`^${moneyText.match(/max drawdown +(\S+ \(\S+ EUR\))/)[1].replace(/[()]/g, '\\$&')}$`));
  // Each order's profit in money, as the text's result lines.
  const results = [...moneyText.matchAll(/result: \S+ points \((\S+) EUR\)/g)].map((m) => m[1]);
  const column = await page.$$eval('#orders thead th', (ths) => ths.findIndex((th) => th.textContent === 'profit (EUR)'));
  assert.ok(column >= 0);
  const shown = await page.$$eval(`#orders tbody tr td:nth-child(${column + 1})`, (tds) => tds.map((td) => td.textContent));
  assert.deepEqual(shown, results);
  assert.match(await page.$eval('#order-title', (e) => e.textContent), new RegExp(`points \\(${results[0].replace('+', '\\+')} EUR\\)$`));
  // The sweep's ranking: the drawdown in money as its text table has it.
  const sweep = await open('money-sweep.html');
  const heads = await sweep.page.$$eval('#ranking thead th', (ths) => ths.map((th) => th.textContent));
  const drawdown = heads.indexOf('max drawdown EUR');
  assert.ok(heads.includes('total EUR') && drawdown >= 0, heads.join('|'));
  const pageDrawdowns = await sweep.page.$$eval(`#ranking tbody tr td:nth-child(${drawdown + 1})`, (tds) => tds.map((td) => td.textContent));
  const textDrawdowns = moneySweepText.trim().split('\n').slice(2).map((line) => line.trim().split(/ +/)[8]);
  assert.deepEqual(pageDrawdowns, textDrawdowns);
  assert.deepEqual(sweep.problems, []);
  await sweep.page.close();
  assert.deepEqual(problems, []);
  await page.close();
});

test('a sweep report shows its heatmap', async () => {
  const { page, problems } = await open('sweep.html');
  assert.equal(await page.$eval('#heatmap-x', (e) => e.selectedOptions[0].textContent), 'UseTrailing');
  assert.equal(await page.$eval('#heatmap-y', (e) => e.selectedOptions[0].textContent), 'StepPoints');
  assert.match(await page.$eval('#heatmap-others', (e) => e.textContent), /StopGapPoints = (20|40)/);
  const map = await page.$eval('#heatmap', (canvas) => {
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
    return { colours: colours.size, ...canvas.dataset };
  });
  assert.equal(map.columns, '2');
  assert.equal(map.rows, '7');
  assert.ok(map.colours > 5, `${map.colours} colours`);
  // Hovering a cell shows its figures.
  const box = await page.$eval('#heatmap', (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y }; });
  await page.mouse.move(box.x + Number(map.left) + Number(map.cellWidth) / 2,
    box.y + Number(map.top) + Number(map.cellHeight) / 2);
  await page.waitForSelector('#heatmap-tip:not([hidden])');
  const tip = await page.$eval('#heatmap-tip', (e) => e.textContent);
  assert.match(tip, /^rank \d+/);
  assert.match(tip, /StepPoints = 90, UseTrailing = 0/);
  assert.match(tip, /total points/);
  assert.equal(await page.$$eval('#ranking tbody tr', (rows) => rows.length), 28);
  await page.screenshot({ path: join(outDir, 'sweep.png'), fullPage: true });
  await page.mouse.move(1, 1);
  await page.waitForSelector('#heatmap-tip[hidden]', { state: 'attached' });
  assert.deepEqual(problems, []);
  await page.close();
});

test('with every path, each order\'s result under each path and the sign changes', async () => {
  const { page, problems } = await open('paths.html');
  const rows = await page.$$eval('#paths tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  assert.deepEqual(rows.map((r) => r[0]), ['#1 buy', '#2 sell', 'total']);
  assert.deepEqual(rows[0].slice(1, 6), ['+60.0', '-30.0', '-30.0', '+60.0', '-2.0']);
  assert.equal(rows[0][7], 'SIGN CHANGES');
  assert.deepEqual(rows[1].slice(1, 6), ['-30.0', '+60.0', '-30.0', '+60.0', '-2.0']);
  assert.equal(await page.$eval('#paths-label', (e) => e.textContent), 'paths: ohlc, olhc, pessimistic, optimistic, close');
  // Each path's summary side by side, its totals those of the table above.
  assert.deepEqual(await page.$$eval('#summary thead th', (ths) => ths.map((th) => th.textContent)),
    ['path', 'ohlc', 'olhc', 'pessimistic', 'optimistic', 'close']);
  const totals = await page.$$eval('#summary tbody tr', (trs) => [...trs.find((tr) => tr.children[0].textContent === 'total points').children].slice(1).map((td) => td.textContent));
  assert.deepEqual(totals, rows[2].slice(1, 6));
  await drawn(page, '#equity-chart');
  await page.screenshot({ path: join(outDir, 'paths.png'), fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('a crafted price file name runs no script and shows as written', async () => {
  const { page, problems } = await open('crafted.html');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  // A script that got in would also have been refused by the page's policy,
  // which says so on the console.
  assert.deepEqual(problems, []);
  assert.equal(await page.$$eval('img', (images) => images.length), 0);
  assert.equal(await page.title(), `tarnvex-replay: ${crafted}`);
  assert.equal(await page.$eval('#prices', (e) => e.textContent), crafted);
  await drawn(page, '#order-chart');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a walk-forward drawn up by hand shows each fold as it was made', { skip: !foldsWriter }, async () => {
  const { page, problems } = await open('folds.html');
  const rows = await page.$$eval('#folds tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  assert.equal(rows.length, 3);
  // 120 points over 7 training days, -35.5 over 7 test days.
  assert.deepEqual(rows[0], ['1', '2024-03-01 to 2024-03-07', '2024-03-08 to 2024-03-14', '40',
    '+120.0 (5)', '+17.1', '-35.5 (3)', '-5.1', '2 of 2', '']);
  assert.deepEqual(rows[1], ['2', '2024-03-08 to 2024-03-14', '2024-03-15 to 2024-03-21', 'skipped: no prices in the test window']);
  assert.deepEqual(rows[2], ['3', '2024-03-15 to 2024-03-21', '2024-03-22 to 2024-03-28', '60',
    '+80.0 (4)', '+11.4', '+10.0 (3)', '+1.4', '1 of 2', 'changed']);
  const stitched = Object.fromEntries(await page.$$eval('#stitched tr', (trs) => trs.map((tr) => [tr.children[0].textContent, tr.children[1].textContent])));
  assert.equal(stitched['total points'], '-25.5 (-51.00 USD)');
  assert.equal(stitched['max drawdown'], '40.5 (81.00 USD)');
  assert.equal(stitched['profit factor'], 'infinite');
  assert.equal(await page.$eval('#changes', (e) => e.textContent), 'The choice changed 1 time in 2 folds.');
  assert.equal(await page.$eval('#per-day', (e) => e.textContent),
    'Per day: -1.8 out of sample against +14.3 in sample (-0.13 of it), over 14 test days and 14 training days.');
  assert.match(await page.$eval('#skipped', (e) => e.textContent), /fold 2\./);
  const { page: plain } = await open('sweep.html');
  assert.equal(await plain.$('#folds'), null);
  await plain.close();
  assert.deepEqual(problems, []);
  await page.close();
});

// Where the page drew an order in the scatter, from the canvas's scale and
// the order's own figures in the page's data.
async function scatterPlace(page, n) {
  return page.evaluate((k) => {
    const canvas = document.querySelector('#scatter');
    const d = canvas.dataset;
    const data = JSON.parse(document.getElementById('report-data').textContent);
    const o = data.runs[0].orders[k - 1];
    const scale = d.unit === 'money' ? data.money.pointValue : 1;
    const x = Number(d.left) + ((o.mae * scale - Number(d.xFrom)) / (Number(d.xTo) - Number(d.xFrom))) * Number(d.plotWidth);
    const y = Number(d.top) + ((Number(d.yTo) - o.profit * scale) / (Number(d.yTo) - Number(d.yFrom))) * Number(d.plotHeight);
    const r = canvas.getBoundingClientRect();
    const ratio = canvas.width / r.width;
    // Read on a copy made for reading, so the browser does not warn of
    // repeated readbacks of the page's canvas.
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(canvas, 0, 0);
    const [red, green] = ctx.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data;
    return { x: r.x + canvas.clientLeft + x, y: r.y + canvas.clientTop + y, colour: green > red + 40 ? 'green' : red > green + 40 ? 'red' : 'other', profit: o.profit };
  }, n);
}

test('the scatter of MAE against profit: one point per order, drawn where its figures say, hover and click', async () => {
  const { page, problems } = await open('money.html');
  const opened = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).runs[0].orders.filter((o) => o.opened).length);
  assert.equal(opened, 8);
  assert.equal(await page.$eval('#scatter', (c) => c.dataset.points), String(opened));
  assert.equal(await page.$eval('#scatter-unit', (e) => e.value), 'money');
  await page.$eval('#scatter-box', (e) => e.scrollIntoView({ block: 'center' }));
  // The text's lines of each order: its result and its excursions.
  const results = [...moneyText.matchAll(/result: (\S+ points \(\S+ EUR\))/g)].map((m) => m[1]);
  const excursions = [...moneyText.matchAll(/adverse (\S+) \((\S+ EUR)\) at (\S+ \S+), favourable (\S+) \((\S+ EUR)\) at (\S+ \S+)/g)];
  assert.equal(results.length, opened);
  assert.equal(excursions.length, opened);
  for (const unit of ['money', 'points']) {
    await page.selectOption('#scatter-unit', unit);
    assert.equal(await page.$eval('#scatter', (c) => c.dataset.unit), unit);
    for (let n = 1; n <= opened; n += 1) {
      const place = await scatterPlace(page, n);
      // Winners green, losers red: the sample has both.
      assert.equal(place.colour, place.profit > 0 ? 'green' : 'red', `order ${n} drawn ${place.colour}`);
      await page.mouse.move(place.x, place.y);
      await page.waitForFunction((k) => {
        const tip = document.querySelector('#scatter-tip');
        return !tip.hidden && tip.dataset.order === String(k);
      }, n);
      const tip = await page.$eval('#scatter-tip', (e) => e.textContent);
      const [, mae, maeMoney, maeTime, mfe, mfeMoney, mfeTime] = excursions[n - 1];
      assert.ok(tip.startsWith(`Order ${n}`), tip);
      assert.ok(tip.includes(`MAE${mae} points (${maeMoney}) at ${maeTime}`), `${tip} / ${excursions[n - 1][0]}`);
      assert.ok(tip.includes(`MFE${mfe} points (${mfeMoney}) at ${mfeTime}`), tip);
      assert.ok(tip.includes(`profit${results[n - 1]}`), tip);
    }
  }
  // The axes say their unit; the title and the note say what it is for.
  assert.match(await page.$eval('#scatter-says', (e) => e.textContent), /where a stop belongs/);
  // A click chooses the order in the list and draws its chart, the page
  // staying where it is.
  const place = await scatterPlace(page, 5);
  const scrolled = await page.evaluate(() => window.scrollY);
  await page.mouse.click(place.x, place.y);
  await page.waitForFunction(() => document.querySelector('#order-chart').dataset.order === '5');
  assert.equal(await page.$eval('#orders tr.chosen', (e) => e.dataset.order), '5');
  assert.equal(await page.evaluate(() => window.scrollY), scrolled);
  await page.mouse.move(1, 1);
  await page.waitForSelector('#scatter-tip[hidden]', { state: 'attached' });
  // The keys: from the worst MAE on, Enter chooses.
  const byMae = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).runs[0].orders
    .filter((o) => o.opened).sort((a, b) => a.mae - b.mae || a.n - b.n).map((o) => o.n));
  await page.focus('canvas.scatter-over');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#scatter-tip', (e) => (e.hidden ? '' : e.dataset.order)), String(byMae[0]));
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#scatter-tip', (e) => e.dataset.order), String(byMae[1]));
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => document.querySelector('#order-chart').dataset.order === String(n), byMae[1]);
  assert.equal(await page.$eval('#orders tr.chosen', (e) => e.dataset.order), String(byMae[1]));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the scatter of a run that opened no order is a note, not an empty chart', async () => {
  const { page, problems } = await open('none-opened.html');
  assert.equal(await page.$('#scatter'), null);
  assert.match(await page.$eval('#scatter-none', (e) => e.textContent), /^No order opened/);
  // Without money there is no choice of unit.
  assert.equal(await page.$('#scatter-unit'), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the equity marked to market is drawn under the closed orders\' curve, its samples those of --equity', async () => {
  const { page, problems } = await open('marked.html');
  const marked = await page.evaluate(() => JSON.parse(document.getElementById('report-data').textContent).runs[0].marked);
  const rows = readFileSync(join(outDir, 'marked.csv'), 'utf8').trim().split('\n').slice(1)
    .map((line) => line.split(',')).filter((f) => f[6] !== '');
  assert.ok(rows.length > 100, `${rows.length} samples`);
  assert.equal(marked.length, rows.length);
  rows.forEach((f, k) => {
    assert.deepEqual(marked[k], [Date.parse(f[1]) / 1000, Number(f[7]), Number(f[8])], `sample ${k}: ${f}`);
  });
  // The thin line and the dotted low add blue to the chart.
  const withCurve = await drawn(page, '#equity-chart');
  const other = await open('unmarked.html');
  const without = await drawn(other.page, '#equity-chart');
  assert.ok(withCurve.blue > without.blue + 500, `${JSON.stringify(withCurve)} against ${JSON.stringify(without)}`);
  assert.deepEqual(other.problems, []);
  await other.page.close();
  // The legend names it at the crosshair, with the minute's low, in points.
  const box = await page.$eval('#equity-chart', (e) => {
    e.scrollIntoView({ block: 'center' });
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  let legend = '';
  for (let x = box.x + 80; x < box.x + box.width - 80 && !/marked to market/.test(legend); x += 15) {
    await page.mouse.move(x, box.y + box.height / 3);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    legend = await page.$eval('#equity-legend', (e) => e.textContent);
  }
  assert.match(legend, /marked to market [-+]?\d+\.\d \(minute's low [-+]?\d+\.\d\)/);
  assert.match(await page.$eval('#equity-chart', (e) => e.parentElement.textContent), /marked to market/);
  assert.deepEqual(problems, []);
  await page.close();
});
