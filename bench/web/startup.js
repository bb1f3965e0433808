// Start-up and frame benchmark of the web page, in Debian's headless Chromium at 360x640 DPR 3 over
// 127.0.0.1. Prints, never judges (CI only shows the figures):
//   - first frame: the game's page and the floor (web/floor: emcc -Oz, a cleared canvas and one
//     triangle), loaded interleaved in fresh browser contexts (nothing cached), medians and their
//     ratio (goal: at most 1.5), after one round that warms the browser up and is not counted;
//     also the median of each round's own ratio (the two loads of a round are close in time);
//   - a second visit: a new tab of the same context, after the first one closed, loading the page
//     again (from the service worker's cache; a new tab is a new renderer process, which compiles
//     the program's functions again), against the floor's second visit (goal: at most 1.2);
//   - frame time: the program's own work per frame during an automatic run (median, 95th
//     percentile), in milliseconds.
// Usage: node bench/web/startup.js [loads]   (default 5). Pages: $VELQUIN_WEB_SITE (build-web/site)
// and $VELQUIN_WEB_FLOOR (build-web/floor). Needs NODE_PATH=web/node_modules.
// $VELQUIN_WEB_JS_FLAGS: V8 switches for the browser, e.g. "--wasm-compilation-hints" to see the
// page as a browser that reads its compile hints would start it (docs/web.md, "Compile hints").
'use strict';

const path = require('node:path');
const h = require('../../tests/web/harness');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = process.env.VELQUIN_WEB_SITE || path.join(ROOT, 'build-web', 'site');
const FLOOR = process.env.VELQUIN_WEB_FLOOR || path.join(ROOT, 'build-web', 'floor');
const LOADS = Number(process.argv[2] || 5);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) * p)];

// First frame of one load, milliseconds since the navigation began.
async function firstFrame(page, url, isGame) {
  await page.goto(url);
  if (isGame) {
    await h.waitReady(page, 60000);
    return page.evaluate(() => window.velquin.firstFrameMs);
  }
  const handle = await page.waitForFunction(() => window.floorFirstFrameMs, null,
      { timeout: 30000 });
  return handle.jsonValue();
}

async function main() {
  const game = await h.serve(SITE);
  const floor = await h.serve(FLOOR);
  const flags = process.env.VELQUIN_WEB_JS_FLAGS || '';
  const browser = await h.launch(flags ? [`--js-flags=${flags}`] : []);
  try {
    const cold = { game: [], floor: [] };
    const warm = { game: [], floor: [] };
    // Round 0 warms the browser up and is not counted: the first page a fresh browser draws pays
    // for starting its GPU side (about half a second), and it would always be the floor's.
    for (let i = 0; i <= LOADS; ++i) {
      for (const [name, server] of [['floor', floor], ['game', game]]) {
        const context = await h.phoneContext(browser);
        const page = await context.newPage();
        const first = await firstFrame(page, server.url, name === 'game');
        if (i > 0) cold[name].push(first);
        if (name === 'game') {  // let the service worker take the page before the second visit
          await page.evaluate(() => Promise.race([
            navigator.serviceWorker ? navigator.serviceWorker.ready : Promise.resolve(),
            new Promise((r) => setTimeout(r, 3000)),
          ]));
        }
        // A second visit is a later one: the first tab is gone (its GL context and frames
        // released), and a new tab of the same browser profile opens the page from its caches.
        await page.close();
        await new Promise((r) => setTimeout(r, 500));
        const again = await context.newPage();
        const second = await firstFrame(again, server.url, name === 'game');
        if (i > 0) warm[name].push(second);
        await context.close();
      }
    }
    // Also the median of each round's own ratio: a round's two loads are next to each other in
    // time, so a machine that speeds up or slows down during the run moves both alike.
    const line = (label, r) => {
      const g = median(r.game);
      const f = median(r.floor);
      const paired = median(r.game.map((x, i) => x / r.floor[i]));
      const how = flags ? `${label}, V8 ${flags}` : label;
      console.log(`web start-up (${how}): game ${g.toFixed(0)} ms, floor ${f.toFixed(0)} ms, ` +
        `ratio ${(g / f).toFixed(2)} (per round ${paired.toFixed(2)})  ` +
        `[game ${r.game.map(Math.round).join(' ')}; floor ${r.floor.map(Math.round).join(' ')}]`);
    };
    line(`first visit, median of ${LOADS}`, cold);
    line(`second visit, median of ${LOADS}`, warm);

    const context = await h.phoneContext(browser);
    const page = await context.newPage();
    await page.goto(`${game.url}?autoplay=1&seed=7`);
    await h.waitReady(page, 60000);
    await h.waitState(page, (s) => s.playState === 'Walk', 20000);
    await page.waitForTimeout(5000);
    const times = await page.evaluate(() => window.velquin.frameTimes());
    console.log(`web frame (automatic run, ${times.length} frames): median ` +
      `${median(times).toFixed(2)} ms, 95th percentile ${percentile(times, 0.95).toFixed(2)} ms`);
    await context.close();
  } finally {
    await browser.close();
    game.stop();
    floor.stop();
  }
}

main().catch((e) => {
  console.error(`web bench: ${e.stack || e}`);
  process.exit(1);
});
