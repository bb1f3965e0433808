// The same feel at any frame rate, in the browser: the page's animation frames are throttled to a
// set rate, and a slow drag over the steering speed times the screen width moves the runner by
// the steering half-width (within 10 %) on two phones and at two rates. Then the pause: the page
// hidden and shown again during a run keeps the game paused behind "Paused, tap to go on" until
// a tap, and the run goes on after it.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const game = h.pages().find((p) => p.name === 'game');
const SPEED = 0.4;  // the steering's drag sensitivity: the share of the width that moves widthLimit

// A phone context whose page gets at most `fps` animation frames a second (0: as many as the
// browser gives); window.__frames counts the frames the page was given.
async function phone(browser, { width, height, dpr }, fps) {
  const context = await browser.newContext({
    viewport: { width, height }, deviceScaleFactor: dpr, hasTouch: true, isMobile: true,
  });
  await context.addInitScript((rate) => {
    // Every callback of an allowed frame runs (they share its time stamp); the others wait.
    const raf = window.requestAnimationFrame.bind(window);
    let last = -1e9;
    window.__frames = 0;
    window.requestAnimationFrame = (cb) => {
      const gated = (t) => {
        if (t !== last) {
          if (rate > 0 && t - last < 1000 / rate - 2) return raf(gated);
          last = t;
          window.__frames += 1;
        }
        return cb(t);
      };
      return raf(gated);
    };
  }, fps);
  return context;
}

async function startRun(context, url) {
  const { page, cdp, record } = await h.openPage(context, url);
  await page.goto(url);
  await h.waitReady(page, 60000);
  const s = await h.waitState(page, (st) => st.playState === 'Wait' && st.panel === 'Main' &&
      Boolean(st.buttons && st.buttons.start), 20000);
  await new Promise((r) => setTimeout(r, 500));  // the title has been seen
  await h.tap(cdp, s.buttons.start[0], s.buttons.start[1]);
  await h.waitState(page, (st) => st.playState === 'Walk', 5000);
  return { page, cdp, record };
}

// Drags by `dx` CSS pixels over about `ms`, then waits for the runner to settle; its move.
async function dragBy(page, cdp, dx, ms) {
  const before = (await h.state(page)).runnerX;
  const moves = 12;  // each touch event costs the page time on a busy machine: few, real steps
  await h.touch(cdp, h.dragPoints([180 - dx / 2, 400], [180 + dx / 2, 400], moves),
      { stepMs: ms / moves });
  await new Promise((r) => setTimeout(r, 700));
  const s = await h.state(page);
  assert.equal(s.playState, 'Walk', 'the run is still on');
  return s.runnerX - before;
}

describe('steering at any frame rate', () => {
  let server;
  let browser;
  before(async () => {
    assert.ok(game, 'the game page is built');
    server = await h.serve(game.dir);
    browser = await h.launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  const phones = [{ width: 360, height: 640, dpr: 3 }, { width: 412, height: 915, dpr: 2.625 }];
  for (const p of phones) {
    for (const fps of [24, 8]) {
      it(`${p.width}x${p.height} at DPR ${p.dpr}, at most ${fps} frames a second`,
          async () => {
            const context = await phone(browser, p, fps);
            const { page, cdp, record } = await startRun(context, server.url);
            const limit = (await h.state(page)).widthLimit;
            assert.ok(limit > 0, `the steering half-width: ${limit}`);
            // Half a calibrated drag right from the middle, then a whole one left: neither reaches
            // the edge, so a wrong ratio shows as a wrong distance.
            const right = await dragBy(page, cdp, SPEED * p.width / 2, 1000);
            const left = await dragBy(page, cdp, -SPEED * p.width, 2000);
            const t0 = await page.evaluate(() => [performance.now(), window.__frames]);
            await new Promise((r) => setTimeout(r, 1000));
            const t1 = await page.evaluate(() => [performance.now(), window.__frames]);
            const rate = (t1[1] - t0[1]) / ((t1[0] - t0[0]) / 1000);
            if (fps) assert.ok(rate < fps * 1.2, `throttled to ${rate.toFixed(1)} frames a second`);
            assert.ok(Math.abs(right - limit / 2) <= 0.1 * limit / 2,
                `half a drag moved ${right.toFixed(3)}, want ${limit / 2} (${rate.toFixed(1)} fps)`);
            assert.ok(Math.abs(-left - limit) <= 0.1 * limit,
                `a whole drag moved ${left.toFixed(3)}, want -${limit} (${rate.toFixed(1)} fps)`);
            await h.screenshot(page, `steer-${p.width}-${fps}fps`);
            assert.deepEqual(record.errors, []);
            await context.close();
          });
    }
  }

  it('hidden and shown during a run waits behind the pause layer for a tap', async () => {
    const context = await phone(browser, phones[0], 0);  // not throttled
    const { page, cdp, record } = await startRun(context, server.url);
    await h.setHidden(page, true);
    await h.waitState(page, (st) => st.paused === true, 3000);
    await h.setHidden(page, false);
    await new Promise((r) => setTimeout(r, 300));
    const held = await h.state(page);
    await new Promise((r) => setTimeout(r, 700));
    const still = await h.state(page);
    assert.equal(still.paused, true, 'back, but still paused');
    assert.equal(still.playState, 'Walk');
    assert.equal(still.frame, held.frame, 'the world does not step behind the layer');
    await h.screenshot(page, 'pause-layer');
    await h.tap(cdp, 180, 320);
    const going = await h.waitState(page, (st) => st.paused === false, 3000);
    await h.waitState(page, (st) => st.frame > going.frame + 10, 3000);
    assert.equal((await h.state(page)).playState, 'Walk', 'the tap did not end or steer the run');
    assert.deepEqual(record.errors, []);
    await context.close();
  });
});
