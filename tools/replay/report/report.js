// The page of tarnvex-replay's report: reads the JSON that the tool put into
// the page and builds the tables and charts from it. Everything that came
// from the tool's inputs (file names, setting names, reasons) goes into the
// page as text nodes, never as markup.
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('report-data').textContent);
  const LC = window.LightweightCharts;
  const root = document.getElementById('report');
  const Epsilon = 1e-8;

  // ---- building blocks -------------------------------------------------

  // An element with attributes, listeners (onclick...) and children; strings
  // become text nodes.
  function h(tag, props, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (value === undefined || value === null || value === false) {
        continue;
      }
      if (key === 'class') {
        node.className = value;
      } else if (key === 'text') {
        node.textContent = value;
      } else if (key.startsWith('on')) {
        node.addEventListener(key.slice(2), value);
      } else {
        node.setAttribute(key, value === true ? '' : String(value));
      }
    }
    for (const child of children.flat()) {
      if (child !== null && child !== undefined && child !== false) {
        node.append(child instanceof Node ? child : String(child));
      }
    }
    return node;
  }

  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
  const two = (n) => String(n).padStart(2, '0');

  // ---- times in the chosen zone ----------------------------------------

  const zones = ['UTC'];
  const localZone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  // The zone the file's times were written in, when it was not UTC.
  let fileZone = data.fileZone || '';
  try {
    new Intl.DateTimeFormat('en', { timeZone: fileZone || 'UTC' });
  } catch (e) {
    fileZone = '';
  }
  for (const z of [fileZone, localZone, 'Europe/London', 'America/New_York', 'Asia/Tokyo']) {
    if (z && !zones.includes(z)) {
      zones.push(z);
    }
  }
  let zone = 'UTC';
  const formatters = new Map();
  // Whole milliseconds, as the tool prints times.
  function zoneParts(seconds) {
    const ms = Math.round(seconds * 1000);
    let format = formatters.get(zone);
    if (!format) {
      format = new Intl.DateTimeFormat('en-GB', {
        timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit',
        hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23',
      });
      formatters.set(zone, format);
    }
    const parts = { ms: ((ms % 1000) + 1000) % 1000 };
    for (const part of format.formatToParts(new Date(ms))) {
      parts[part.type] = part.value;
    }
    return parts;
  }
  function formatTime(seconds) {
    if (!isNumber(seconds)) {
      return '';
    }
    const p = zoneParts(seconds);
    const text = `${p.year}-${p.month}-${p.day} ${p.hour}:${p.minute}:${p.second}`;
    return p.ms ? `${text}.${String(p.ms).padStart(3, '0')}` : text;
  }
  function tickLabel(seconds, type) {
    const p = zoneParts(seconds);
    switch (type) {
      case LC.TickMarkType.Year:
        return p.year;
      case LC.TickMarkType.Month:
        return `${p.year}-${p.month}`;
      case LC.TickMarkType.DayOfMonth:
        return `${p.month}-${p.day}`;
      case LC.TickMarkType.Time:
        return `${p.hour}:${p.minute}`;
      default:
        return `${p.hour}:${p.minute}:${p.second}`;
    }
  }

  // ---- numbers ----------------------------------------------------------

  const decimals = data.priceDecimals;
  // A number to d decimals as the tool's text writes it (printf): from the
  // value's own digits, an exact half to the even neighbour. toFixed takes
  // the larger one, so 0.125 would show as 0.13 here and 0.12 in the text.
  // A half at d decimals is exactly k / 2^(d+1) with k odd.
  function fixed(v, d) {
    const k = v * 2 ** (d + 1);
    if (Number.isInteger(k) && k % 2 !== 0 && Math.abs(v) < 1e15) {
      let n = (Math.abs(k) * 5 ** d - 1) / 2;
      if (n % 2 !== 0) {
        n += 1;
      }
      const text = (n / 10 ** d).toFixed(d);
      return v < 0 ? `-${text}` : text;
    }
    return v.toFixed(d);
  }
  const price = (v) => (isNumber(v) ? fixed(v, decimals) : '');
  // A level within Epsilon of 0 is no level.
  const hasLevel = (v) => isNumber(v) && Math.abs(v) >= Epsilon;
  const level = (v) => (hasLevel(v) ? price(v) : 'none');
  // Points to a tenth with their sign, rounded half away from zero as the
  // text is; a loss that rounds away shows as +0.0.
  function points(v) {
    if (!isNumber(v)) {
      return 'none';
    }
    let shown = (Math.sign(v) * Math.round(Math.abs(v) * 10)) / 10;
    if (shown === 0) {
      shown = 0;
    }
    return (shown >= 0 ? '+' : '') + fixed(shown, 1);
  }
  // Money comes written by the tool, to the cent as its text writes it; the
  // page adds the currency.
  const money = data.money || null;
  const currency = money && money.currency ? money.currency : '';
  const withCurrency = (text) => (currency ? `${text} ${currency}` : text);
  const moneyLabel = (what) => `${what} ${currency || 'money'}`;
  function duration(seconds) {
    if (!isNumber(seconds)) {
      return 'none';
    }
    if (seconds < 60) {
      return `${fixed(seconds, 1)}s`;
    }
    const whole = Math.round(seconds);
    const days = Math.floor(whole / 86400);
    const hours = Math.floor((whole % 86400) / 3600);
    const minutes = Math.floor((whole % 3600) / 60);
    if (days > 0) {
      return `${days}d ${two(hours)}h ${two(minutes)}m`;
    }
    if (hours > 0) {
      return `${hours}h ${two(minutes)}m ${two(whole % 60)}s`;
    }
    return `${minutes}m ${two(whole % 60)}s`;
  }
  // A summary figure as its format says: "percent" is a fraction (0.5 is 50%).
  // An infinite ratio (a profit factor without a loss) comes as "inf".
  function figureText(format, value) {
    const v = value === 'inf' ? Infinity : value === '-inf' ? -Infinity : value;
    if (v === Infinity || v === -Infinity) {
      return format === 'ratio' ? (v > 0 ? 'infinite' : '-infinite') : 'none';
    }
    if (!isNumber(v)) {
      return 'none';
    }
    switch (format) {
      case 'count':
        return String(v);
      case 'points':
        return points(v);
      case 'duration':
        return duration(v);
      case 'percent':
        return `${fixed(v * 100, 1)}%`;
      case 'ratio':
        return fixed(v, 2);
      case 'size':
        return fixed(v, 1);
      default:
        return String(v);
    }
  }
  const signClass = (v) => (!isNumber(v) ? '' : v >= Epsilon ? 'win' : v <= -Epsilon ? 'loss' : '');
  const figureClass = (format, v) => (format === 'points' ? signClass(v) : '');
  // A figure in points also in money, as the text summary shows it beside
  // the points: " (-4530.00 EUR)".
  const inMoney = (summary, key) => (summary.money && summary.money[key]
    ? h('span', { class: 'money' }, ` (${withCurrency(summary.money[key])})`) : null);

  // ---- tables -------------------------------------------------------------

  // columns: {label, num, text(item), value(item) for sorting, cls(item)}
  function table(columns, items, options = {}) {
    const head = h('tr', null, columns.map((c) => h('th', { class: c.num ? 'num' : '' }, c.label)));
    const body = h('tbody');
    for (const item of items) {
      body.append(h('tr', options.rowProps ? options.rowProps(item) : null,
        columns.map((c) => h('td', { class: [c.num ? 'num' : '', c.cls ? c.cls(item) : ''].join(' ').trim() },
          c.text(item)))));
    }
    return h('table', { id: options.id }, h('thead', null, head), body);
  }

  function settingsTable(settings, skip) {
    const rows = settings.filter((s) => !skip || !skip.has(s.name));
    return table([
      { label: 'setting', text: (s) => s.name },
      { label: 'value', num: true, text: (s) => (s.flag ? (s.value !== 0 ? 'on' : 'off') : String(s.value)) },
    ], rows, { id: 'settings' });
  }

  // ---- charts -------------------------------------------------------------

  const charts = [];
  const refreshers = [];
  const pathColors = ['#0969da', '#bf3989', '#1a7f37', '#bf8700', '#8250df', '#57606a'];
  const exportColors = { StealthMode: '#8250df', SafeMode: '#bf8700', ManageProfit: '#0969da' };

  function chartOptions(container, priceFormatter) {
    return {
      width: container.clientWidth,
      height: container.clientHeight,
      layout: {
        background: { type: 'solid', color: '#ffffff' },
        textColor: '#1f2328',
        fontSize: 12,
        attributionLogo: true,
      },
      grid: { vertLines: { color: '#eef1f4' }, horzLines: { color: '#eef1f4' } },
      rightPriceScale: { borderColor: '#d1d9e0' },
      timeScale: {
        borderColor: '#d1d9e0', timeVisible: true, secondsVisible: false,
        tickMarkFormatter: (t, type) => tickLabel(t, type),
      },
      localization: { timeFormatter: (t) => formatTime(t), priceFormatter },
      crosshair: { mode: LC.CrosshairMode.Normal },
    };
  }

  function newChart(container, priceFormatter) {
    const chart = LC.createChart(container, chartOptions(container, priceFormatter));
    charts.push({ chart, container });
    return chart;
  }
  // Sized by hand rather than by the chart's own observer, so that a chart
  // has its size at once and the first view can be set right away.
  window.addEventListener('resize', () => {
    for (const { chart, container } of charts) {
      chart.resize(container.clientWidth, container.clientHeight);
    }
  });

  function dropChart(chart) {
    const at = charts.findIndex((c) => c.chart === chart);
    if (at >= 0) {
      charts.splice(at, 1);
    }
    chart.remove();
  }

  // Keys for a chart that has the focus: + and - zoom, the arrows pan, Home
  // (or 0) shows everything. The mouse wheel and dragging do the same.
  function zoomBy(chart, factor) {
    const scale = chart.timeScale();
    const range = scale.getVisibleLogicalRange();
    if (!range) {
      return;
    }
    const middle = (range.from + range.to) / 2;
    const half = ((range.to - range.from) / 2) * factor;
    scale.setVisibleLogicalRange({ from: middle - half, to: middle + half });
  }
  function panBy(chart, share) {
    const scale = chart.timeScale();
    const range = scale.getVisibleLogicalRange();
    if (range) {
      const shift = (range.to - range.from) * share;
      scale.setVisibleLogicalRange({ from: range.from + shift, to: range.to + shift });
    }
  }
  // The chart's places on its time axis: one per time that any of its
  // series has. Set with the data, for showAll.
  const places = new WeakMap();
  function countPlaces(chart, ...series) {
    const times = new Set();
    for (const items of series) {
      for (const item of items) {
        times.add(item.time);
      }
    }
    places.set(chart, times.size);
  }
  // Everything, with room at both ends for the markers and their words.
  // (The chart's own fitContent takes effect only at its next frame.)
  function showAll(chart) {
    const count = places.get(chart) || 1;
    const span = Math.max(1, count - 1);
    chart.timeScale().setVisibleLogicalRange({ from: -Math.max(2, span * 0.07), to: count - 1 + Math.max(2, span * 0.12) });
  }
  function chartKeys(container, chart) {
    container.tabIndex = 0;
    container.addEventListener('keydown', (event) => {
      const actions = {
        '+': () => zoomBy(chart, 0.5), '=': () => zoomBy(chart, 0.5),
        '-': () => zoomBy(chart, 2), _: () => zoomBy(chart, 2),
        ArrowLeft: () => panBy(chart, -0.2), ArrowRight: () => panBy(chart, 0.2),
        Home: () => showAll(chart), 0: () => showAll(chart),
      };
      const action = actions[event.key];
      if (action) {
        event.preventDefault();
        action();
      }
    });
  }

  function toolbar(getChart, rangeId) {
    const range = h('span', { class: 'range muted', id: rangeId });
    const bar = h('div', { class: 'toolbar' },
      h('button', { type: 'button', title: 'zoom out (-)', onclick: () => zoomBy(getChart(), 2) }, '\u2212'),
      h('button', { type: 'button', title: 'zoom in (+)', onclick: () => zoomBy(getChart(), 0.5) }, '+'),
      h('button', { type: 'button', title: 'show all (Home)', onclick: () => showAll(getChart()) }, 'all'),
      h('span', { class: 'muted' }, 'wheel or + \u2212 to zoom, drag or \u2190 \u2192 to pan, Home for all'),
      range);
    return { bar, range };
  }

  // The visible time range written out, kept up to date.
  function followRange(chart, label) {
    const show = () => {
      const range = chart.timeScale().getVisibleRange();
      label.textContent = range ? `showing ${formatTime(range.from)} \u2013 ${formatTime(range.to)}` : '';
    };
    chart.timeScale().subscribeVisibleTimeRangeChange(show);
    return show;
  }

  // A band from the low to the high of each time bucket, broken where the
  // prices pause (item.gap). Drawn by the chart as a series of its own kind.
  class BandSeries {
    constructor() {
      this.bars = null;
      this.options = null;
    }
    renderer() {
      return this;
    }
    update(bars, options) {
      this.bars = bars;
      this.options = options;
    }
    priceValueBuilder(item) {
      return [item.low, item.high, item.high];
    }
    isWhitespace(item) {
      return item.low === undefined;
    }
    defaultOptions() {
      return { ...LC.customSeriesDefaultOptions, color: '#0969da' };
    }
    draw(target, priceToCoordinate) {
      const bars = this.bars;
      if (!bars || !bars.visibleRange || bars.bars.length === 0) {
        return;
      }
      const color = this.options.color;
      target.useBitmapCoordinateSpace((scope) => {
        const ctx = scope.context;
        const hr = scope.horizontalPixelRatio;
        const vr = scope.verticalPixelRatio;
        const items = bars.bars;
        const from = Math.max(0, bars.visibleRange.from - 1);
        const to = Math.min(items.length, bars.visibleRange.to + 1);
        ctx.lineWidth = Math.max(1, Math.round(hr));
        ctx.lineJoin = 'round';
        ctx.strokeStyle = color;
        ctx.fillStyle = color;
        for (let start = from; start < to;) {
          let end = start + 1;
          while (end < to && !items[end].originalData.gap) {
            end += 1;
          }
          ctx.beginPath();
          for (let i = start; i < end; i += 1) {
            const y = priceToCoordinate(items[i].originalData.high) * vr;
            if (i === start) {
              ctx.moveTo(items[i].x * hr, y);
            } else {
              ctx.lineTo(items[i].x * hr, y);
            }
          }
          for (let i = end - 1; i >= start; i -= 1) {
            ctx.lineTo(items[i].x * hr, priceToCoordinate(items[i].originalData.low) * vr);
          }
          ctx.closePath();
          ctx.globalAlpha = 0.3;
          ctx.fill();
          ctx.globalAlpha = 1;
          ctx.stroke();
          start = end;
        }
      });
    }
  }

  // Keeps the last point of each time: a chart takes one point per time.
  function onePerTime(points) {
    const out = [];
    for (const p of points) {
      if (out.length > 0 && out[out.length - 1].time === p.time) {
        out[out.length - 1] = p;
      } else {
        out.push(p);
      }
    }
    return out;
  }
  // The same for a drawdown: of the points at one time the deepest, so that
  // orders closing together do not hide the fall between them.
  // The least and the greatest of a list by a loop: Math.min(...xs) throws
  // past the arguments a call may take, which a long run's lists exceed.
  function least(xs) {
    let out = Infinity;
    for (const x of xs) {
      out = Math.min(out, x);
    }
    return out;
  }
  function most(xs) {
    let out = -Infinity;
    for (const x of xs) {
      out = Math.max(out, x);
    }
    return out;
  }
  function deepestPerTime(points) {
    const out = [];
    for (const p of points) {
      const last = out[out.length - 1];
      if (last && last.time === p.time) {
        last.value = Math.min(last.value, p.value);
      } else {
        out.push({ ...p });
      }
    }
    return out;
  }

  // ---- each order's worst against its result ------------------------------

  // Round steps for an axis from lo to hi: 1, 2 or 5 times a power of ten,
  // about `count` of them.
  function axisTicks(lo, hi, count) {
    const raw = (hi - lo) / Math.max(1, count);
    const power = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) || 10 * power;
    const ticks = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
      ticks.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    }
    return { ticks, decimals: Math.max(0, -Math.floor(Math.log10(step) + 1e-9)) };
  }

  // The scatter of every opened order's adverse excursion (across) against
  // its profit (up), drawn on a canvas of its own so that thousands of
  // orders stay quick: the points are drawn only when the size or the unit
  // changes, the pointer's and the chosen order's rings on a second canvas
  // above them.
  // pick(n) is called with the order clicked; returns mark(n), which rings
  // the order chosen elsewhere.
  function excursionScatter(run, multi, pick) {
    const pointValue = money ? money.pointValue : null;
    const orders = run.orders.filter((o) => o.opened);
    const box = h('div', { class: 'scatter-box', id: 'scatter-box' });
    const legend = h('div', { class: 'legend', id: 'scatter-legend' });
    const unitSelect = pointValue ? h('select', { id: 'scatter-unit' },
      h('option', { value: 'money' }, currency || 'money'), h('option', { value: 'points' }, 'points')) : null;
    root.append(h('section', null, h('h2', null, 'Adverse excursion against result'),
      h('p', { class: 'muted', id: 'scatter-says' }, 'Each order at the worst it stood while open (its MAE, across) against what it closed ' +
        'with (up). Winners that never went further left than some distance say where a stop would have cost them nothing; ' +
        'losers on the dotted line closed at their worst. Where the winners end on the left is where a stop belongs.' +
        (multi ? ' On the first path.' : '')),
      unitSelect ? h('div', { class: 'filters' }, h('label', null, 'in ', unitSelect)) : null,
      box, legend));
    if (orders.length === 0) {
      box.replaceChildren(h('p', { class: 'muted', id: 'scatter-none' }, 'No order opened: there is nothing to picture.'));
      return () => {};
    }
    const base = h('canvas', { class: 'scatter', id: 'scatter' });
    const over = h('canvas', { class: 'scatter-over' });
    const tip = h('div', { class: 'tip', id: 'scatter-tip', hidden: true });
    box.append(base, over, tip);
    const kind = (o) => (o.profit >= Epsilon ? 'win' : o.profit <= -Epsilon ? 'loss' : 'flat');
    const counts = { win: 0, loss: 0, flat: 0 };
    for (const o of orders) {
      counts[kind(o)] += 1;
    }
    const colours = { win: '#1a7f37', loss: '#cf222e', flat: '#57606a' };
    const symbols = { win: '\u25cf', loss: '\u2716', flat: '\u25a1' };
    const names = { win: 'won', loss: 'lost', flat: 'even' };
    legend.replaceChildren(...['win', 'loss', 'flat'].filter((k) => counts[k] > 0).map((k) =>
      h('span', { class: 'scatter-key' }, h('span', { style: `color:${colours[k]}` }, symbols[k]), ` ${names[k]} ${counts[k]}`)),
    h('span', { class: 'scatter-key' }, h('span', { class: 'muted' }, '\u2504'), ' closed at its worst (profit = MAE)'),
    h('span', { class: 'muted' }, '  Point at an order for its figures, click it to choose it in the list; ' +
      'or \u2190 \u2192 from the worst MAE to the least, Enter to choose.'));

    // A winner's dot, a loser's cross or an even order's square, on a
    // canvas of its own at the screen's pixel ratio.
    function markSprite(k, r, ratio) {
      const half = r + 2;
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(2 * half * ratio);
      canvas.height = canvas.width;
      const g = canvas.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.beginPath();
      if (k === 'win') {
        g.arc(half, half, r, 0, 2 * Math.PI);
        g.fillStyle = colours.win;
        g.fill();
      } else {
        if (k === 'loss') {
          g.moveTo(half - r, half - r);
          g.lineTo(half + r, half + r);
          g.moveTo(half - r, half + r);
          g.lineTo(half + r, half - r);
        } else {
          g.rect(half - r, half - r, 2 * r, 2 * r);
        }
        g.strokeStyle = colours[k];
        g.lineWidth = k === 'loss' ? 2 : 1.5;
        g.stroke();
      }
      return { canvas, half: canvas.width / ratio / 2 };
    }

    let view = null;
    let hovered = null;
    let chosenOrder = null;
    const showMoney = () => unitSelect !== null && unitSelect.value === 'money';
    function draw() {
      const cssWidth = Math.max(320, box.clientWidth);
      const cssHeight = 380;
      const left = 78;
      const right = 18;
      const top = 28;
      const bottom = 46;
      const scale = showMoney() ? pointValue : 1;
      const unit = showMoney() ? (currency || 'money') : 'points';
      const xs = orders.map((o) => o.mae * scale);
      const ys = orders.map((o) => o.profit * scale);
      // Both zero lines always in sight. (A loop, not Math.min(...xs): a
      // call takes only so many arguments.)
      let [x0, x1, y0, y1] = [0, 0, 0, 0];
      for (let k = 0; k < orders.length; k += 1) {
        [x0, x1] = [Math.min(x0, xs[k]), Math.max(x1, xs[k])];
        [y0, y1] = [Math.min(y0, ys[k]), Math.max(y1, ys[k])];
      }
      const padX = (x1 - x0) * 0.05 || scale;
      const padY = (y1 - y0) * 0.05 || scale;
      [x0, x1, y0, y1] = [x0 - padX, x1 + padX, y0 - padY, y1 + padY];
      const plotW = cssWidth - left - right;
      const plotH = cssHeight - top - bottom;
      const px = (v) => left + ((v - x0) / (x1 - x0)) * plotW;
      const py = (v) => top + ((y1 - v) / (y1 - y0)) * plotH;
      const ratio = window.devicePixelRatio || 1;
      for (const canvas of [base, over]) {
        canvas.width = Math.round(cssWidth * ratio);
        canvas.height = Math.round(cssHeight * ratio);
        canvas.style.width = `${cssWidth}px`;
        canvas.style.height = `${cssHeight}px`;
      }
      Object.assign(base.dataset, { left, top, plotWidth: plotW, plotHeight: plotH, xFrom: x0, xTo: x1, yFrom: y0, yTo: y1,
        unit: showMoney() ? 'money' : 'points', points: orders.length });
      const ctx = base.getContext('2d');
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, cssWidth, cssHeight);
      ctx.font = '12px system-ui, "DejaVu Sans", sans-serif';
      // The grid and its labels.
      const xt = axisTicks(x0, x1, Math.max(2, Math.floor(plotW / 90)));
      const yt = axisTicks(y0, y1, Math.max(2, Math.floor(plotH / 50)));
      ctx.lineWidth = 1;
      ctx.strokeStyle = '#eef1f4';
      ctx.fillStyle = '#59636e';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      for (const v of xt.ticks) {
        const x = Math.round(px(v)) + 0.5;
        ctx.beginPath();
        ctx.moveTo(x, top);
        ctx.lineTo(x, top + plotH);
        ctx.stroke();
        ctx.fillText(v.toFixed(xt.decimals), x, top + plotH + 4);
      }
      ctx.textAlign = 'right';
      ctx.textBaseline = 'middle';
      for (const v of yt.ticks) {
        const y = Math.round(py(v)) + 0.5;
        ctx.beginPath();
        ctx.moveTo(left, y);
        ctx.lineTo(left + plotW, y);
        ctx.stroke();
        ctx.fillText(v.toFixed(yt.decimals), left - 6, y);
      }
      ctx.strokeStyle = '#d1d9e0';
      ctx.strokeRect(left + 0.5, top + 0.5, plotW - 1, plotH - 1);
      // The zero lines, and the line where the result is the worst.
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, top, plotW, plotH);
      ctx.clip();
      ctx.strokeStyle = '#1f2328';
      ctx.beginPath();
      ctx.moveTo(left, Math.round(py(0)) + 0.5);
      ctx.lineTo(left + plotW, Math.round(py(0)) + 0.5);
      ctx.moveTo(Math.round(px(0)) + 0.5, top);
      ctx.lineTo(Math.round(px(0)) + 0.5, top + plotH);
      ctx.stroke();
      ctx.strokeStyle = '#8c959f';
      ctx.setLineDash([3, 4]);
      ctx.beginPath();
      const lo = Math.max(x0, y0);
      const hi = Math.min(x1, y1);
      ctx.moveTo(px(lo), py(lo));
      ctx.lineTo(px(hi), py(hi));
      ctx.stroke();
      ctx.setLineDash([]);
      // The orders: each kind's mark drawn once and stamped at every order,
      // which the browser paints at once however many there are (one path
      // of thousands of marks takes it seconds to fill).
      const r = orders.length > 2000 ? 2.5 : orders.length > 300 ? 3.2 : 4.5;
      const at = orders.map((o, k) => ({ o, x: px(xs[k]), y: py(ys[k]) }));
      ctx.globalAlpha = orders.length > 300 ? 0.6 : 0.85;
      for (const k of ['flat', 'win', 'loss']) {
        const mark = markSprite(k, r, ratio);
        // Orders on one spot of the screen (to a third of a pixel) are
        // stamped once: they would look the same.
        const stamped = new Set();
        for (const p of at) {
          const spot = Math.round(p.x * 3) * 65536 + Math.round(p.y * 3);
          if (kind(p.o) === k && !stamped.has(spot)) {
            stamped.add(spot);
            ctx.drawImage(mark.canvas, p.x - mark.half, p.y - mark.half, 2 * mark.half, 2 * mark.half);
          }
        }
      }
      ctx.globalAlpha = 1;
      ctx.restore();
      // The axes' words, with their units.
      ctx.fillStyle = '#1f2328';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      ctx.fillText(`adverse excursion (MAE), ${unit}: the worst the order stood while open`, left + plotW / 2, top + plotH + 24);
      ctx.save();
      ctx.translate(14, top + plotH / 2);
      ctx.rotate(-Math.PI / 2);
      ctx.textBaseline = 'middle';
      ctx.fillText(`profit, ${unit}`, 0, 0);
      ctx.restore();
      ctx.textAlign = 'left';
      ctx.textBaseline = 'top';
      ctx.font = '600 13px system-ui, "DejaVu Sans", sans-serif';
      ctx.fillText(`MAE against profit, ${orders.length} ${orders.length === 1 ? 'order' : 'orders'}`, left, 7);
      view = { at, r };
      ring();
    }
    // The rings of the order under the pointer and of the chosen one.
    function ring() {
      const ctx = over.getContext('2d');
      const ratio = window.devicePixelRatio || 1;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, over.width, over.height);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      for (const [n, colour, width] of [[chosenOrder, '#0969da', 2.5], [hovered, '#1f2328', 1.5]]) {
        const p = n === null ? null : view.at.find((q) => q.o.n === n);
        if (p) {
          ctx.strokeStyle = colour;
          ctx.lineWidth = width;
          ctx.beginPath();
          ctx.arc(p.x, p.y, view.r + 4, 0, 2 * Math.PI);
          ctx.stroke();
        }
      }
    }
    // The order nearest the pointer, within a few pixels.
    function nearest(event) {
      const bounds = over.getBoundingClientRect();
      const x = event.clientX - bounds.left;
      const y = event.clientY - bounds.top;
      let best = null;
      let bestDistance = (view.r + 5) ** 2;
      for (const p of view.at) {
        const d = (p.x - x) ** 2 + (p.y - y) ** 2;
        if (d <= bestDistance) {
          best = p;
          bestDistance = d;
        }
      }
      return { best, x, y };
    }
    const withMoney = (pointsValue, moneyText) => (moneyText ? `${points(pointsValue)} points (${withCurrency(moneyText)})` : `${points(pointsValue)} points`);
    function showTip(p, x, y) {
      const o = p.o;
      const rows = [
        ['opened', `${formatTime(o.openTime)}, ${o.type}`],
        ['MAE', `${withMoney(o.mae, o.maeMoney)} at ${formatTime(o.maeTime)}`],
        ['MFE', `${withMoney(o.mfe, o.mfeMoney)} at ${formatTime(o.mfeTime)}`],
        ['profit', withMoney(o.profit, o.money)],
        ['closed', `${formatTime(o.closeTime)}, ${o.reason}`],
      ];
      tip.replaceChildren(h('div', null, h('strong', { class: signClass(o.profit) }, `Order ${o.n}`)),
        h('table', null, h('tbody', null, rows.map(([what, text]) => h('tr', null, h('td', null, what), h('td', null, text))))));
      tip.dataset.order = String(o.n);
      tip.hidden = false;
      const width = tip.offsetWidth;
      tip.style.left = `${x + 14 + width > box.clientWidth ? Math.max(0, x - 14 - width) : x + 14}px`;
      tip.style.top = `${y + 14 + tip.offsetHeight > box.clientHeight ? Math.max(0, y - 14 - tip.offsetHeight) : y + 14}px`;
    }
    // One look-up a frame however fast the pointer moves.
    let pending = null;
    over.addEventListener('mousemove', (event) => {
      const first = pending === null;
      pending = event;
      if (first) {
        requestAnimationFrame(() => {
          const { best, x, y } = nearest(pending);
          pending = null;
          const n = best ? best.o.n : null;
          if (best) {
            showTip(best, x, y);
          } else {
            tip.hidden = true;
          }
          if (n !== hovered) {
            hovered = n;
            over.style.cursor = n === null ? '' : 'pointer';
            ring();
          }
        });
      }
    });
    over.addEventListener('mouseleave', () => {
      tip.hidden = true;
      hovered = null;
      ring();
    });
    over.addEventListener('click', (event) => {
      const { best } = nearest(event);
      if (best) {
        pick(best.o.n);
      }
    });
    // The keys walk the orders from the worst MAE to the least.
    over.tabIndex = 0;
    over.setAttribute('aria-label', 'MAE against profit: the arrow keys go from order to order, Enter chooses one');
    over.addEventListener('keydown', (event) => {
      const byMae = view.at.slice().sort((a, b) => a.o.mae - b.o.mae || a.o.n - b.o.n);
      const now = byMae.findIndex((p) => p.o.n === hovered);
      let next = null;
      if (event.key === 'ArrowRight' || event.key === 'ArrowDown') {
        next = byMae[Math.min(byMae.length - 1, now + 1)];
      } else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
        next = byMae[now < 0 ? 0 : Math.max(0, now - 1)];
      } else if ((event.key === 'Enter' || event.key === ' ') && hovered !== null) {
        event.preventDefault();
        pick(hovered);
        return;
      } else if (event.key === 'Escape') {
        tip.hidden = true;
        hovered = null;
        ring();
        return;
      }
      if (next) {
        event.preventDefault();
        hovered = next.o.n;
        showTip(next, next.x, next.y);
        ring();
      }
    });
    over.addEventListener('blur', () => {
      tip.hidden = true;
      hovered = null;
      ring();
    });
    if (unitSelect) {
      unitSelect.addEventListener('change', draw);
    }
    window.addEventListener('resize', draw);
    draw();
    return (n) => {
      chosenOrder = n;
      ring();
    };
  }

  // ---- the report of a run ----------------------------------------------

  function runReport() {
    const runs = data.runs;
    const first = runs[0];
    const figures = data.figures;
    const multi = runs.length > 1;

    // Summary and settings.
    const summary = h('table', { id: 'summary' },
      h('thead', null, h('tr', null, h('th', null, multi ? 'path' : ''),
        runs.map((r) => h('th', { class: 'num' }, multi ? r.label : 'result')))),
      h('tbody', null, figures.map((f) => h('tr', null, h('td', null, f.label),
        runs.map((r) => h('td', { class: `num ${figureClass(f.format, r.summary[f.key])}` },
          figureText(f.format, r.summary[f.key]), inMoney(r.summary, f.key)))))));
    root.append(h('section', null, h('div', { class: 'row' },
      h('div', null, h('h2', null, 'Summary'), summary,
        h('p', { class: 'muted' }, `${first.prices} prices replayed${multi ? ' per path' : ''}`)),
      h('div', null, h('h2', null, 'Settings'), settingsTable(data.settings)))));

    // Equity and drawdown of the closed orders, one line per path.
    const equityBox = h('div', { class: 'chart equity', id: 'equity-chart' });
    const equityLegend = h('div', { class: 'legend', id: 'equity-legend' });
    let equityChart = null;
    const equityTools = toolbar(() => equityChart, 'equity-range');
    root.append(h('section', null, h('h2', null, 'Equity and drawdown'),
      h('p', { class: 'muted' }, 'Points won or lost by the orders closed so far (thick steps) and the fall from the highest so far (below); the equity marked to market, the closed orders and what the open ones would fetch, at every close and at the end of each minute it moved in (thin line) with that minute\'s lowest (dotted), in points.'),
      equityTools.bar, equityBox, equityLegend));
    const opened = runs.map((r) => r.orders.filter((o) => o.opened));
    if (opened[0].length === 0) {
      equityBox.replaceChildren(h('p', { class: 'muted' }, 'No order opened.'));
    } else {
      equityChart = newChart(equityBox, points);
      chartKeys(equityBox, equityChart);
      const start = least(opened.flat().map((o) => o.openTime));
      const lines = runs.map((run, r) => {
        const closed = opened[r].slice().sort((a, b) => a.closeTime - b.closeTime || a.n - b.n);
        let equity = 0;
        let peak = 0;
        const curve = [{ time: start, value: 0 }];
        const fall = [{ time: start, value: 0 }];
        for (const o of closed) {
          equity += o.profit;
          peak = Math.max(peak, equity);
          curve.push({ time: o.closeTime, value: equity });
          fall.push({ time: o.closeTime, value: equity - peak });
        }
        const color = pathColors[r % pathColors.length];
        const format = { type: 'custom', formatter: points, minMove: 0.1 };
        const line = equityChart.addSeries(LC.LineSeries, {
          color, lineWidth: 2, lineType: LC.LineType.WithSteps, priceFormat: format,
          title: multi ? run.label : '',
        }, 0);
        line.setData(onePerTime(curve));
        const drawdown = equityChart.addSeries(LC.BaselineSeries, {
          baseValue: { type: 'price', price: 0 }, lineWidth: 1, priceFormat: format,
          lineType: LC.LineType.WithSteps,
          topLineColor: color, bottomLineColor: color,
          topFillColor1: 'rgba(0,0,0,0)', topFillColor2: 'rgba(0,0,0,0)',
          bottomFillColor1: 'rgba(207,34,46,0.10)', bottomFillColor2: 'rgba(207,34,46,0.35)',
        }, 1);
        drawdown.setData(deepestPerTime(fall));
        // Under it the equity marked to market: the thin line at each close
        // and minute's end, the dotted one the minute's lowest.
        const sampled = run.marked || [];
        let marked = null;
        let markedLow = null;
        const markedCurve = sampled.map((m) => ({ time: m[0], value: m[1] }));
        if (sampled.length > 0) {
          marked = equityChart.addSeries(LC.LineSeries, {
            color, lineWidth: 1, priceFormat: format, lastValueVisible: false,
            priceLineVisible: false, title: multi ? `${run.label} MTM` : 'MTM',
          }, 0);
          marked.setData(onePerTime(markedCurve));
          markedLow = equityChart.addSeries(LC.LineSeries, {
            color, lineWidth: 1, lineStyle: LC.LineStyle.Dotted, priceFormat: format,
            lastValueVisible: false, priceLineVisible: false,
            title: multi ? `${run.label} MTM low` : 'MTM low',
          }, 0);
          markedLow.setData(deepestPerTime(sampled.map((m) => ({ time: m[0], value: m[2] }))));
        }
        return { run, line, drawdown, marked, markedLow, color, curve, markedCurve };
      });
      countPlaces(equityChart, ...lines.map((l) => l.curve), ...lines.map((l) => l.markedCurve));
      // A minute's place may be narrower than a pixel: "all" must show all.
      equityChart.timeScale().applyOptions({ minBarSpacing: 0.001 });
      const panes = equityChart.panes();
      if (panes.length > 1) {
        panes[1].setHeight(110);
      }
      showAll(equityChart);
      refreshers.push(followRange(equityChart, equityTools.range));
      const legendAt = (param) => {
        equityLegend.replaceChildren(...lines.map((l) => {
          const e = param && param.seriesData.get(l.line);
          const d = param && param.seriesData.get(l.drawdown);
          const m = param && l.marked && param.seriesData.get(l.marked);
          const low = param && l.markedLow && param.seriesData.get(l.markedLow);
          return h('span', null, h('span', { class: 'key', style: `background:${l.color}` }),
            `${multi ? `${l.run.label}: ` : ''}equity ${e ? points(e.value) : points(l.run.summary.total_points)}` +
            (d ? `, drawdown ${points(d.value)}` : '') +
            (m ? `, marked to market ${points(m.value)}` : '') +
            (low ? ` (minute's low ${points(low.value)})` : ''));
        }), param && isNumber(param.time) ? h('span', { class: 'muted' }, `  ${formatTime(param.time)}`) : '');
      };
      legendAt(null);
      equityChart.subscribeCrosshairMove((param) => legendAt(param.time === undefined ? null : param));
    }

    // Each order's worst against its result; a click chooses it below.
    const markScatter = excursionScatter(first, multi, (n) => chooseListed(n));

    // Each order's result under every path, where the sign changes.
    if (multi) {
      const items = first.orders.filter((o) => o.opened).map((o) => ({
        name: `#${o.n} ${o.type}`, values: runs.map((r) => r.orders[o.n - 1].profit),
      }));
      items.push({ name: 'total', values: runs.map((r) => r.summary.total_points) });
      const low = (i) => least(i.values);
      const high = (i) => most(i.values);
      root.append(h('section', null, h('h2', null, 'Result by path'),
        h('p', { class: 'muted' }, 'Profit in points of each order under each path inside a bar; the charts below follow the first path.'),
        table([
          { label: 'order', text: (i) => i.name },
          ...runs.map((r, k) => ({ label: r.label, num: true, text: (i) => points(i.values[k]), cls: (i) => signClass(i.values[k]) })),
          { label: 'spread', num: true, text: (i) => (high(i) - low(i)).toFixed(1) },
          { label: '', text: (i) => (low(i) <= -Epsilon && high(i) >= Epsilon ? h('span', { class: 'flag' }, 'SIGN CHANGES') : '') },
        ], items, { id: 'paths' })));
    }

    // The list of orders.
    const orders = first.orders;
    const reasonOf = (o) => (o.opened ? o.reason : 'not opened');
    const columns = [
      { key: 'n', label: '#', num: true, value: (o) => o.n, text: (o) => String(o.n) },
      { key: 'type', label: 'side', value: (o) => o.type, text: (o) => o.type },
      { key: 'openTime', label: 'opened', value: (o) => (o.opened ? o.openTime : o.requestTime), text: (o) => (o.opened ? formatTime(o.openTime) : 'not opened') },
      { key: 'openPrice', label: 'open price', num: true, value: (o) => o.openPrice, text: (o) => price(o.openPrice) },
      { key: 'closeTime', label: 'closed', value: (o) => o.closeTime, text: (o) => formatTime(o.closeTime) },
      { key: 'closePrice', label: 'close price', num: true, value: (o) => o.closePrice, text: (o) => price(o.closePrice) },
      { key: 'reason', label: 'reason', value: reasonOf, text: (o) => (o.opened ? o.reason : o.notOpened || '') },
      { key: 'profit', label: 'profit (points)', num: true, value: (o) => o.profit, text: (o) => (o.opened ? points(o.profit) : ''), cls: (o) => signClass(o.profit) },
      ...(money ? [{ key: 'money', label: `profit (${currency || 'money'})`, num: true, value: (o) => o.profit, text: (o) => (o.opened && o.money ? o.money : ''), cls: (o) => signClass(o.profit) }] : []),
      { key: 'inTrade', label: 'in trade', num: true, value: (o) => (o.opened ? o.closeTime - o.openTime : undefined), text: (o) => (o.opened ? duration(o.closeTime - o.openTime) : '') },
      { key: 'modifications', label: 'changes', num: true, value: (o) => o.modifications, text: (o) => (o.opened ? String(o.modifications) : '') },
    ];
    let sortKey = 'n';
    let sortUp = true;
    let shown = 500;
    let chosen = null;
    const side = h('select', { id: 'filter-side' }, ['all', 'buy', 'sell'].map((s) => h('option', { value: s }, s)));
    const reasons = [...new Set(orders.map(reasonOf))].sort();
    const reason = h('select', { id: 'filter-reason' }, h('option', { value: '' }, 'all'),
      reasons.map((r) => h('option', { value: r }, r)));
    const count = h('span', { class: 'muted', id: 'orders-count' });
    const head = h('tr');
    const body = h('tbody');
    const more = h('button', { type: 'button', onclick: () => { shown += 500; fill(); } }, 'show more');
    const list = h('div', { class: 'scroll' }, h('table', { id: 'orders' }, h('thead', null, head), body));
    root.append(h('section', null, h('h2', null, 'Orders'),
      h('div', { class: 'filters' }, h('label', null, 'side ', side), h('label', null, 'reason ', reason), count),
      list, more));
    for (const c of columns) {
      head.append(h('th', {
        class: `sortable${c.num ? ' num' : ''}`, 'data-key': c.key, title: 'sort',
        onclick: () => { sortUp = sortKey === c.key ? !sortUp : true; sortKey = c.key; fill(); },
      }, c.label));
    }
    function fill(showing) {
      const column = columns.find((c) => c.key === sortKey);
      const picked = orders.filter((o) => (side.value === 'all' || o.type === side.value) &&
        (reason.value === '' || reasonOf(o) === reason.value));
      // Orders that never opened sort last either way.
      picked.sort((a, b) => {
        const va = column.value(a);
        const vb = column.value(b);
        const missing = (va === undefined) - (vb === undefined);
        if (missing !== 0) {
          return missing;
        }
        const order = va < vb ? -1 : va > vb ? 1 : a.n - b.n;
        return sortUp ? order : -order;
      });
      // An order chosen elsewhere (the scatter) gets its row listed.
      const wanted = typeof showing === 'number' ? picked.findIndex((o) => o.n === showing) : -1;
      if (wanted >= shown) {
        shown = Math.ceil((wanted + 1) / 500) * 500;
      }
      for (const th of head.children) {
        th.classList.toggle('sorted-up', th.dataset.key === sortKey && sortUp);
        th.classList.toggle('sorted-down', th.dataset.key === sortKey && !sortUp);
      }
      body.replaceChildren(...picked.slice(0, shown).map((o) => h('tr', {
        class: `order${o.n === chosen ? ' chosen' : ''}`, tabindex: 0, 'data-order': o.n,
        onclick: () => choose(o.n),
        onkeydown: (event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            choose(o.n);
          } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            event.preventDefault();
            const next = event.key === 'ArrowDown' ? event.currentTarget.nextElementSibling : event.currentTarget.previousElementSibling;
            if (next) {
              next.focus();
              choose(Number(next.dataset.order));
            }
          }
        },
      }, columns.map((c) => h('td', { class: [c.num ? 'num' : '', c.cls ? c.cls(o) : ''].join(' ').trim() }, c.text(o))))));
      count.textContent = `${picked.length} of ${orders.length} orders`;
      more.hidden = picked.length <= shown;
    }
    side.addEventListener('change', fill);
    reason.addEventListener('change', fill);

    // One order's chart.
    const title = h('h3', { id: 'order-title' });
    const box = h('div', { class: 'chart', id: 'order-chart' });
    const legend = h('div', { class: 'legend', id: 'order-legend' });
    let orderChart = null;
    const orderTools = toolbar(() => orderChart, 'order-range');
    let orderRange = null;
    root.append(h('section', null, h('h2', null, 'Order'), title, orderTools.bar, box, legend,
      h('p', { class: 'muted' }, 'Bid (blue) and ask (orange) from the low to the high of each time bucket, ' +
        'the stop loss (red) and take profit (green) as they were set; markers: the open (an arrow), ',
        'the close (a square) and each change of the levels, coloured by the export that asked for it:',
        Object.entries(exportColors).map(([name, color]) => h('span', null, h('span', { class: 'key', style: `background:${color}` }), name)))));
    const chartsByOrder = new Map(data.charts.orders.map((c) => [c.order, c]));
    const unit = data.charts.unit;
    const pointSize = data.pointSize;

    // An order chosen outside the list: its row shown (the filters let go
    // of it if they hide it) and brought into the list's view.
    function chooseListed(n) {
      const o = orders[n - 1];
      if ((side.value !== 'all' && o.type !== side.value) || (reason.value !== '' && reasonOf(o) !== reason.value)) {
        side.value = 'all';
        reason.value = '';
      }
      fill(n);
      choose(n, true);
    }

    function choose(n, reveal) {
      chosen = n;
      for (const row of body.children) {
        row.classList.toggle('chosen', Number(row.dataset.order) === n);
        // The row brought into the list's view, the page left where it is.
        if (reveal && Number(row.dataset.order) === n) {
          const inList = row.getBoundingClientRect().top - list.getBoundingClientRect().top;
          if (inList < head.offsetHeight || inList + row.offsetHeight > list.clientHeight) {
            list.scrollTop += inList - list.clientHeight / 3;
          }
        }
      }
      markScatter(n);
      const o = orders[n - 1];
      const packed = chartsByOrder.get(n);
      if (orderChart) {
        dropChart(orderChart);
        orderChart = null;
        const at = refreshers.indexOf(orderRange);
        if (at >= 0) {
          refreshers.splice(at, 1);
        }
      }
      box.dataset.order = String(n);
      if (!o.opened || !packed) {
        title.textContent = `Order ${n}: ${o.type}, not opened: ${o.notOpened || 'no price at or after its time'}`;
        legend.textContent = '';
        box.replaceChildren();
        return;
      }
      box.replaceChildren();
      title.textContent = `Order ${n}: ${o.type} at ${price(o.openPrice)}, ${formatTime(o.openTime)}, ` +
        `closed at ${price(o.closePrice)} by ${o.reason}, ${points(o.profit)} points` +
        (o.money ? ` (${withCurrency(o.money)})` : '');
      title.className = signClass(o.profit);
      // Unpack the buckets: index and bid low as steps, the rest as
      // differences within the bucket, all in units of the price.
      const bid = [];
      const ask = [];
      const b = packed.b;
      let index = 0;
      let bidLow = 0;
      let previous = null;
      let low = Infinity;
      let high = -Infinity;
      const pause = Math.max(1800, (o.closeTime - o.openTime) / 50);
      for (let k = 0; k + 4 < b.length; k += 5) {
        index += b[k];
        bidLow += b[k + 1];
        const bidHigh = bidLow + b[k + 2];
        const askLow = bidLow + b[k + 3];
        const askHigh = askLow + b[k + 4];
        const time = packed.t0 + index * packed.w;
        const gap = previous !== null && time - previous > pause;
        previous = time;
        bid.push({ time, low: bidLow * unit, high: bidHigh * unit, gap });
        ask.push({ time, low: askLow * unit, high: askHigh * unit, gap });
        low = Math.min(low, bidLow * unit);
        high = Math.max(high, askHigh * unit);
      }
      // Levels far outside the prices do not squeeze them: they count for
      // the price scale up to half the price range beyond it.
      const span = Math.max(high - low, pointSize * 10);
      const floor = low - span / 2;
      const ceiling = high + span / 2;
      const within = (original) => {
        const r = original();
        if (!r || !r.priceRange) {
          return r;
        }
        const clamp = (v) => Math.min(Math.max(v, floor), ceiling);
        return { ...r, priceRange: { minValue: clamp(r.priceRange.minValue), maxValue: clamp(r.priceRange.maxValue) } };
      };
      orderChart = newChart(box, price);
      chartKeys(box, orderChart);
      const minMove = Number((10 ** -decimals).toFixed(decimals));
      const priceFormat = { type: 'price', precision: decimals, minMove };
      const bidSeries = orderChart.addCustomSeries(new BandSeries(), { color: '#0969da', priceFormat, lastValueVisible: false, priceLineVisible: false, title: 'bid' });
      const askSeries = orderChart.addCustomSeries(new BandSeries(), { color: '#ef6c00', priceFormat, lastValueVisible: false, priceLineVisible: false, title: 'ask' });
      bidSeries.setData(bid);
      askSeries.setData(ask);
      const steps = (pick) => {
        const line = [];
        let last = null;
        for (const l of packed.levels) {
          const v = pick(l);
          line.push(hasLevel(v) ? { time: l[0], value: v } : { time: l[0] });
          last = { time: l[0], value: v };
        }
        if (last && hasLevel(last.value) && o.closeTime > last.time) {
          line.push({ time: o.closeTime, value: last.value });
        }
        return line;
      };
      const levelOptions = (color, name) => ({
        color, lineWidth: 2, lineType: LC.LineType.WithSteps, priceFormat, title: name,
        crosshairMarkerVisible: false, priceLineVisible: false, autoscaleInfoProvider: within,
      });
      const stopSeries = orderChart.addSeries(LC.LineSeries, levelOptions('#cf222e', 'stop loss'));
      const targetSeries = orderChart.addSeries(LC.LineSeries, levelOptions('#1a7f37', 'take profit'));
      stopSeries.setData(steps((l) => l[1]));
      targetSeries.setData(steps((l) => l[2]));
      // Markers sit on a series of their own, one point per event.
      const eventSeries = orderChart.addSeries(LC.LineSeries, {
        lineVisible: false, pointMarkersVisible: false, crosshairMarkerVisible: false,
        lastValueVisible: false, priceLineVisible: false, priceFormat,
      });
      eventSeries.setData(onePerTime(o.events.map((e) => ({ time: e[0], value: e[2] }))));
      countPlaces(orderChart, bid, stopSeries.data(), targetSeries.data(), eventSeries.data());
      const changes = o.events.filter((e) => e[1] === 'modify').length;
      const buy = o.type === 'buy';
      LC.createSeriesMarkers(eventSeries, o.events.map((e) => {
        if (e[1] === 'open') {
          return { time: e[0], position: buy ? 'atPriceTop' : 'atPriceBottom', price: e[2], shape: buy ? 'arrowUp' : 'arrowDown', color: buy ? '#1a7f37' : '#cf222e', text: `open ${o.type}` };
        }
        if (e[1] === 'modify') {
          return { time: e[0], position: 'atPriceMiddle', price: e[2], shape: 'circle', size: 0.7, color: exportColors[e[3]] || '#57606a', text: changes <= 3 ? e[3] : undefined };
        }
        return { time: e[0], position: 'atPriceMiddle', price: e[2], shape: 'square', color: '#1f2328', text: `close: ${e[3]}` };
      }));
      showAll(orderChart);
      orderRange = followRange(orderChart, orderTools.range);
      refreshers.push(orderRange);
      // What lies under the crosshair.
      const eventsAt = new Map();
      for (const e of o.events) {
        eventsAt.set(e[0], (eventsAt.get(e[0]) || []).concat([e]));
      }
      const describe = (e) => (e[1] === 'open' ? `open ${o.type} at ${price(e[2])}`
        : e[1] === 'modify' ? `${e[3]}: stop loss ${level(e[4])} \u2192 ${level(e[6])}, take profit ${level(e[5])} \u2192 ${level(e[7])} (${points(e[8])})`
          : e[1] === 'refused' ? `refused, ${e[3]}: stop loss ${level(e[6])}, take profit ${level(e[7])}`
            : `close at ${price(e[2])}: ${e[3]} (${points(e[8])})`);
      const legendAt = (param) => {
        if (!param || param.time === undefined) {
          legend.textContent = 'Point at the chart for prices and events.';
          return;
        }
        const parts = [formatTime(param.time)];
        const bd = param.seriesData.get(bidSeries);
        const ad = param.seriesData.get(askSeries);
        if (bd && bd.low !== undefined) {
          parts.push(`bid ${price(bd.low)}\u2013${price(bd.high)}`);
        }
        if (ad && ad.low !== undefined) {
          parts.push(`ask ${price(ad.low)}\u2013${price(ad.high)}`);
        }
        for (const e of eventsAt.get(param.time) || []) {
          parts.push(describe(e));
        }
        legend.textContent = parts.join(' \u00b7 ');
      };
      legendAt(null);
      orderChart.subscribeCrosshairMove(legendAt);
    }

    fill();
    const firstOpened = orders.find((o) => o.opened);
    if (orders.length > 0) {
      choose(firstOpened ? firstOpened.n : 1);
    }
    refreshers.push(() => {
      fill();
      if (chosen !== null) {
        choose(chosen);
      }
    });
  }

  // ---- the report of a sweep ------------------------------------------------

  function sweepReport() {
    const sweep = data.sweep;
    const figures = data.figures;
    const axes = sweep.axes;
    const paths = sweep.paths;
    const multi = paths.length > 1;
    const rows = sweep.rows; // [rank, [values], rank key, [[figures] per path]]
    const figureAt = (key) => figures.findIndex((f) => f.key === key);
    const total = figureAt('total_points');
    const axisText = (a, v) => String(v);
    const swept = new Set(axes.map((a) => a.name));

    root.append(h('section', null, h('div', { class: 'row' },
      h('div', null, h('h2', null, 'Sweep'),
        h('p', null, `${sweep.combinations} combinations` +
          (data.kind === 'bars' ? `, path${multi ? 's' : ''} ${paths.join(', ')}` : '') +
          `; ranked by ${multi ? 'the lowest total over the paths' : 'total points'}.`),
        table([
          { label: 'swept setting', text: (a) => a.name },
          { label: 'values', text: (a) => a.values.map((v) => axisText(a, v)).join(', ') },
        ], axes, { id: 'axes' })),
      h('div', null, h('h2', null, 'Other settings'), settingsTable(data.settings, swept)))));

    // The heatmap: the result over two swept settings, the others at the
    // values of the best combination.
    const chooseAxis = (id, at, allowNone) => h('select', { id, disabled: !sweep.complete },
      allowNone ? h('option', { value: '' }, '(none)') : null,
      axes.map((a, k) => h('option', { value: k, selected: k === at }, a.name)));
    const xSelect = chooseAxis('heatmap-x', sweep.heatmap.x, false);
    const ySelect = chooseAxis('heatmap-y', sweep.heatmap.y, true);
    if (sweep.heatmap.y === null) {
      ySelect.value = '';
    }
    const others = h('p', { class: 'muted', id: 'heatmap-others' });
    const canvas = h('canvas', { class: 'heatmap', id: 'heatmap' });
    const tip = h('div', { class: 'tip', id: 'heatmap-tip', hidden: true });
    root.append(h('section', null, h('h2', null, 'Heatmap'),
      h('div', { class: 'filters' }, h('label', null, 'across ', xSelect), h('label', null, 'down ', ySelect),
        sweep.complete ? '' : h('span', { class: 'muted' }, '(the page holds the best rows only: the heatmap is the one asked for)')),
      others, h('div', { class: 'heatmap-box' }, canvas, tip)));

    let cells = null;
    function drawHeatmap() {
      if (rows.length === 0) {
        return;
      }
      const xa = Number(xSelect.value);
      const ya = ySelect.value === '' || Number(ySelect.value) === xa ? null : Number(ySelect.value);
      const best = rows[0];
      const xs = axes[xa].values;
      const ys = ya === null ? [null] : axes[ya].values;
      const grid = new Map();
      for (const row of rows) {
        let fits = true;
        for (let a = 0; a < axes.length && fits; a += 1) {
          fits = a === xa || a === ya || row[1][a] === best[1][a];
        }
        if (fits) {
          grid.set(`${xs.indexOf(row[1][xa])},${ya === null ? 0 : ys.indexOf(row[1][ya])}`, row);
        }
      }
      const fixed = axes.map((a, k) => (k === xa || k === ya ? null : `${a.name} = ${axisText(a, best[1][k])}`)).filter(Boolean);
      others.textContent = fixed.length ? `The others at their best: ${fixed.join(', ')}.` : '';
      let extreme = 0;
      for (const row of grid.values()) {
        extreme = Math.max(extreme, Math.abs(row[2]));
      }
      const left = 110;
      const top = 28;
      const bottom = 44;
      const right = 20;
      const width = Math.max(12, Math.min(90, Math.floor((Math.min(root.clientWidth, 1360) - left - right) / xs.length)));
      const height = Math.max(8, Math.min(36, Math.floor(440 / ys.length)));
      const cssWidth = left + width * xs.length + right;
      const cssHeight = top + height * ys.length + bottom;
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.round(cssWidth * ratio);
      canvas.height = Math.round(cssHeight * ratio);
      canvas.style.width = `${cssWidth}px`;
      canvas.style.height = `${cssHeight}px`;
      Object.assign(canvas.dataset, { left, top, cellWidth: width, cellHeight: height, columns: xs.length, rows: ys.length });
      const ctx = canvas.getContext('2d');
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, cssWidth, cssHeight);
      ctx.font = '12px system-ui, "DejaVu Sans", sans-serif';
      // White at 0, green for gains and red for losses, the deepest at the
      // largest size on the map.
      const mix = (v) => {
        const t = extreme > 0 ? Math.min(1, Math.abs(v) / extreme) : 0;
        const to = v >= 0 ? [26, 127, 55] : [207, 34, 46];
        return `rgb(${to.map((c) => Math.round(255 + (c - 255) * t)).join(',')})`;
      };
      for (let yi = 0; yi < ys.length; yi += 1) {
        for (let xi = 0; xi < xs.length; xi += 1) {
          const row = grid.get(`${xi},${yi}`);
          const x = left + xi * width;
          const y = top + (ys.length - 1 - yi) * height;
          ctx.fillStyle = row ? mix(row[2]) : '#eaeef2';
          ctx.fillRect(x, y, width, height);
          if (row && width >= 44 && height >= 16) {
            ctx.fillStyle = Math.abs(row[2]) > extreme * 0.6 ? '#ffffff' : '#1f2328';
            ctx.textAlign = 'center';
            ctx.textBaseline = 'middle';
            ctx.fillText(points(row[2]), x + width / 2, y + height / 2);
          }
          if (row === best) {
            ctx.strokeStyle = '#1f2328';
            ctx.lineWidth = 2;
            ctx.strokeRect(x + 1, y + 1, width - 2, height - 2);
          }
        }
      }
      ctx.fillStyle = '#59636e';
      ctx.textBaseline = 'top';
      ctx.textAlign = 'center';
      const every = Math.ceil(xs.length / Math.max(1, Math.floor((width * xs.length) / 50)));
      xs.forEach((v, xi) => {
        if (xi % every === 0) {
          ctx.fillText(axisText(axes[xa], v), left + xi * width + width / 2, top + height * ys.length + 4);
        }
      });
      ctx.fillStyle = '#1f2328';
      ctx.fillText(axes[xa].name, left + (width * xs.length) / 2, top + height * ys.length + 24);
      ctx.textAlign = 'right';
      ctx.textBaseline = 'middle';
      ctx.fillStyle = '#59636e';
      const everyY = Math.ceil(16 / height);
      ys.forEach((v, yi) => {
        if (v !== null && yi % everyY === 0) {
          ctx.fillText(axisText(axes[ya], v), left - 6, top + (ys.length - 1 - yi) * height + height / 2);
        }
      });
      ctx.textAlign = 'left';
      ctx.textBaseline = 'top';
      ctx.fillStyle = '#1f2328';
      ctx.fillText(ya === null ? `${multi ? 'lowest total' : 'total points'} by ${axes[xa].name}` :
        `${multi ? 'lowest total' : 'total points'}: ${axes[ya].name} down, ${axes[xa].name} across`, 4, 6);
      cells = { xs, ys, grid, left, top, width, height, xa, ya };
    }

    function figuresTable(row) {
      const head = h('tr', null, h('th', null, ''), paths.map((p) => h('th', { class: 'num' }, multi ? p : 'result')));
      return h('table', null, h('thead', null, head), h('tbody', null, figures.map((f, k) => h('tr', null,
        h('td', null, f.label), row[3].map((values) => h('td', { class: `num ${figureClass(f.format, values[k])}` },
          figureText(f.format, values[k])))))));
    }

    canvas.addEventListener('mousemove', (event) => {
      if (!cells) {
        return;
      }
      const bounds = canvas.getBoundingClientRect();
      const x = event.clientX - bounds.left;
      const y = event.clientY - bounds.top;
      const xi = Math.floor((x - cells.left) / cells.width);
      const yi = cells.ys.length - 1 - Math.floor((y - cells.top) / cells.height);
      const row = xi >= 0 && xi < cells.xs.length && yi >= 0 && yi < cells.ys.length ? cells.grid.get(`${xi},${yi}`) : null;
      if (!row) {
        tip.hidden = true;
        return;
      }
      tip.replaceChildren(h('div', null, h('strong', null, `rank ${row[0]}`), `: ${points(row[2])}`),
        h('div', null, axes.map((a, k) => `${a.name} = ${axisText(a, row[1][k])}`).join(', ')),
        figuresTable(row));
      tip.hidden = false;
      tip.style.left = `${Math.min(x + 14, canvas.clientWidth - 10)}px`;
      tip.style.top = `${y + 14}px`;
    });
    canvas.addEventListener('mouseleave', () => {
      tip.hidden = true;
    });
    xSelect.addEventListener('change', drawHeatmap);
    ySelect.addEventListener('change', drawHeatmap);

    // The ranked table; with a point value the rank's total and the
    // deepest drawdown also in money, as the text table has them.
    let shown = 200;
    const columns = [
      { label: 'rank', num: true, text: (r) => String(r[0]) },
      ...axes.map((a, k) => ({ label: a.name, num: true, text: (r) => axisText(a, r[1][k]) })),
      { label: multi ? 'lowest' : 'total', num: true, text: (r) => points(r[2]), cls: (r) => signClass(r[2]) },
    ];
    const moneyColumn = (what, at) => ({ label: moneyLabel(what), num: true, text: (r) => (r[4] && r[4][at]) || '', cls: (r) => (at === 0 ? signClass(r[2]) : '') });
    if (money) {
      columns.push(moneyColumn(multi ? 'lowest' : 'total', 0));
    }
    if (multi) {
      const totals = (r) => r[3].map((values) => values[total]);
      columns.push(
        { label: 'highest', num: true, text: (r) => points(most(totals(r))), cls: (r) => signClass(most(totals(r))) },
        { label: 'spread', num: true, text: (r) => fixed(most(totals(r)) - least(totals(r)), 1) },
        { label: '', text: (r) => (least(totals(r)) <= -Epsilon && most(totals(r)) >= Epsilon ? h('span', { class: 'flag' }, 'SIGN CHANGES') : '') },
        ...paths.map((p, k) => ({ label: p, num: true, text: (r) => points(r[3][k][total]), cls: (r) => signClass(r[3][k][total]) })));
      if (money) {
        columns.push(moneyColumn('drawdown', 1));
      }
    } else {
      figures.forEach((f, k) => {
        if (k !== total) {
          columns.push({ label: f.label, num: true, text: (r) => figureText(f.format, r[3][0][k]), cls: (r) => figureClass(f.format, r[3][0][k]) });
          if (money && f.key === 'max_drawdown') {
            columns.push(moneyColumn('max drawdown', 1));
          }
        }
      });
    }
    const ranked = h('div', { class: 'scroll' });
    const more = h('button', { type: 'button', onclick: () => { shown += 200; fillRanked(); } }, 'show more');
    const note = h('p', { class: 'muted' });
    function fillRanked() {
      ranked.replaceChildren(table(columns, rows.slice(0, shown), { id: 'ranking' }));
      more.hidden = rows.length <= shown;
      note.textContent = sweep.complete ? `${rows.length} combinations.` :
        `The best ${rows.length} of ${sweep.combinations} combinations (and the heatmap's cells); the tool's --csv writes them all.`;
    }
    root.append(h('section', null, h('h2', null, 'Ranking'), note, ranked, more));
    fillRanked();

    drawHeatmap();
    window.addEventListener('resize', drawHeatmap);
  }

  // ---- the report of a walk-forward -------------------------------------------

  function walkForwardReport() {
    const wf = data.walkForward;
    const figures = data.figures;
    const axes = wf.axes;
    const folds = wf.folds;
    const stitched = wf.stitched;
    const ran = folds.filter((f) => !f.skipped);
    const skipped = folds.filter((f) => f.skipped);
    const swept = new Set(axes.map((a) => a.name));
    const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
    const byFigure = wf.rankedBy !== 'total';

    // What was asked, and the stitched result.
    const asked = `Training ${wf.train}${wf.anchored ? ' (anchored at the first day)' : ''}, test ${wf.test}, ` +
      `step ${wf.step}: ${plural(folds.length, 'fold', 'folds')}` +
      (skipped.length > 0 ? `, ${skipped.length} skipped (windows without prices)` : '') + '. ' +
      `${plural(wf.combinations, 'combination', 'combinations')}, chosen on each training window by ${wf.rankTitle}` +
      (wf.minOrders > 0 ? ` among those with at least ${wf.minOrders} orders` : '') +
      (wf.paths.length > 0 ? `, on the ${wf.paths[0]} path` : '') + '.';
    const shownFigures = figures.filter((f) => !['not_opened', 'time_in_trade', 'average_time_in_trade'].includes(f.key));
    const stitchedTable = h('table', { id: 'stitched' }, h('tbody', null, shownFigures.map((f) => h('tr', null,
      h('td', null, f.label),
      h('td', { class: `num ${figureClass(f.format, stitched[f.key])}` }, figureText(f.format, stitched[f.key]), inMoney(stitched, f.key))))));
    const perDay = h('p', { id: 'per-day' },
      `Per day: ${points(wf.outOfSamplePerDay)} out of sample against ${points(wf.inSamplePerDay)} in sample` +
      (wf.efficiency !== null ? ` (${figureText('ratio', wf.efficiency)} of it)` : '') +
      `, over ${plural(wf.testDays, 'test day', 'test days')} and ${plural(wf.trainingDays, 'training day', 'training days')}.`);
    const changes = h('p', { id: 'changes' }, `The choice changed ${plural(wf.changes, 'time', 'times')} in ${plural(wf.chosen, 'fold', 'folds')}` +
      (ran.length > wf.chosen ? ` (${ran.length - wf.chosen} chose none)` : '') + '.');
    root.append(h('section', null, h('div', { class: 'row' },
      h('div', { class: 'narrow' }, h('h2', null, 'Walk-forward'), h('p', { id: 'asked' }, asked),
        table([
          { label: 'swept setting', text: (a) => a.name },
          { label: 'values', text: (a) => a.values.map(String).join(', ') },
        ], axes, { id: 'axes' }),
        h('h3', null, 'Other settings'), settingsTable(data.settings, swept)),
      h('div', null, h('h2', null, 'Out of sample, the test windows stitched'), stitchedTable, perDay, changes))));

    // The stitched equity and its drawdown.
    const equityBox = h('div', { class: 'chart equity', id: 'equity-chart' });
    const equityLegend = h('div', { class: 'legend', id: 'equity-legend' });
    let equityChart = null;
    const equityTools = toolbar(() => equityChart, 'equity-range');
    root.append(h('section', null, h('h2', null, 'Stitched equity and drawdown'),
      h('p', { class: 'muted' }, 'Points of the orders each fold\u2019s choice opened in its test window, one test window after another, ' +
        'by closing time (above), and the fall from the highest so far (below).'),
      equityTools.bar, equityBox, equityLegend));
    const testStart = ran.length > 0 ? least(ran.map((f) => f.testFrom)) : null;
    if (wf.equity.length === 0) {
      equityBox.replaceChildren(h('p', { class: 'muted' }, 'No order opened in a test window.'));
    } else {
      equityChart = newChart(equityBox, points);
      chartKeys(equityBox, equityChart);
      const start = Math.min(testStart, wf.equity[0][0]);
      const curve = [{ time: start, value: 0 }].concat(wf.equity.map((e) => ({ time: e[0], value: e[4] })));
      const fall = [{ time: start, value: 0 }].concat(wf.equity.map((e) => ({ time: e[0], value: -e[5] })));
      const format = { type: 'custom', formatter: points, minMove: 0.1 };
      const line = equityChart.addSeries(LC.LineSeries, { color: pathColors[0], lineWidth: 2, lineType: LC.LineType.WithSteps, priceFormat: format }, 0);
      line.setData(onePerTime(curve));
      const drawdown = equityChart.addSeries(LC.BaselineSeries, {
        baseValue: { type: 'price', price: 0 }, lineWidth: 1, priceFormat: format, lineType: LC.LineType.WithSteps,
        topLineColor: pathColors[0], bottomLineColor: pathColors[0],
        topFillColor1: 'rgba(0,0,0,0)', topFillColor2: 'rgba(0,0,0,0)',
        bottomFillColor1: 'rgba(207,34,46,0.10)', bottomFillColor2: 'rgba(207,34,46,0.35)',
      }, 1);
      drawdown.setData(deepestPerTime(fall));
      countPlaces(equityChart, curve);
      const panes = equityChart.panes();
      if (panes.length > 1) {
        panes[1].setHeight(110);
      }
      showAll(equityChart);
      refreshers.push(followRange(equityChart, equityTools.range));
      const foldAt = new Map(wf.equity.map((e) => [e[0], e[1]]));
      const legendAt = (param) => {
        const e = param && param.seriesData.get(line);
        const d = param && param.seriesData.get(drawdown);
        equityLegend.replaceChildren(h('span', null, h('span', { class: 'key', style: `background:${pathColors[0]}` }),
          `equity ${e ? points(e.value) : points(stitched.total_points)}` +
          (e ? '' : inMoney(stitched, 'total_points') ? ` (${withCurrency(stitched.money.total_points)})` : '') +
          `, drawdown ${d ? figureText('size', -d.value) : figureText('size', stitched.max_drawdown)}` +
          (d || !inMoney(stitched, 'max_drawdown') ? '' : ` (${withCurrency(stitched.money.max_drawdown)})`)),
        param && isNumber(param.time) ? h('span', { class: 'muted' },
          `  ${formatTime(param.time)}${foldAt.has(param.time) ? `, fold ${foldAt.get(param.time)}` : ''}`) : '');
      };
      legendAt(null);
      equityChart.subscribeCrosshairMove((param) => legendAt(param.time === undefined ? null : param));
    }

    // Out of sample against in sample, per day of each fold's windows.
    const dayBox = h('div', { class: 'chart per-day', id: 'per-day-chart' });
    const dayLegend = h('div', { class: 'legend', id: 'per-day-legend' });
    root.append(h('section', null, h('h2', null, 'Out of sample against in sample, per day'),
      h('p', { class: 'muted' }, 'Each fold at the start of its test window: the chosen combination\u2019s points per day on the test window ' +
        '(bars, green for a gain) and on the training window it was chosen on (the grey line). A choice that holds keeps the bars near the line.'),
      dayBox, dayLegend));
    const chosenFolds = ran.filter((f) => f.settings);
    if (chosenFolds.length === 0) {
      dayBox.replaceChildren(h('p', { class: 'muted' }, 'No fold chose a combination.'));
    } else {
      const dayChart = newChart(dayBox, points);
      const format = { type: 'custom', formatter: points, minMove: 0.1 };
      const bars = dayChart.addSeries(LC.HistogramSeries, { priceFormat: format, base: 0,
        lastValueVisible: false, priceLineVisible: false });
      bars.setData(chosenFolds.map((f) => ({ time: f.testFrom, value: f.outOfSample.perDay,
        color: f.outOfSample.perDay >= 0 ? 'rgba(26,127,55,0.75)' : 'rgba(207,34,46,0.75)' })));
      const trained = dayChart.addSeries(LC.LineSeries, { color: '#57606a', lineWidth: 2, priceFormat: format,
        lineVisible: false, pointMarkersVisible: true, pointMarkersRadius: 5, lastValueVisible: false,
        priceLineVisible: false });
      trained.setData(chosenFolds.map((f) => ({ time: f.testFrom, value: f.inSample.perDay })));
      countPlaces(dayChart, chosenFolds.map((f) => ({ time: f.testFrom })));
      showAll(dayChart);
      const foldOf = new Map(chosenFolds.map((f) => [f.testFrom, f]));
      const legendAt = (param) => {
        const f = param && isNumber(param.time) ? foldOf.get(param.time) : null;
        dayLegend.textContent = f
          ? `fold ${f.fold}, test ${f.testText}: ${points(f.outOfSample.perDay)} a day out of sample, ${points(f.inSample.perDay)} a day in sample`
          : `${points(wf.outOfSamplePerDay)} a day out of sample against ${points(wf.inSamplePerDay)} in sample, all folds together. Point at a fold for its own.`;
      };
      legendAt(null);
      dayChart.subscribeCrosshairMove(legendAt);
    }

    // The folds: the windows, the choice and how it did on both, its
    // changes, and the windows skipped for want of prices.
    const rankColumn = byFigure ? [`IS ${wf.rankTitle}`, `OOS ${wf.rankTitle}`] : [];
    const head = h('tr', null, ['fold', 'training (UTC days)', 'test', ...axes.map((a) => a.name),
      'in sample', 'per day', 'out of sample', 'per day', 'OOS rank', ...rankColumn, 'choice']
      .map((label, k) => h('th', { class: k === 0 || k > 2 ? 'num' : '' }, label)));
    const cell = (text, cls) => h('td', { class: `num ${cls || ''}`.trim() }, text);
    const rowsOfFolds = folds.map((f) => {
      const start = [cell(String(f.fold)), h('td', null, f.trainText), h('td', null, f.testText)];
      const rest = 2 + 5 + axes.length + rankColumn.length;
      if (f.skipped) {
        return h('tr', { class: 'skipped' }, start, h('td', { class: 'muted', colspan: rest - 2 }, `skipped: ${f.skipped}`));
      }
      if (!f.settings) {
        return h('tr', null, start, h('td', { class: 'muted', colspan: rest - 2 }, `no combination with ${wf.minOrders} orders to choose`));
      }
      const total = (w) => `${points(w.total)} (${w.orders})`;
      return h('tr', { class: f.changed ? 'changed' : '' }, start,
        f.settings.map((v) => cell(String(v))),
        cell(total(f.inSample), signClass(f.inSample.total)), cell(points(f.inSample.perDay), signClass(f.inSample.perDay)),
        cell(total(f.outOfSample), signClass(f.outOfSample.total)), cell(points(f.outOfSample.perDay), signClass(f.outOfSample.perDay)),
        cell(`${f.rank} of ${wf.combinations}`),
        byFigure ? [cell(f.inSample.figure), cell(f.outOfSample.figure)] : [],
        h('td', null, f.changed ? h('span', { class: 'flag change' }, 'changed') : ''));
    });
    root.append(h('section', null, h('h2', null, 'Folds'),
      h('p', { class: 'muted' }, 'Each fold\u2019s training window, the combination chosen on it, its result there and on the test window after it ' +
        '(orders in brackets), its rank among all the combinations on the test window, and whether the choice changed from the fold that ran before.'),
      h('div', { class: 'wide' }, h('table', { id: 'folds' }, h('thead', null, head), h('tbody', null, rowsOfFolds))),
      skipped.length > 0
        ? h('p', { class: 'muted', id: 'skipped' }, `Skipped for want of prices (a weekend, a holiday, a gap in the data): ` +
          `${skipped.length === 1 ? 'fold' : 'folds'} ${skipped.map((f) => f.fold).join(', ')}. Nothing is replayed, chosen or counted in them.`)
        : null));
  }

  // ---- the page ---------------------------------------------------------------

  const zoneLabel = (z) => (z === fileZone ? `${z} (the file's)`
    : z === localZone && z !== 'UTC' ? `${z} (this computer)` : z);
  const zoneSelect = h('select', { id: 'zone' }, zones.map((z) => h('option', { value: z }, zoneLabel(z))));
  zoneSelect.addEventListener('change', () => {
    zone = zoneSelect.value;
    for (const { chart } of charts) {
      chart.applyOptions({
        localization: { timeFormatter: (t) => formatTime(t) },
        timeScale: { tickMarkFormatter: (t, type) => tickLabel(t, type) },
      });
    }
    for (const refresh of refreshers.slice()) {
      refresh();
    }
  });
  root.append(h('header', null,
    h('h1', null, data.mode === 'sweep' ? 'tarnvex-replay sweep'
      : data.mode === 'walkForward' ? 'tarnvex-replay walk-forward' : 'tarnvex-replay'),
    h('span', { class: 'file', id: 'prices' }, data.prices),
    h('span', { class: 'muted' }, data.kind === 'bars' ? 'bars' : 'ticks'),
    data.mode === 'run' && data.runs.length > 0 && data.kind === 'bars'
      ? h('span', { class: 'muted', id: 'paths-label' }, `path${data.runs.length > 1 ? 's' : ''}: ${data.runs.map((r) => r.label).join(', ')}`)
      : null,
    h('label', { class: 'controls' }, 'times in ', zoneSelect)));

  if (data.mode === 'sweep') {
    sweepReport();
  } else if (data.mode === 'walkForward') {
    walkForwardReport();
  } else {
    runReport();
  }
  root.append(h('footer', null,
    'Written by tarnvex-replay. Charts drawn with TradingView Lightweight Charts\u2122 ',
    LC && LC.version ? LC.version() : '',
    ', Copyright (c) TradingView, Inc., ',
    h('a', { href: 'https://www.tradingview.com/', rel: 'noopener noreferrer' }, 'https://www.tradingview.com/'),
    ', under the Apache License 2.0 (its licence and notice are at the foot of the page).'));
}());
