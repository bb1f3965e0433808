// Where the web page's start-up goes, from Chromium's own trace (the DevTools protocol's Tracing
// through Playwright), in Debian's headless Chromium at 360x640 DPR 3 over 127.0.0.1, as the
// start-up bench loads it. Prints, per load and as medians over the loads:
//   - the page's own marks (performance.mark "velquin:..." from page.js and the program), in
//     milliseconds since the navigation began;
//   - the downloads (resource timing: start, end);
//   - the main thread's busy time between the marks, split by what ran (script, wasm compile,
//     animation frames, GPU waits);
//   - with --profile, the program's functions that took the most time (inclusive), from a CPU
//     profile; build with --profiling-funcs for their names (docs/web.md, "Start-up").
// Usage: node bench/web/trace.js [--loads N] [--profile] [--second] [--save trace.json] [site]
//   --second: each load is a second visit of a fresh context (the service worker's cache), in a
//             new tab after the first one closed, as the start-up bench loads it.
// Needs NODE_PATH=web/node_modules. Prints only; nothing here is a test.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('../../tests/web/harness');

const ROOT = path.resolve(__dirname, '..', '..');
const argv = process.argv.slice(2);
const flag = (name) => argv.includes(name);
const value = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const LOADS = Number(value('--loads', 3));
const SAVE = value('--save', '');
const positional = argv.filter((a, i) => !a.startsWith('--') &&
    !['--loads', '--save', '--rows', '--between'].includes(argv[i - 1]));
const SITE = positional[0] || process.env.VELQUIN_WEB_SITE || path.join(ROOT, 'build-web', 'site');

const median = (xs) => {
  const s = xs.filter((x) => x !== undefined).sort((a, b) => a - b);
  if (!s.length) return undefined;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const CATEGORIES = [
  'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'v8',
  'v8.wasm', 'disabled-by-default-v8.compile', 'loading', 'gpu', 'toplevel', 'blink',
  'disabled-by-default-devtools.timeline.frame', 'cc', 'viz',
];

// What a main-thread event is, for the split of busy time.
function kindOf(name) {
  if (/wasm|Wasm/.test(name)) return 'wasm compile';
  if (name === 'FireAnimationFrame') return 'animation frame';
  if (name === 'EvaluateScript' || name === 'v8.compile' || name === 'v8.run' ||
      name === 'CompileScript') return 'script load';
  if (name === 'FunctionCall' || name === 'TimerFire' || name === 'EventDispatch' ||
      name === 'v8.callFunction' || name === 'RunMicrotasks') return 'script';
  if (/ParseHTML|Layout|UpdateLayoutTree|Paint|PrePaint|Commit/.test(name)) return 'page';
  return null;
}

async function oneLoad(browser, url, second) {
  const context = await h.phoneContext(browser);
  const page = second ? await h.secondVisitTab(context, url) : await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (flag('--profile')) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
  }
  await browser.startTracing(page, { categories: CATEGORIES });
  await page.goto(url);
  await h.waitReady(page, 60000);
  await page.waitForTimeout(300);
  const timing = await page.evaluate(() => ({
    firstFrameMs: window.velquin.firstFrameMs,
    marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
    resources: performance.getEntriesByType('resource').map((r) => ({
      name: r.name.replace(/^.*\//, ''), start: r.startTime, end: r.responseEnd,
      worker: r.workerStart > 0, source: r.workerFinalSourceType || '',
    })),
    nav: (() => {
      const n = performance.getEntriesByType('navigation')[0];
      return { responseEnd: n.responseEnd, domInteractive: n.domInteractive,
        source: n.workerFinalSourceType || '', workerStart: n.workerStart };
    })(),
  }));
  const buffer = await browser.stopTracing();
  let profile = null;
  if (flag('--profile')) profile = (await cdp.send('Profiler.stop')).profile;
  await context.close();
  const trace = JSON.parse(buffer.toString());
  if (SAVE) fs.writeFileSync(SAVE, buffer);
  return { timing, trace: trace.traceEvents || trace, profile };
}

// Busy time of the page's main thread by kind, between consecutive marks.
function mainThreadSplit(events, timing) {
  const nav = events.find((e) => e.name === 'navigationStart' && e.cat.includes('user_timing') ||
      e.name === 'navigationStart');
  // The renderer's main thread: the one that ran the page's marks.
  const markEvent = events.find((e) => e.name.startsWith('velquin:'));
  if (!nav || !markEvent) return null;
  const pid = markEvent.pid;
  const tid = events.find((e) => e.pid === pid && e.name === 'thread_name' &&
      e.args.name === 'CrRendererMain')?.tid;
  const origin = markEvent.ts - timing.marks.find((m) => m[0] === markEvent.name)[1] * 1000;
  const bounds = [0, ...timing.marks.map((m) => m[1]), timing.firstFrameMs];
  const names = ['(page)', ...timing.marks.map((m) => m[0])];
  const split = names.map(() => ({}));
  const top = events.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.dur);
  // Only outermost kinds count (a FunctionCall inside an EvaluateScript is part of it).
  const kinds = top.map((e) => ({ kind: kindOf(e.name), start: (e.ts - origin) / 1000,
    end: (e.ts + e.dur - origin) / 1000, name: e.name })).filter((e) => e.kind)
      .sort((a, b) => a.start - b.start);
  const outer = [];
  for (const e of kinds) {
    const last = outer[outer.length - 1];
    if (last && e.start < last.end) continue;
    outer.push(e);
  }
  for (const e of outer) {
    for (let i = 0; i < bounds.length - 1; ++i) {
      const a = Math.max(e.start, bounds[i]);
      const b = Math.min(e.end, bounds[i + 1]);
      if (b > a) split[i][e.kind] = (split[i][e.kind] || 0) + (b - a);
    }
  }
  // The GPU process's main thread (WebGL commands, the compositor's raster), outermost events.
  const gpuPid = events.find((e) => e.name === 'process_name' && e.args.name === 'GPU Process')?.pid;
  const gpuTid = events.find((e) => e.pid === gpuPid && e.name === 'thread_name' &&
      e.args.name === 'CrGpuMain')?.tid;
  const gpuSplit = names.map(() => ({}));
  const gpuTop = events.filter((e) => e.pid === gpuPid && e.tid === gpuTid && e.ph === 'X' &&
      e.dur).map((e) => ({ start: (e.ts - origin) / 1000, end: (e.ts + e.dur - origin) / 1000,
    name: e.name })).sort((a, b) => a.start - b.start);
  const gpuOuter = [];
  for (const e of gpuTop) {
    const last = gpuOuter[gpuOuter.length - 1];
    if (last && e.start < last.end) {
      if (!last.inner && e.name !== last.name) last.inner = e.name;
      continue;
    }
    gpuOuter.push(e);
  }
  for (const e of gpuOuter) {
    for (let i = 0; i < bounds.length - 1; ++i) {
      const a = Math.max(e.start, bounds[i]);
      const b = Math.min(e.end, bounds[i + 1]);
      const key = e.inner ? `${e.name}>${e.inner}` : e.name;
      if (b > a) gpuSplit[i][key] = (gpuSplit[i][key] || 0) + (b - a);
    }
  }
  const gpu = events.filter((e) => e.pid === gpuPid && e.ph === 'X' && e.dur &&
      /Shader|Program|Compile|Link|TexImage|Decoder/.test(e.name));
  const gpuBy = {};
  for (const e of gpu) {
    const t = (e.ts - origin) / 1000;
    if (t > timing.firstFrameMs) continue;
    gpuBy[e.name] = (gpuBy[e.name] || 0) + e.dur / 1000;
  }
  const wasmEvents = events.filter((e) => e.cat && e.cat.includes('wasm'))
      .map((e) => [e.name, ((e.ts - origin) / 1000).toFixed(1), e.dur ? (e.dur / 1000).toFixed(1) : '']);
  return { names, split, gpuBy, wasmEvents, gpuSplit };
}

// Inclusive time per function (the program's named functions), from a CPU profile; with `window`
// ([from, to] in the trace's microseconds) only the samples taken within it.
function topFunctions(profile, count = 40, window = null) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const self = new Map();
  const dt = profile.timeDeltas;
  let at = profile.startTime;
  for (let i = 0; i < profile.samples.length; ++i) {
    at += dt[i];
    if (window && (at < window[0] || at > window[1])) continue;
    const d = (dt[i + 1] ?? dt[i]) / 1000;
    self.set(profile.samples[i], (self.get(profile.samples[i]) || 0) + d);
  }
  const incl = new Map();
  const selfBy = new Map();
  for (const [id, ms] of self) {
    const seen = new Set();
    const leaf = byId.get(id).callFrame.functionName || '(anonymous)';
    selfBy.set(leaf, (selfBy.get(leaf) || 0) + ms);
    for (let n = id; n !== undefined; n = parent.get(n)) {
      const name = byId.get(n).callFrame.functionName || '(anonymous)';
      if (seen.has(name)) continue;
      seen.add(name);
      incl.set(name, (incl.get(name) || 0) + ms);
    }
  }
  const rows = [...incl].filter(([n]) => !n.startsWith('(')).sort((a, b) => b[1] - a[1])
      .slice(0, count);
  return rows.map(([n, ms]) => [n, ms, selfBy.get(n) || 0]);
}

async function main() {
  const server = await h.serve(SITE);
  const browser = await h.launch();
  const loads = [];
  try {
    for (let i = 0; i < LOADS; ++i) loads.push(await oneLoad(browser, server.url, flag('--second')));
  } finally {
    await browser.close();
    server.stop();
  }
  const fmt = (x) => (x === undefined ? '-' : x.toFixed(0).padStart(5));
  console.log(`first frame: ${loads.map((l) => l.timing.firstFrameMs).join(' ')} ms`);
  console.log('marks (ms since navigation; median, then each load):');
  for (const [name] of loads[0].timing.marks) {
    const xs = loads.map((l) => l.timing.marks.find((m) => m[0] === name)?.[1]);
    console.log(`  ${fmt(median(xs))}  ${name.padEnd(34)} [${xs.map(fmt).join(' ')}]`);
  }
  const n0 = loads[0].timing.nav;
  console.log(`page: answered at ${n0.responseEnd.toFixed(0)} ms` +
      (n0.source ? ` (service worker route: ${n0.source}, worker start ${n0.workerStart.toFixed(0)})` : ''));
  console.log('downloads (start..end, ms; first load):');
  for (const r of loads[0].timing.resources) {
    console.log(`  ${r.name.padEnd(24)} ${fmt(r.start)} ..${fmt(r.end)}${r.worker ? `  (worker ${r.source})` : ''}`);
  }
  const splits = loads.map((l) => mainThreadSplit(l.trace, l.timing)).filter(Boolean);
  if (splits.length) {
    console.log('main thread busy between marks (median ms by kind):');
    const s0 = splits[0];
    for (let i = 0; i < s0.names.length; ++i) {
      const kinds = new Set(splits.flatMap((s) => Object.keys(s.split[i] || {})));
      const parts = [...kinds].map((k) => `${k} ${median(splits.map((s) => (s.split[i] || {})[k] || 0)).toFixed(0)}`);
      console.log(`  after ${s0.names[i].padEnd(34)} ${parts.join(', ')}`);
    }
    console.log('GPU process main thread between marks (last load, ms; its largest items):');
    const sl = splits[splits.length - 1];
    for (let i = 0; i < sl.names.length; ++i) {
      const items = Object.entries(sl.gpuSplit[i]).sort((a, b) => b[1] - a[1]);
      const total = items.reduce((t, [, ms]) => t + ms, 0);
      console.log(`  after ${sl.names[i].padEnd(30)} ${total.toFixed(0).padStart(4)}: ` +
          items.slice(0, 3).map(([n, ms]) => `${n} ${ms.toFixed(0)}`).join(', '));
    }
    console.log('GPU process before the first frame (first load, ms):');
    for (const [n, ms] of Object.entries(s0.gpuBy).sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      console.log(`  ${ms.toFixed(1).padStart(7)}  ${n}`);
    }
    console.log('wasm events (first load: name, ms since navigation, duration):');
    for (const e of s0.wasmEvents.slice(0, 30)) console.log(`  ${e.join('  ')}`);
  }
  if (flag('--profile')) {
    console.log('functions by inclusive time (last load, ms; self):');
    const last = loads[loads.length - 1];
    let window = null;
    const between = value('--between', '');  // "mark a,mark b": only the samples between them
    if (between) {
      const [a, b] = between.split(',').map((n) => last.trace.find((e) => e.name === `velquin:${n}`));
      if (a && b) window = [a.ts, b.ts];
      console.log(window ? `(between ${between}: ${((window[1] - window[0]) / 1000).toFixed(1)} ms)` :
          `(no marks ${between})`);
    }
    for (const [n, ms, self] of topFunctions(last.profile, Number(value('--rows', 40)), window)) {
      console.log(`  ${ms.toFixed(1).padStart(7)} ${self.toFixed(1).padStart(6)}  ${n.slice(0, 110)}`);
    }
  }
}

main().catch((e) => {
  console.error(`web trace: ${e.stack || e}`);
  process.exit(1);
});
