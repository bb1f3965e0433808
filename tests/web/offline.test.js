// The game's page offline and installable: the manifest with its icons, a service worker that keeps
// the build's files, a second visit with the network off that plays a level to its claim, a
// rebuilt page (another sw.js) taken up on the visit after the one that found it, and an unchanged
// page that keeps its build when the page step runs again.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const ROOT = path.resolve(__dirname, '..', '..');
const game = h.pages().find((p) => p.name === 'game');
const RUN_TIMEOUT = Number(process.env.VELQUIN_WEB_RUN_TIMEOUT_MS || 180000);

// Until this build's files are kept by the service worker and it controls the page.
async function waitKept(page) {
  await page.waitForFunction(() => window.velquin && window.velquin.offline !== 'pending' &&
      window.velquin.offline !== 'none', null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.velquin.offline), 'ready');
  await page.waitForFunction(() => Boolean(navigator.serviceWorker.controller), null,
      { timeout: 10000 });
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// The build's page step, run on a page folder: `shell` has the page's sources (web/ or a copy).
function pageStep(shell, site) {
  execFileSync('cmake', [`-DSHELL=${shell}`, `-DPAGE=${site}`, '-DOFFLINE=ON',
    `-DICONS=${path.join(site, 'icons')}`, '-P', path.join(ROOT, 'cmake', 'web_page.cmake')]);
}

describe('offline and installable (game)', () => {
  let browser;
  before(async () => {
    assert.ok(game, 'the game page is built');
    browser = await h.launch();
  });
  after(async () => {
    await browser?.close();
  });

  it('lists a manifest with the name, portrait standalone display, colours and icons', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(game.dir, 'manifest.webmanifest')));
    assert.equal(manifest.name, 'Velquin');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'portrait');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    const png = (file) => {
      const b = fs.readFileSync(path.join(game.dir, file));
      assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
      return [b.readUInt32BE(16), b.readUInt32BE(20)];
    };
    for (const icon of manifest.icons) {
      const [w, hgt] = png(icon.src);
      assert.equal(`${w}x${hgt}`, icon.sizes, icon.src);
    }
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
    assert.match(fs.readFileSync(path.join(game.dir, 'index.html'), 'utf8'),
        /<link rel="manifest" href="manifest.webmanifest">/);
  });

  it('plays a level with the network off after a first visit', async () => {
    const server = await h.serve(game.dir);
    const context = await h.phoneContext(browser);
    try {
      const first = await h.openPage(context, server.url);
      await first.page.goto(server.url);
      await h.waitReady(first.page);
      await waitKept(first.page);
      assert.deepEqual(first.record.errors, []);
      await first.page.close();

      await context.setOffline(true);
      const { page, cdp, record } = await h.openPage(context, server.url);
      await page.goto(`${server.url}?autoplay=1`);
      await h.waitReady(page);
      const start = await h.waitState(page, (s) => typeof s.level === 'number');
      const done = await h.waitState(page, (s) => s.panel === 'Completed' && s.playState === 'Win' &&
          Boolean(s.buttons && s.buttons.claim), RUN_TIMEOUT);
      await h.tap(cdp, ...done.buttons.claim);
      await h.waitState(page, (s) => s.level === start.level + 1, 15000);
      await h.screenshot(page, 'game-offline');
      assert.deepEqual(record.errors, []);
      assert.deepEqual(record.failed, [], 'every file came from the kept copy');
    } finally {
      await context.close();
      server.stop();
    }
  });

  it('keeps the build of a page whose files did not change when the page step runs again', () => {
    // Every build runs the page step; an unchanged page must keep its hashes, or each rebuild
    // would send players the whole page again as a new build.
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velquin-restep-'));
    try {
      const site = path.join(tmp, 'site');
      fs.cpSync(game.dir, site, { recursive: true });
      const step = () => {
        pageStep(path.join(ROOT, 'web'), site);
        return fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
      };
      const once = step();
      assert.equal(step(), once, 'the second run changed sw.js (a file of the page changed)');
      const runtime = fs.readFileSync(path.join(site, 'velquin.js'), 'utf8');
      assert.equal(runtime.split('//# allFunctionsCalledOnLoad').length - 1, 1,
          'velquin.js carries the compile hint once');
    } finally {
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  });

  it('takes up a rebuilt page on the next visit and drops the old copy', async () => {
    // A copy of the page, "rebuilt" with another page.js by the build's own page step.
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velquin-rebuild-'));
    const site = path.join(tmp, 'site');
    const shell = path.join(tmp, 'shell');
    fs.cpSync(game.dir, site, { recursive: true });
    fs.cpSync(path.join(ROOT, 'web'), shell, {
      recursive: true, filter: (src) => !src.includes('node_modules'),
    });
    const rebuild = (mark) => {
      fs.appendFileSync(path.join(shell, 'page.js'), `\nwindow.velquinBuildMark = '${mark}';\n`);
      pageStep(shell, site);
    };
    rebuild('A');
    const server = await h.serve(site);
    const context = await h.phoneContext(browser);
    const visit = async () => {
      const { page, record } = await h.openPage(context, server.url);
      await page.goto(server.url);
      await h.waitReady(page);
      await waitKept(page);
      return { page, record, mark: await page.evaluate(() => window.velquinBuildMark) };
    };
    try {
      const a = await visit();
      assert.equal(a.mark, 'A');
      const cachesA = await cacheNames(a.page);
      assert.equal(cachesA.length, 1, `one kept build: ${cachesA}`);
      await a.page.close();

      rebuild('B');
      // This visit still runs the kept build A; it finds the new worker, which keeps build B.
      const b1 = await visit();
      assert.equal(b1.mark, 'A', 'a visit never mixes builds: the kept one runs');
      let cachesB = [];
      for (const until = Date.now() + 30000; Date.now() < until;) {
        cachesB = await cacheNames(b1.page);
        if (cachesB.length === 1 && cachesB[0] !== cachesA[0]) break;
        await new Promise((r) => setTimeout(r, 200));
      }
      assert.equal(cachesB.length, 1, `the old build's copy is gone: ${cachesB}`);
      assert.notEqual(cachesB[0], cachesA[0]);
      await b1.page.close();

      const b2 = await visit();
      assert.equal(b2.mark, 'B', 'the next visit runs the rebuilt page');
      assert.deepEqual([...a.record.errors, ...b1.record.errors, ...b2.record.errors], []);
    } finally {
      await context.close();
      server.stop();
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  });
});
