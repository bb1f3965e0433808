// A run recorded in the page replays headless exactly: a phone that already has coins and the
// sound off opens the game with ?record=1 and plays level 1 by touch (a tap on the start button,
// drags to steer, the browser's viewport shrinking mid-run as a phone's address bar does, a trip
// away and back behind the pause layer, taps in the fight, the claim), the page's "Save
// recording" button (and Ctrl+S) hands the recording over as a download, and the native
// `velquin --headless --replay` of it logs the same game lines as the page's console did and ends
// with the same saved values as the page's storage.
'use strict';

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const { NATIVE } = h;
const RUN_TIMEOUT = Number(process.env.VELQUIN_WEB_RUN_TIMEOUT_MS || 180000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What the phone had saved before this visit: 40 coins, the sound switched off.
const SAVED = JSON.stringify({ format: 'velquin-prefs', version: 1, values: {
  SoundEnable: { type: 'int', value: 0 }, VLQCoin: { type: 'int', value: 40 } } });

// The console.log calls that are the game's own lines: the page's and the platform's lines
// (loading, first frame, the summary of a headless run) differ between the two by nature.
const gameLines = (calls) => calls.filter((args) => typeof args[0] === 'string' &&
    !/^(velquin|page|web backend): /.test(args[0]));

describe('a run recorded in the page', () => {
  const env = h.gameAndNative('velquin-record-');

  it('replays headless to the same log lines and saved values', async () => {
    const context = await h.phoneContext(env.browser);
    await context.addInitScript((saved) => {
      if (!localStorage.getItem('velquin.prefs')) localStorage.setItem('velquin.prefs', saved);
    }, SAVED);
    const { page, cdp, record } = await h.openPage(context, env.server.url);
    await page.goto(`${env.server.url}?record=1`);
    await h.waitReady(page, 60000);
    const title = await h.waitState(page, (st) => st.playState === 'Wait' && st.panel === 'Main' &&
        Boolean(st.buttons && st.buttons.start), 20000);
    await sleep(600);  // the title takes a start tap once it has been seen
    await h.tap(cdp, ...title.buttons.start);
    await h.waitState(page, (st) => st.playState === 'Walk', 5000);

    // Steering by touch, left and right of the middle, at varied speeds; after a few drags the
    // viewport loses 40 CSS pixels of height (the canvas shrinks by 120 pixels at DPR 3).
    const until = Date.now() + RUN_TIMEOUT;
    let s = await h.state(page);
    for (let i = 0; s.playState === 'Walk' && Date.now() < until; ++i) {
      const dx = [50, -80, 40, -30, 60, -40][i % 6];
      await h.touch(cdp, h.dragPoints([180, 420], [180 + dx, 430], 4 + (i % 3) * 4),
          { stepMs: 12 + (i % 4) * 10 });
      if (i === 2) await page.setViewportSize({ width: h.PHONE.width, height: h.PHONE.height - 40 });
      if (i === 4) {
        // Away and back: the game waits behind its pause layer, and the tap that goes on is the
        // layer's, not the game's (the recording has no steps and no input for it).
        await h.setHidden(page, true);
        await h.waitState(page, (st) => st.paused === true, 3000);
        await h.setHidden(page, false);
        await sleep(300);
        await h.tap(cdp, 180, 320);
        await h.waitState(page, (st) => st.paused === false, 3000);
      }
      await sleep(300 + (i % 3) * 200);
      s = await h.state(page);
    }
    // The fight: taps until it is decided.
    while (['Battle', 'AfterBattle'].includes(s.playState) && Date.now() < until) {
      await h.tap(cdp, 180, 380);
      await sleep(120);
      s = await h.state(page);
    }
    s = await h.waitState(page, (st) => st.panel === 'Completed' || st.panel === 'Failed',
        Math.max(1000, until - Date.now()));
    if (s.panel === 'Completed') {
      const claim = await h.waitState(page, (st) => Boolean(st.buttons && st.buttons.claim));
      await h.tap(cdp, ...claim.buttons.claim);
      await h.waitState(page, (st) => st.level === 2 && st.playState === 'Wait', 5000);
      await sleep(3000);  // the coins fly into the wallet
    } else {
      await sleep(1000);
    }
    const ended = await h.state(page);
    // Hidden, the game takes no more steps: the recording, the console and the storage agree.
    await h.setHidden(page, true);
    await h.waitState(page, (st) => st.paused === true, 3000);
    const text = await page.evaluate(() => window.velquin.recording());
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.locator('#save-recording').tap()]);
    const file = path.join(env.dir, 'run.txt');
    await download.saveAs(file);
    const [byKey] = await Promise.all([page.waitForEvent('download'),
      page.keyboard.press('Control+S')]);
    assert.equal(byKey.suggestedFilename(), download.suggestedFilename(), 'Ctrl+S saves it too');
    fs.copyFileSync(file, path.join(h.OUT_DIR, 'record-replay.txt'));  // for a look after a failure
    const webLines = gameLines(await h.logLines(record));
    const stored = await page.evaluate(() => localStorage.getItem('velquin.prefs'));
    await h.screenshot(page, 'record-replay');

    const saved = fs.readFileSync(file, 'utf8');
    assert.equal(saved, text, 'the download is the recording');
    assert.match(download.suggestedFilename(), /^velquin-\d+-\d+\.txt$/);
    const header = text.slice(0, text.indexOf('\n'));
    assert.match(header, /^velquin-input 1 seed=\d+ frames=\d+ prefs=SoundEnable:0,VLQCoin:40 /);
    // The size the scene was built at, then the canvas's own from the first step on (unless the
    // scene was built at it), then the shrunk canvas.
    assert.match(header, / size=\d+x\d+ way=(Future|Ancient)$/);
    assert.ok(/ size=1080x1920 /.test(header) || /\n1 size 1080x1920\n/.test(text), header);
    assert.match(text, /\n\d+ size 1080x1800\n/, 'the shrunk canvas');
    assert.ok(text.split('\n').filter((l) => / move /.test(l)).length > 20, 'the drags');
    assert.doesNotMatch(text, /\de[+-]\d/, 'pixels written as the native build writes them');

    const prefsFile = path.join(env.dir, 'prefs.json');
    fs.writeFileSync(prefsFile, JSON.stringify({ format: 'velquin-prefs', version: 1,
      values: { VLQLevel: { type: 'int', value: 9 } } }));  // the replay starts from the page's
    const out = execFileSync(NATIVE, ['--headless', '--replay', file, '--prefs', prefsFile],
        { encoding: 'utf8', timeout: 120000, stdio: ['ignore', 'pipe', 'pipe'] });
    // The native lines as the page's console would show them (colour tags as %c styles).
    const native = await page.evaluate((lines) => lines.map((l) => window.velquin.consoleArgs(l)),
        out.split('\n').filter((l) => l !== ''));
    console.log(`record-replay: ${ended.panel} at frame ${ended.frame}, ` +
        `${webLines.length} game lines, ${text.split('\n').length - 2} input lines`);
    assert.ok(webLines.some((a) => a.join('').includes('Walk')), 'the run is in the log');
    assert.deepEqual(gameLines(native), webLines, 'the same game lines');
    assert.deepEqual(JSON.parse(fs.readFileSync(prefsFile, 'utf8')), JSON.parse(stored),
        'the same saved values');
    if (ended.panel === 'Completed') {
      assert.equal(JSON.parse(stored).values.VLQCoin.value, ended.coins, 'the claim is saved');
    }
    assert.deepEqual(record.errors, []);
    await context.close();
  });
});
