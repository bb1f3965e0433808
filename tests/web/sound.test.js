// The game's sound in a phone-sized headless Chromium: the audio context waits for the first tap
// (autoplay rules) and then runs, it is suspended while the page is hidden and runs again when the
// game goes on (after the pause layer's tap during a run), and the sound switch on the title panel is kept across a reload. No console errors.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const game = h.pages().find((p) => p.name === 'game');

const audioState = (page) => page.evaluate(() => window.velquinAudio && window.velquinAudio.ctx.state);

async function waitAudio(page, wanted, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const now = await audioState(page);
    if (now === wanted) return;
    if (Date.now() > until) throw new Error(`audio context ${now}, waited for ${wanted}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const storedSound = (page) => page.evaluate(() => {
  for (const name of Object.keys(localStorage)) {
    try {
      const doc = JSON.parse(localStorage.getItem(name));
      if (doc && doc.values && 'SoundEnable' in doc.values) return doc.values.SoundEnable.value;
    } catch (_) { /* not a preference document */ }
  }
  return null;
});

describe('the game sound', { skip: game && game.hook ? false : 'no game page' }, () => {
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

  it('starts on the first tap and is suspended while the page is hidden', async () => {
    const context = await h.phoneContext(browser);
    const { page, cdp, record } = await h.openPage(context, server.url);
    await page.goto(server.url);
    await h.waitReady(page);
    const s = await h.waitState(page, (st) => st.panel === 'Main' && st.buttons && st.buttons.start);
    assert.equal(s.sound, true, 'sound is on for a new player');
    await new Promise((r) => setTimeout(r, 300));
    assert.notEqual(await audioState(page), 'running', 'no sound before a tap');
    await h.tap(cdp, ...s.buttons.start);
    await waitAudio(page, 'running');
    await h.waitState(page, (st) => st.playState === 'Walk');

    // Every change of the context's state from here on.
    await page.evaluate(() => {
      const a = window.velquinAudio;
      window.audioStates = [];
      a.ctx.addEventListener('statechange', () => window.audioStates.push(a.ctx.state));
    });
    const neverRanSince = async (what) => {
      await new Promise((r) => setTimeout(r, 500));
      const states = await page.evaluate(() => window.audioStates.splice(0));
      assert.ok(!states.includes('running'), `${what}: the sound ran behind the pause layer (${states})`);
      assert.equal(await audioState(page), 'suspended', what);
    };
    // Away with frames going by (the game sees the page hidden), then back during the run: the
    // game waits behind "Paused, tap to go on", and so does its sound.
    await h.setHidden(page, true);
    await waitAudio(page, 'suspended');
    await h.waitState(page, (st) => st.paused === true);
    await h.setHidden(page, false);
    await neverRanSince('back after frames while hidden');
    await h.tap(cdp, 180, 320);
    await waitAudio(page, 'running');
    await h.waitState(page, (st) => st.paused === false);
    // Away and back between two frames, as on a phone (it runs no frame while the page is hidden).
    await page.evaluate(() => window.audioStates.splice(0));
    await h.awayAndBack(page);
    await h.waitState(page, (st) => st.paused === true);
    await neverRanSince('away and back between two frames');
    await h.tap(cdp, 180, 320);
    await waitAudio(page, 'running');
    assert.deepEqual(record.errors, []);
    await context.close();
  });

  it('keeps the sound switch across a reload', async () => {
    const context = await h.phoneContext(browser);
    const { page, cdp, record } = await h.openPage(context, server.url);
    await page.goto(server.url);
    await h.waitReady(page);
    let s = await h.waitState(page, (st) => st.panel === 'Main' && st.buttons && st.buttons.sound);
    await h.tap(cdp, ...s.buttons.sound);
    s = await h.waitState(page, (st) => st.sound === false);
    assert.equal(s.playState, 'Wait', 'the switch is no start tap');
    assert.equal(await storedSound(page), 0);
    await h.screenshot(page, 'sound-off');

    await page.reload();
    await h.waitReady(page);
    s = await h.waitState(page, (st) => st.panel === 'Main' && st.buttons && st.buttons.sound);
    assert.equal(s.sound, false, 'still off after the reload');
    await h.tap(cdp, ...s.buttons.sound);
    await h.waitState(page, (st) => st.sound === true);
    assert.equal(await storedSound(page), 1);
    await waitAudio(page, 'running');  // the switch's tap is a first tap too
    assert.deepEqual(record.errors, []);
    await context.close();
  });
});
