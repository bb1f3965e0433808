// The game on a phone-sized headless Chromium, by touch: a tap on the start button starts the run,
// a drag moves the runner sideways, the automatic player (?autoplay=1) reaches the completed
// panel, the claim credits the coins, and a reload keeps the level number and the balance. The
// game's state comes from window.velquin.state() (docs/web.md).
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const game = h.pages().find((p) => p.name === 'game');
const RUN_TIMEOUT = Number(process.env.VELQUIN_WEB_RUN_TIMEOUT_MS || 180000);

// A button's centre from the state, in viewport CSS pixels (the canvas sits at the top-left in
// portrait).
function buttonAt(s, name) {
  const b = s.buttons && s.buttons[name];
  assert.ok(Array.isArray(b) && b.length === 2, `button "${name}" on screen: ${JSON.stringify(s)}`);
  return b;
}

// The saved value of a preference key in the page's localStorage, as text: either an entry of
// its own ("VLQCoin" or "<prefix>.VLQCoin") or a value of the preference document the web
// backend keeps ({"format": "velquin-prefs", "values": {"VLQCoin": {"value": 5}}}).
const storedValue = (page, key) => page.evaluate((k) => {
  for (const name of Object.keys(localStorage)) {
    if (name === k || name.endsWith(`.${k}`)) return localStorage.getItem(name);
  }
  for (const name of Object.keys(localStorage)) {
    try {
      const doc = JSON.parse(localStorage.getItem(name));
      if (doc && doc.format === 'velquin-prefs' && doc.values && k in doc.values) {
        return String(doc.values[k].value);
      }
    } catch (_) { /* not a preference document */ }
  }
  return null;
}, key);

describe('the game by touch', () => {
  let server;
  let browser;
  let context;
  before(async () => {
    assert.ok(game, 'the game page is built');
    assert.ok(game.hook, 'the game page exports velquin_state_json');
    server = await h.serve(game.dir);
    browser = await h.launch();
    context = await h.phoneContext(browser);  // one phone: storage carries over between tests
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  it('starts on a tap of the start button and steers by a drag', async () => {
    const { page, cdp, record } = await h.openPage(context, server.url);
    await page.goto(server.url);
    await h.waitReady(page);
    // The first picture may come before the first step has laid the title's buttons out.
    let s = await h.waitState(page,
        (st) => st.playState === 'Wait' && st.panel === 'Main' && st.buttons && st.buttons.start);
    const [sx, sy] = buttonAt(s, 'start');
    await h.tap(cdp, sx, sy);
    s = await h.waitState(page, (st) => st.playState === 'Walk', 3000);
    assert.equal(s.panel, 'Running');

    const before = s.runnerX;
    await h.touch(cdp, h.dragPoints([120, 480], [260, 480], 14), { stepMs: 33 });
    s = await h.waitState(page, (st) => st.runnerX > before + 0.05, 3000);
    assert.ok(s.runnerX > before, `dragging right moved the runner right: ${before} -> ${s.runnerX}`);
    const right = s.runnerX;
    await h.touch(cdp, h.dragPoints([260, 480], [100, 480], 14), { stepMs: 33 });
    s = await h.waitState(page, (st) => st.runnerX < right - 0.05, 3000);
    await h.screenshot(page, 'game-walk');
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  it('plays to the completed panel, credits the claim and keeps it over a reload', async () => {
    const { page, cdp, record } = await h.openPage(context, server.url);
    await page.goto(`${server.url}?autoplay=1`);
    await h.waitReady(page);
    const start = await h.waitState(page, (st) => typeof st.level === 'number');
    // The claim button shows once the panel has come in.
    const done = await h.waitState(page, (st) => st.panel === 'Completed' &&
        st.playState === 'Win' && Boolean(st.buttons && st.buttons.claim), RUN_TIMEOUT);
    await h.screenshot(page, 'game-completed');
    assert.ok(done.coinsWon > 0 && done.coinsWon <= 50, `coins won ${done.coinsWon}`);
    assert.equal(done.level, start.level, 'the level advances only on the claim');

    const [cx, cy] = buttonAt(done, 'claim');
    await h.tap(cdp, cx, cy);
    // The coins fly into the wallet before the balance shows them.
    const expected = done.coins + done.coinsWon;
    const claimed = await h.waitState(page,
        (st) => st.coins === expected && st.level === done.level + 1, 15000);
    assert.equal(claimed.panel === 'Completed', false, 'the completed panel is gone');
    assert.equal(await storedValue(page, 'VLQCoin'), String(claimed.coins));
    assert.equal(await storedValue(page, 'VLQLevel'), String(claimed.level));
    assert.deepEqual(record.errors, []);

    // The console shows the colour tags as styles and the text between them byte for byte; the
    // level line comes once per level built: at the start and after the claim.
    const logs = await h.logLines(record);
    const levelLines = logs.filter((args) => String(args[0]).includes('当前实际读取关卡'));
    assert.equal(levelLines.length, 2, `level lines: ${JSON.stringify(levelLines)}`);
    assert.match(levelLines[1][0], /^%c当前实际读取关卡Level\S+$/);
    assert.deepEqual(levelLines[1].slice(1), ['color:#FF0000']);
    const walk = logs.find((args) => args[0] === '%c切换游戏状态Walk');
    assert.deepEqual(walk, ['%c切换游戏状态Walk', 'color:#FFEB04'], 'the state line in yellow');
    assert.ok(!logs.some((args) => args.some((a) => /<\/?color/.test(String(a)))),
        'no raw colour tag reaches the console');
    const styled = await page.evaluate(() => [
      window.velquin.consoleArgs('plain 100% <b>'),
      window.velquin.consoleArgs('a <color=#00FF00>b 5%</color> c</color>'),
      window.velquin.consoleArgs('<color=red>x <color=#0000FF>y</color> z</color>'),
    ]);
    assert.deepEqual(styled, [
      ['plain 100% <b>'],
      ['%ca %cb 5%%%c c</color>', '', 'color:#00FF00', ''],
      ['%cx %cy%c z', 'color:red', 'color:#0000FF', 'color:red'],
    ]);

    await page.goto(server.url);  // a reload without the automatic player
    await h.waitReady(page);
    const after = await h.waitState(page, (st) => typeof st.level === 'number');
    assert.deepEqual([after.level, after.coins], [claimed.level, claimed.coins],
        'level and balance survive the reload');
    await h.screenshot(page, 'game-after-reload');
    assert.deepEqual(record.errors, []);
    await page.close();
  });
});
