// Shared set-up of the browser tests: serves a built page folder on 127.0.0.1, launches Debian's
// Chromium through playwright-core in a phone-like context, records console errors and requests,
// and drives touches through the DevTools protocol (one touch point, like a finger).
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const PHONE = { width: 360, height: 640, deviceScaleFactor: 3 };
const OUT_DIR = process.env.VELQUIN_WEB_OUT || path.join(ROOT, 'build-web', 'test-output', 'web');

// Full path of Chromium on PATH (Debian's /usr/bin/chromium); playwright downloads nothing.
function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
      if (found) return found;
    } catch (_) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH; run scripts/setup.sh');
}

// Starts web/serve.py on a free port; resolves to { url, stop() }. `gzip`: compress responses.
function serve(folder, { gzip = false } = {}) {
  return new Promise((resolve, reject) => {
    const args = [path.join(ROOT, 'web', 'serve.py'), folder, '--port', '0', '--quiet'];
    if (gzip) args.push('--gzip');
    const child = spawn('python3', args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    process.once('exit', () => child.kill('SIGTERM'));  // no server outlives a crashed test run
    child.on('exit', (code) => reject(new Error(`serve.py exited with ${code}: ${stderr}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      const m = / at (http:\/\/127\.0\.0\.1:\d+\/)$/.exec(line);
      if (!m) return reject(new Error(`serve.py said: ${line}`));
      child.removeAllListeners('exit');
      resolve({ url: m[1], stop: () => child.kill('SIGTERM') });
    });
  });
}

// `extra`: more command-line switches (the benches' `--js-flags=...`).
async function launch(extra = []) {
  // SwiftShader's WebGL2 on the CPU: no GPU in CI, and the output is the same on every machine.
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--autoplay-policy=no-user-gesture-required', ...extra];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// A phone: 360x640 CSS pixels at device pixel ratio 3, touch, mobile viewport.
async function phoneContext(browser) {
  return browser.newContext({
    viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.deviceScaleFactor,
    hasTouch: true,
    isMobile: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
        'Chrome/124.0 Mobile Safari/537.36',
  });
}

// Opens a page that records console errors, page errors, failed and foreign requests.
async function openPage(context, origin) {
  const page = await context.newPage();
  // `logs`: each console.log's arguments as values, in order (settled by `await logLines(record)`).
  const record = { errors: [], warnings: [], foreign: [], failed: [], logs: [] };
  page.on('console', (m) => {
    if (m.type() === 'error') record.errors.push(m.text());
    if (m.type() === 'warning') record.warnings.push(m.text());
    if (m.type() === 'log') {
      record.logs.push(Promise.all(m.args().map((a) => a.jsonValue().catch(() => null))));
    }
  });
  page.on('pageerror', (e) => record.errors.push(`pageerror: ${e.message}`));
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin) && !u.startsWith('data:')) record.foreign.push(u);
  });
  page.on('requestfailed', (r) => record.failed.push(`${r.url()} ${r.failure()?.errorText}`));
  const cdp = await context.newCDPSession(page);
  return { page, record, cdp };
}

// The console.log calls so far, each as its list of arguments.
const logLines = (record) => Promise.all(record.logs);

async function waitReady(page, timeout = 20000) {
  await page.waitForFunction(() => window.velquin && (window.velquin.ready || window.velquin.failed),
      null, { timeout });
  const failed = await page.evaluate(() => window.velquin.failed);
  if (failed) throw new Error(`page failed to start: ${failed}`);
}

const state = (page) => page.evaluate(() => window.velquin.state());

// Polls the program's state until `predicate(state)` holds; returns that state. The predicate
// runs here in node: the page's content policy forbids evaluating strings in it.
async function waitState(page, predicate, timeout = 10000) {
  const until = Date.now() + timeout;
  let last = null;
  for (;;) {
    last = await state(page);
    if (last && predicate(last)) return last;
    if (Date.now() > until) {
      throw new Error(`state never matched ${predicate}; last: ${JSON.stringify(last)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// One finger: down at (x, y) in CSS pixels of the viewport, optional moves, up.
async function touch(cdp, points, { stepMs = 16 } = {}) {
  const [first, ...rest] = points;
  await cdp.send('Input.dispatchTouchEvent',
      { type: 'touchStart', touchPoints: [{ x: first[0], y: first[1], id: 1 }] });
  for (const [x, y] of rest) {
    await new Promise((r) => setTimeout(r, stepMs));
    await cdp.send('Input.dispatchTouchEvent',
        { type: 'touchMove', touchPoints: [{ x, y, id: 1 }] });
  }
  await new Promise((r) => setTimeout(r, stepMs));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const tap = (cdp, x, y) => touch(cdp, [[x, y]]);

// A straight drag in `steps` moves.
function dragPoints(from, to, steps = 10) {
  const out = [];
  for (let i = 0; i <= steps; ++i) {
    out.push([from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps]);
  }
  return out;
}

async function screenshot(page, name) {
  fs.mkdirSync(OUT_DIR, { recursive: true });
  const file = path.join(OUT_DIR, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// Mean absolute difference per channel (0..255) and the share of pixels where a channel differs
// by more than 48, of two images (URLs the page may load: data: URLs) scaled to w x h2 in `page`.
// `skip` lists rectangles [x0, y0, x1, y1] of the w x h2 picture left out of the comparison
// (parts that animate on their own, whose phase two launches cannot share).
function compareImages(page, a, b, w, h2, skip = []) {
  return page.evaluate(async ({ a, b, w, h2, skip }) => {
    const load = (src) => new Promise((ok, fail) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = () => fail(new Error('image does not load'));
      img.src = src;
    });
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h2;
      const g = c.getContext('2d');
      g.imageSmoothingQuality = 'high';
      g.drawImage(img, 0, 0, w, h2);
      return g.getImageData(0, 0, w, h2).data;
    };
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const pa = pixels(ia), pb = pixels(ib);
    const skipped = (i) => {
      const x = (i / 4) % w, y = Math.floor(i / 4 / w);
      return skip.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);
    };
    let sum = 0, far = 0, n = 0;
    for (let i = 0; i < pa.length; i += 4) {
      if (skipped(i)) continue;
      ++n;
      let worst = 0;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(pa[i + k] - pb[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 48) ++far;
    }
    return { sizes: [ia.width, ia.height, ib.width, ib.height], mean: sum / (3 * n), far: far / n };
  }, { a, b, w, h2, skip });
}

// The page folders this run tests: the probe always, the game when it is built. `hook` tells
// whether the program exports the test hook velquin_state_json (docs/web.md).
function pages() {
  const list = [];
  for (const [name, env] of [['probe', 'VELQUIN_WEB_PROBE'], ['game', 'VELQUIN_WEB_SITE']]) {
    const dir = process.env[env];
    const js = dir && path.join(dir, 'velquin.js');
    if (js && fs.existsSync(js)) {
      list.push({ name, dir, hook: fs.readFileSync(js, 'utf8').includes('_velquin_state_json') });
    }
  }
  return list;
}

// Makes the page believe it was hidden (true) or shown again (false), as a phone does when the
// player switches apps: the document's visibility changes and the page hears of it.
function setHidden(page, hidden) {
  return page.evaluate((hid) => {
    Object.defineProperty(document, 'hidden', { value: hid, configurable: true });
    Object.defineProperty(document, 'visibilityState',
        { value: hid ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Away and back between two frames, as on a phone (it runs no frame while the page is hidden).
function awayAndBack(page) {
  return page.evaluate(() => {
    for (const hid of [true, false]) {
      Object.defineProperty(document, 'hidden', { value: hid, configurable: true });
      Object.defineProperty(document, 'visibilityState',
          { value: hid ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }
  });
}

// A player's second visit, as the start-up bench has it: the page loaded once in `context`, the
// service worker given time to take it, that tab closed; resolves to a new tab, not yet navigated.
async function secondVisitTab(context, url) {
  const first = await context.newPage();
  await first.goto(url);
  await waitReady(first, 60000);
  await first.evaluate(() => Promise.race([
    navigator.serviceWorker ? navigator.serviceWorker.ready : Promise.resolve(),
    new Promise((r) => setTimeout(r, 3000)),
  ]));
  await first.close();
  await new Promise((r) => setTimeout(r, 500));
  return context.newPage();
}

// The game's functions the browser compiled on their first call from the navigation of `page` to
// `url` until its first frame was on screen (the "velquin:first frame" mark), as function indices
// from Chromium's trace (wasm.CompileLazy events).
async function firstCallCompiles(browser, page, url) {
  await browser.startTracing(page, { categories: ['v8.wasm', 'blink.user_timing'] });
  await page.goto(url);
  await waitReady(page, 60000);
  await page.waitForTimeout(300);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const events = trace.traceEvents || trace;
  const shown = events.find((e) => e.name === 'velquin:first frame');
  if (!shown) throw new Error('the trace has no "velquin:first frame" mark');
  return events.filter((e) => e.name === 'wasm.CompileLazy' && e.pid === shown.pid &&
      e.ts <= shown.ts).map((e) => e.args.func_index);
}

// The native program the comparing tests run (built by tests/web/run.sh when missing).
const NATIVE = process.env.VELQUIN_NATIVE_APP || path.join(ROOT, 'build', 'app', 'velquin');

// For a describe() whose tests compare the game's page with the native program: serves the game
// page, launches the browser and makes a scratch folder before its tests, and undoes it all after.
// Returns an object whose `server`, `browser` and `dir` are set by then.
function gameAndNative(scratchPrefix) {
  const { before, after } = require('node:test');
  const os = require('node:os');
  const env = { dir: fs.mkdtempSync(path.join(os.tmpdir(), scratchPrefix)) };
  before(async () => {
    const game = pages().find((p) => p.name === 'game');
    if (!game || !game.hook) throw new Error('the game page is not built (tests/web/run.sh)');
    if (!fs.existsSync(NATIVE)) {
      throw new Error(`the native program is not built (${NATIVE}); run scripts/build.sh`);
    }
    env.server = await serve(game.dir);
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    env.server?.stop();
    fs.rmSync(env.dir, { recursive: true, force: true });
  });
  return env;
}

module.exports = {
  NATIVE, gameAndNative, awayAndBack, secondVisitTab, firstCallCompiles,
  PHONE, OUT_DIR, serve, launch, phoneContext, openPage, logLines, waitReady, state, waitState, touch, tap,
  dragPoints, screenshot, pages, compareImages, setHidden,
};
