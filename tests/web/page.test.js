// The page shell and the web backend in a phone-sized headless Chromium: a clean load, the canvas
// at the device pixel ratio through resizes and turns, no browser gestures, pause while hidden,
// the lost-context message. Runs on the probe page and, once it is built, on the game's page.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const pages = h.pages();
if (pages.length === 0) throw new Error('no built page: set VELQUIN_WEB_PROBE / VELQUIN_WEB_SITE');

// Canvas box in CSS pixels and drawing-buffer size, as the page has them now.
const canvasInfo = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  return { left: r.left, top: r.top, cssW: r.width, cssH: r.height, w: c.width, h: c.height,
    dpr: devicePixelRatio, vw: innerWidth, vh: innerHeight };
});

async function waitCanvasFits(page, timeout = 5000) {
  await page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return Math.abs(c.width - r.width * devicePixelRatio) <= 1 &&
        Math.abs(c.height - r.height * devicePixelRatio) <= 1;
  }, null, { timeout }).catch(() => {});
  return canvasInfo(page);
}

for (const target of pages) {
  describe(`page shell (${target.name})`, () => {
    let server;
    let browser;
    before(async () => {
      server = await h.serve(target.dir);
      browser = await h.launch();
    });
    after(async () => {
      await browser?.close();
      server?.stop();
    });

    it('loads with no console error, only from its own folder, canvas sharp at DPR', async () => {
      const context = await h.phoneContext(browser);
      const { page, record } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      await page.waitForTimeout(500);  // a few frames, so errors of the running loop show too
      const info = await waitCanvasFits(page);
      await h.screenshot(page, `${target.name}-loaded`);
      const firstFrameMs = await page.evaluate(() => window.velquin.firstFrameMs);
      console.log(`${target.name}: page to first frame ${firstFrameMs} ms`);
      assert.deepEqual(record.errors, []);
      assert.deepEqual(record.failed, []);
      assert.deepEqual(record.foreign, []);
      assert.equal(await page.isVisible('#loading'), false, 'loading screen gone');
      assert.deepEqual([info.left, info.top, info.cssW, info.cssH], [0, 0, 360, 640]);
      assert.deepEqual([info.w, info.h], [360 * h.PHONE.deviceScaleFactor,
        640 * h.PHONE.deviceScaleFactor], 'drawing buffer at the device pixel ratio');
      if (target.hook) {
        const s = await h.state(page);
        assert.ok(s && s.frame > 0, 'the program answers velquin_state_json and steps frames');
      }
      await context.close();
    });

    it('follows resizes and turns of the phone, keeping a portrait canvas', async () => {
      const context = await h.phoneContext(browser);
      const { page } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      const cases = [
        // viewport -> expected CSS box of the canvas
        { vp: [640, 360], box: [360 * 9 / 16, 360], left: (640 - 360 * 9 / 16) / 2 },  // landscape
        { vp: [412, 915], box: [412, 915], left: 0 },
        { vp: [360, 640], box: [360, 640], left: 0 },
      ];
      for (const c of cases) {
        await page.setViewportSize({ width: c.vp[0], height: c.vp[1] });
        await page.waitForTimeout(200);
        const info = await waitCanvasFits(page);
        const label = `viewport ${c.vp.join('x')}`;
        assert.ok(Math.abs(info.cssW - c.box[0]) < 0.5 && Math.abs(info.cssH - c.box[1]) < 0.5,
            `${label}: canvas box ${info.cssW}x${info.cssH}`);
        assert.ok(Math.abs(info.left - c.left) < 0.5, `${label}: centred, left ${info.left}`);
        assert.ok(info.cssH >= info.cssW, `${label}: portrait`);
        assert.equal(info.w, Math.round(info.cssW * info.dpr), `${label}: buffer width`);
        assert.equal(info.h, Math.round(info.cssH * info.dpr), `${label}: buffer height`);
      }
      await context.close();
    });

    it('blocks scrolling, pinch and double-tap zoom on the canvas', async () => {
      const context = await h.phoneContext(browser);
      const { page, cdp, record } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      await h.tap(cdp, 180, 400);
      await page.waitForTimeout(60);
      await h.tap(cdp, 180, 400);  // a double tap
      await h.touch(cdp, h.dragPoints([180, 500], [180, 100], 8));  // a scroll flick
      await cdp.send('Input.synthesizePinchGesture', { x: 180, y: 320, scaleFactor: 2.5 });
      await page.waitForTimeout(400);
      const view = await page.evaluate(() => ({
        scale: visualViewport.scale, sx: scrollX, sy: scrollY,
        ox: visualViewport.offsetLeft, oy: visualViewport.offsetTop,
      }));
      assert.deepEqual(view, { scale: 1, sx: 0, sy: 0, ox: 0, oy: 0 });
      assert.deepEqual(record.errors, []);
      await context.close();
    });

    it('reports the page hidden and shown again to the program',
        { skip: target.hook ? false : 'no velquin_state_json to read it from' }, async () => {
      const context = await h.phoneContext(browser);
      const { page } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      await h.setHidden(page, true);
      await h.waitState(page, (s) => s.paused === true, 3000);
      await h.setHidden(page, false);
      await h.waitState(page, (s) => s.paused === false, 3000);
      await context.close();
    });

    // The context is taken away and never given back (loseContext() alone: the browser restores
    // only on restoreContext()); the message waits a few seconds for a restore that does not come.
    it('shows the lost-context message only when the context stays lost; a reload recovers',
        async () => {
      const context = await h.phoneContext(browser);
      const { page, cdp, record } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      await page.evaluate(() => {
        const gl = document.getElementById('canvas').getContext('webgl2');
        gl.getExtension('WEBGL_lose_context').loseContext();
      });
      await page.waitForTimeout(1500);
      assert.equal(await page.evaluate(() => window.velquin.contextLost), true);
      assert.equal(await page.isVisible('#message'), false, 'no message while a restore may come');
      await page.waitForSelector('#message', { state: 'visible', timeout: 8000 });
      assert.match(await page.textContent('#message-title'), /graphics stopped/);
      await h.screenshot(page, `${target.name}-context-lost`);
      assert.deepEqual(record.errors, []);
      const box = await page.locator('#reload').boundingBox();
      await Promise.all([page.waitForEvent('load'),
        h.tap(cdp, box.x + box.width / 2, box.y + box.height / 2)]);
      await h.waitReady(page);
      assert.equal(await page.isVisible('#message'), false);
      assert.equal(await page.evaluate(() => window.velquin.contextLost), false);
      await context.close();
    });

    it('pauses on a lost context and goes on where it was once the browser restores it',
        { skip: target.name === 'game' ? false : 'the game draws with the renderer' }, async () => {
      const context = await h.phoneContext(browser);
      const { page, record } = await h.openPage(context, server.url);
      await page.goto(`${server.url}?seed=5`);
      await h.waitReady(page);
      await h.waitState(page, (s) => s.playState === 'Wait' && s.panel === 'Main');
      await page.waitForTimeout(800);  // the panels settled
      const before = await page.screenshot();
      const lose = (how) => page.evaluate((m) => {
        window.velquinLoseContext = window.velquinLoseContext ||
            document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
        window.velquinLoseContext[m]();
      }, how);
      for (let round = 0; round < 2; ++round) {  // a second loss finds the remade objects
        await lose('loseContext');
        await page.waitForFunction(() => window.velquin.contextLost, null, { timeout: 3000 });
        const lostAt = (await h.state(page)).frame;
        await page.waitForTimeout(500);
        const still = await h.state(page);
        assert.equal(still.frame, lostAt, 'no frame steps without a context');
        await lose('restoreContext');
        await page.waitForFunction(() => !window.velquin.contextLost, null, { timeout: 3000 });
        const back = await h.waitState(page, (s) => s.frame > lostAt + 10, 5000);
        assert.deepEqual([back.playState, back.panel, back.level], [still.playState, still.panel,
          still.level], 'the game goes on where it was');
      }
      await page.waitForTimeout(300);
      assert.equal(await page.isVisible('#message'), false, 'a restored context shows no message');
      const after = await page.screenshot();
      await h.screenshot(page, 'game-context-restored');
      const url = (png) => `data:image/png;base64,${png.toString('base64')}`;
      const cmp = await h.compareImages(page, url(before), url(after), 270, 480);
      assert.ok(cmp.mean < 3 && cmp.far < 0.04,
          `the restored frame is the frame before the loss: ${JSON.stringify(cmp)}`);
      assert.deepEqual(record.errors, []);
      await context.close();
    });
  });
}
