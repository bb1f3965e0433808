// The claim is saved at once: a reload half a second after the claim tap, while the coin icons
// are still flying into the wallet, keeps both the next level and the claimed coins (they agree
// in the page's storage and in the game after the reload). A phone of its own (fresh storage).
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const game = h.pages().find((p) => p.name === 'game');
const RUN_TIMEOUT = Number(process.env.VELQUIN_WEB_RUN_TIMEOUT_MS || 180000);

describe('the claim across a reload', { skip: game && game.hook ? false : 'no game page' }, () => {
  let server;
  let browser;
  before(async () => {
    server = await h.serve(game.dir);
    browser = await h.launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  it('keeps the claimed coins with the next level when the page reloads during the flight',
      async () => {
        const context = await h.phoneContext(browser);
        const { page, cdp, record } = await h.openPage(context, server.url);
        await page.goto(`${server.url}?autoplay=1`);
        await h.waitReady(page);
        const done = await h.waitState(page, (st) => st.panel === 'Completed' &&
            st.playState === 'Win' && Boolean(st.buttons && st.buttons.claim), RUN_TIMEOUT);
        assert.ok(done.coinsWon > 0, `coins won ${done.coinsWon}`);
        await h.tap(cdp, ...done.buttons.claim);
        const claimed = await h.waitState(page, (st) => st.level === done.level + 1, 3000);
        assert.equal(claimed.coins, done.coins + done.coinsWon, 'saved with the level step');
        // Half a second in, the icons are still on their way (a flight takes about 2.5 s).
        await new Promise((r) => setTimeout(r, 500));
        await page.reload();
        await h.waitReady(page);
        const after = await h.waitState(page, (st) => typeof st.level === 'number');
        assert.deepEqual([after.level, after.coins], [done.level + 1, done.coins + done.coinsWon],
            'the next level and its coins both survive the reload');
        assert.deepEqual(record.errors, []);
        await context.close();
      });
});
