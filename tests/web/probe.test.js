// The web backend's side of the page contract, seen through the probe program: one touch is one
// pointer input in drawing-buffer pixels (origin bottom-left), a mouse works the same, storage
// survives a reload, a press pulses the vibration, the query becomes program arguments and the
// loading screen shows real progress.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const probe = h.pages().find((p) => p.name === 'probe');

describe('web backend through the probe', { skip: probe ? false : 'probe page not built' }, () => {
  let server;
  let browser;
  let context;
  let page;
  let cdp;
  let record;
  before(async () => {
    server = await h.serve(probe.dir);
    browser = await h.launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });
  const fresh = async (query = '') => {
    await context?.close();
    context = await h.phoneContext(browser);
    ({ page, cdp, record } = await h.openPage(context, server.url));
    await page.goto(server.url + query);
    await h.waitReady(page);
  };

  // Expected drawing-buffer position of a CSS point on the full-viewport canvas.
  const toBuffer = (s, x, y) => [x * s.width / 360, s.height - y * s.height / 640];

  it('turns one tap into exactly one press and one release at the right pixel', async () => {
    await fresh();
    await h.tap(cdp, 90, 160);
    await page.waitForTimeout(300);  // time for any emulated mouse event to arrive as well
    const s = await h.state(page);
    assert.equal(s.pointer.downs, 1, 'one press');
    assert.equal(s.pointer.ups, 1, 'one release');
    const [x, y] = toBuffer(s, 90, 160);
    assert.ok(Math.abs(s.pointer.x - x) <= 1.5 && Math.abs(s.pointer.y - y) <= 1.5,
        `at (${s.pointer.x}, ${s.pointer.y}), expected (${x}, ${y})`);
    assert.notEqual(s.pointer.id, 0, 'a touch id, not the mouse');
    assert.equal(s.vibrations, 1, 'the press pulsed the vibration');
    assert.deepEqual(record.errors, []);
  });

  it('maps a tap on the centred landscape canvas to its own pixels', async () => {
    await fresh();
    await page.setViewportSize({ width: 640, height: 360 });
    await page.waitForTimeout(300);
    const box = await page.locator('#canvas').boundingBox();
    const cases = [[0.5, 0.5], [0.1, 0.9], [0.9, 0.1]];  // fractions of the canvas box
    for (const [fx, fy] of cases) {
      await h.tap(cdp, box.x + fx * box.width, box.y + fy * box.height);
      await page.waitForTimeout(150);
      const s = await h.state(page);
      const [x, y] = [fx * s.width, s.height - fy * s.height];
      assert.ok(Math.abs(s.pointer.x - x) <= 1.5 && Math.abs(s.pointer.y - y) <= 1.5,
          `tap at ${fx},${fy}: (${s.pointer.x}, ${s.pointer.y}), expected (${x}, ${y})`);
    }
    assert.equal((await h.state(page)).pointer.downs, cases.length);
  });

  it('turns a drag into one press, the moves and one release', async () => {
    await fresh();
    await h.touch(cdp, h.dragPoints([60, 500], [300, 480], 12));
    await page.waitForTimeout(300);
    const s = await h.state(page);
    assert.equal(s.pointer.downs, 1);
    assert.equal(s.pointer.ups, 1);
    assert.ok(s.pointer.moves >= 6, `moves ${s.pointer.moves}`);
    const [x, y] = toBuffer(s, 300, 480);
    assert.ok(Math.abs(s.pointer.x - x) <= 1.5 && Math.abs(s.pointer.y - y) <= 1.5,
        `ends at (${s.pointer.x}, ${s.pointer.y}), expected (${x}, ${y})`);
  });

  it('takes a mouse click as one press and one release of pointer 0', async () => {
    await fresh();
    await page.mouse.click(200, 300);
    await page.waitForTimeout(200);
    const s = await h.state(page);
    assert.deepEqual([s.pointer.downs, s.pointer.ups, s.pointer.id], [1, 1, 0]);
    const [x, y] = toBuffer(s, 200, 300);
    assert.ok(Math.abs(s.pointer.x - x) <= 1.5 && Math.abs(s.pointer.y - y) <= 1.5);
  });

  it('keeps its stored values across a reload', async () => {
    await fresh();
    const first = (await h.state(page)).launches;
    await page.reload();
    await h.waitReady(page);
    assert.equal((await h.state(page)).launches, first + 1);
    const stored = await page.evaluate(() => Object.keys(localStorage)
        .filter((k) => k.endsWith('probeLaunches')).map((k) => localStorage.getItem(k)));
    assert.deepEqual(stored, [String(first + 1)]);
  });

  it('passes plain query parameters as program arguments and drops the rest', async () => {
    await fresh('?autoplay=1&seed=42&flag&lose=0&way=future&Bad=1&evil=%3Cscript%3E&x=' +
        'a'.repeat(80));
    const args = await page.evaluate(() => window.velquin.args);
    assert.deepEqual(args, ['--autoplay', '--seed', '42', '--flag', '--way', 'future']);
    assert.equal(record.warnings.filter((w) => w.startsWith('page: ignored')).length, 3);
  });

  it('shows why when the program stops at start with a failure code', async () => {
    await context?.close();
    context = await h.phoneContext(browser);
    ({ page, cdp, record } = await h.openPage(context, server.url));
    await page.goto(`${server.url}?exit=3`);
    await page.waitForSelector('#message', { state: 'visible', timeout: 10000 });
    assert.equal(await page.textContent('#message-title'), 'The game stopped');
    assert.equal(await page.textContent('#message-detail'),
        'probe: asked to stop with code 3 (exit code 3)');
    assert.ok(await page.isVisible('#reload'));
    assert.equal(record.errors.length, 1, 'the failure is one console error');
  });

  it('shows the loading progress while the program and its data download', async () => {
    await context?.close();
    context = await h.phoneContext(browser);
    ({ page, cdp } = await h.openPage(context, server.url));
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 24 * 1024, uploadThroughput: 24 * 1024,
    });
    const seen = new Set();
    await page.exposeFunction('reportLoading', (t) => seen.add(t));
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const el = document.getElementById('loading-text');
        new MutationObserver(() => window.reportLoading(el.textContent))
            .observe(el, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.goto(server.url);
    await h.waitReady(page, 60000);
    const partial = [...seen].filter((t) => /Loading… ([1-9]\d?)%/.test(t));
    assert.ok(partial.length >= 2, `progress steps seen: ${[...seen].join(' | ')}`);
    assert.equal(await page.isVisible('#loading'), false);
  });

  it('loads from a server that compresses its answers', async () => {
    const gz = await h.serve(probe.dir, { gzip: true });
    try {
      await context?.close();
      context = await h.phoneContext(browser);
      ({ page, record } = await h.openPage(context, gz.url));
      const encodings = [];
      page.on('response', async (r) => encodings.push(await r.headerValue('content-encoding')));
      await page.goto(gz.url);
      await h.waitReady(page);
      assert.ok(encodings.includes('gzip'), 'the server did compress');
      const s = await h.state(page);
      assert.equal(s.packedText.length > 0 && s.frame > 0, true);
      assert.equal(await page.evaluate(() => window.velquin.progress), 1);
      assert.deepEqual(record.errors, []);
    } finally {
      gz.stop();
    }
  });

  it('runs coroutines, exceptions, float text conversions, the engine\'s own elementary ' +
      'functions and reads packed files', async () => {
    await fresh();
    await page.waitForTimeout(200);
    const s = await h.state(page);
    assert.equal(s.exceptionCaught, true);
    assert.equal(s.charconvFault, '');
    // The same bits as natively (tests/engine/fp_math_test.cpp holds the same value).
    assert.equal(s.fpDigest, '5c12262b');
    assert.equal(s.packedText, 'Packed with the page: reached through the virtual file system.');
    // Its first step runs inside the call that starts it, then one step per frame.
    assert.equal(s.routineTicks, s.frame + 1);
  });
});
