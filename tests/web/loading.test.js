// The game's page loading over a slow line from a server that compresses its answers: both
// downloads start from the page's <head>, the program is fetched once, and the loading bar follows
// the bytes that arrive against the real sizes written into the page (not the compressed
// Content-Length), never moves back, and reaches 100 % only with the first frame on screen.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const game = h.pages().find((p) => p.name === 'game');
const THROUGHPUT = 200 * 1024;  // bytes per second: a slow phone line

describe('the loading bar (game)', () => {
  let server;
  let browser;
  before(async () => {
    assert.ok(game, 'the game page is built');
    server = await h.serve(game.dir, { gzip: true });
    browser = await h.launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  it('follows the bytes received behind a compressing, throttled server', async () => {
    const context = await h.phoneContext(browser);
    const { page, cdp, record } = await h.openPage(context, server.url);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: THROUGHPUT, uploadThroughput: THROUGHPUT,
    });
    const wasm = [];
    page.on('response', async (r) => {
      if (r.url().endsWith('/velquin.wasm')) {
        wasm.push({ encoding: await r.headerValue('content-encoding'),
          type: await r.headerValue('content-type') });
      }
    });
    await page.goto(server.url, { waitUntil: 'commit' });
    // The bar partway, for the eye.
    for (let f = 0; f < 0.35;) {
      await new Promise((r) => setTimeout(r, 40));
      f = await page.evaluate(() => (window.velquin ? window.velquin.progress : 0));
    }
    await h.screenshot(page, 'game-loading');
    assert.ok(await page.isVisible('#loading'), 'a slow download shows the loading screen');
    await h.waitReady(page, 90000);
    const seen = await page.evaluate(() => {
      const entry = (name) => performance.getEntriesByType('resource')
          .find((e) => e.name.endsWith(`/${name}`));
      const w = entry('velquin.wasm');
      const js = entry('page.js');
      return {
        log: window.velquin.progressLog,
        firstFrameMs: window.velquin.firstFrameMs,
        wasm: { start: w.startTime, responseStart: w.responseStart, end: w.responseEnd,
          initiator: w.initiatorType, body: w.decodedBodySize, wire: w.encodedBodySize },
        pageJsEnd: js.responseEnd,
        size: Number(/velquin\.wasm=(\d+)/.exec(
            document.querySelector('meta[name="velquin-sizes"]').content)[1]),
        bar: document.getElementById('loading-bar').style.width,
      };
    });
    await context.close();

    assert.equal(wasm.length, 1, 'the program is downloaded once (the preload is the fetch)');
    assert.equal(wasm[0].encoding, 'gzip', 'the server compressed it');
    assert.match(wasm[0].type, /^application\/wasm/);
    assert.equal(seen.wasm.initiator, 'link', 'asked for by the page head');
    assert.ok(seen.wasm.start < seen.pageJsEnd, 'the program download starts before page.js is in');
    assert.equal(seen.size, seen.wasm.body, 'the size in the page is the real size');
    assert.ok(seen.wasm.wire < seen.size * 0.6, 'compressed on the wire');

    const { log } = seen;
    for (let i = 1; i < log.length; ++i) {
      assert.ok(log[i][1] >= log[i - 1][1], `never back: ${JSON.stringify(log.slice(i - 1, i + 1))}`);
    }
    const last = log[log.length - 1];
    assert.equal(last[1], 1, 'full at the end');
    assert.ok(log.filter(([, f]) => f >= 0.999).length === 1 && last[0] <= seen.firstFrameMs + 1,
        '100 % only with the first frame');
    // While the bytes arrive the bar stays below 90 % and moves with them: at the middle of the
    // download it shows about half of 90 %, not the compressed share of the body.
    const during = log.filter(([t]) => t < seen.wasm.end - 5);
    assert.ok(during.every(([, f]) => f <= 0.9), 'no more than 90 % before the last byte');
    const mid = (seen.wasm.responseStart + seen.wasm.end) / 2;
    const atMid = log.reduce((best, e) => (Math.abs(e[0] - mid) < Math.abs(best[0] - mid) ? e : best));
    assert.ok(atMid[1] > 0.2 && atMid[1] < 0.7,
        `halfway through the download the bar shows ${atMid[1]} (${JSON.stringify(log)})`);
    assert.ok(during.length >= 10, `the bar moved in many steps: ${during.length}`);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(record.failed, []);
  });
});
