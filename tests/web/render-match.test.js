// The browser draws what the native build draws: the title screen of a seeded launch rendered by
// the headless native program (EGL, Mesa) and by the web page (WebGL2, SwiftShader) at the same
// 1080x1920 pixels, compared after both are scaled down to a quarter. Different rasterisers
// differ along edges and in rounding, not in what is where: the mean difference stays small and
// only a small share of the pixels differs much.
'use strict';

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const { NATIVE } = h;
const SEED = 5;

describe('the same frame on every backend', () => {
  const env = h.gameAndNative('velquin-match-');

  it('draws the title screen of a seeded launch as the headless native build does', async () => {
    const nativePng = path.join(env.dir, 'native.png');
    execFileSync(NATIVE, ['--headless', '--size', '1080x1920', '--frames', '60', '--seed',
      String(SEED), '--prefs', path.join(env.dir, 'prefs.json'), '--screenshot', nativePng,
      '--log', 'render'], { stdio: 'pipe', timeout: 60000 });

    const context = await h.phoneContext(env.browser);  // a fresh phone: level 1, no coins
    const { page, record } = await h.openPage(context, env.server.url);
    await page.goto(`${env.server.url}?seed=${SEED}`);
    await h.waitReady(page);
    await h.waitState(page, (st) => st.playState === 'Wait' && st.panel === 'Main');
    await page.waitForTimeout(1000);  // about the native frame count, the panels settled
    const webPng = await h.screenshot(page, 'match-web');
    fs.copyFileSync(nativePng, path.join(h.OUT_DIR, 'match-native.png'));

    const url = (f) => `data:image/png;base64,${fs.readFileSync(f).toString('base64')}`;
    // "TAP TO START" breathes (scale and outline, a 1 s ping-pong) from the title's first frame,
    // so its phase depends on when each shot is taken: its band is left out.
    const tipBand = [[0, 350, 270, 410]];
    const cmp = await h.compareImages(page, url(nativePng), url(webPng), 270, 480, tipBand);
    console.log(`render match: mean difference ${cmp.mean.toFixed(2)}, ` +
      `${(100 * cmp.far).toFixed(2)} % of pixels far apart`);
    assert.deepEqual(cmp.sizes, [1080, 1920, 1080, 1920], 'both frames at 1080x1920');
    assert.ok(cmp.mean < 3, `mean difference ${cmp.mean} of 255`);
    assert.ok(cmp.far < 0.04, `${cmp.far} of the pixels differ by more than 48`);
    assert.deepEqual(record.errors, []);
    await context.close();
  });
});
