// The four programs in headless Chromium against the native headless host,
// on a first visit to a plain server (no shared memory: one thread): the
// same key script gives the same pictures, game states, tones and exit
// code; the page stays responsive while the computer thinks.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const site = require('./site.js');

const env = site.suite('kivo-web-');

async function openPage(program, query, options = {}) {
  const context = await env.browser.newContext({ viewport: { width: 1400, height: 1100 }, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(`${env.server.url}${program}.html${query}`);
  return { page, context, problems };
}

// The clocks' digits run in real time in the page: their boxes are left out.
const clockBoxes = [{ x: 170, y: 440, w: 101, h: 36 }, { x: 370, y: 440, w: 101, h: 36 }];

function assertSamePictures(name, pageRun, native) {
  assert.deepEqual(Object.keys(pageRun.shots).sort(), Object.keys(native.shots).sort(), `${name}: pictures taken`);
  for (const [shot, expected] of Object.entries(native.shots)) {
    const got = pageRun.shots[shot];
    assert.equal(got.barPixels, 0, `${name}/${shot}: the console's bars are black`);
    const masks = got.height === 480 ? clockBoxes : [];
    assert.equal(site.differingPixels(got, expected, masks), 0, `${name}/${shot}: pixels differ from the native host`);
  }
}

// The tones come in the native host's order and at its times: a tone's time
// is when the game scheduled it (the sum of the delays it asked for, as the
// native host's virtual clock counts them), not when the page received it,
// so a busy machine cannot move it.
function assertToneTiming(name, pageTones, nativeTones) {
  assert.ok(nativeTones.length > 10, `${name}: too few tones to compare`);
  assert.deepEqual(pageTones, nativeTones, `${name}: the tones and their scheduled times`);
}

const cases = [
  // warmUp: the first key only once the page has warmed its search up
  // (its whole time), which must change nothing.
  { name: 'kivo-game', program: 'kivo', seed: 1, tones: true, warmUp: true,
    // The intro, a move and the computer's reply, ESC, the closing scene cut short, the farewell.
    script: '{shot intro}{enter}nyy1n{shot board}{right}{enter}{up}{up}{enter}{shot reply}{esc}n{shot settings}n{wait 0}{enter}{shot closing}{enter}' },
  { name: 'talmiro-level9', program: 'talmiro', seed: 3, watchSearch: true,
    script: '{enter}nyn9n{shot board}{enter}{up}{enter}{shot reply}{esc}nn{wait 0}{enter}{enter}' },
  { name: 'zorvik-game', program: 'zorvik', seed: 4,
    script: '{enter}nyn2n{shot board}{right}{enter}{up}{enter}{shot reply}{esc}nn{wait 0}{enter}{enter}' },
  { name: 'kivopos-mate', program: 'kivopos', seed: 7, warmUp: true,
    // White Kg6, Ra1 against Kh8 at level 2: the computer (White) finds Ra8 mate.
    script: '{enter}g601a1000h800000{shot position}ynnn2n{shot key-move}y{wait 0}{enter}n' },
];

for (const c of cases) {
  test(`${c.name}: the page shows and plays what the native host does`, async () => {
    const native = site.runNative(c.program, c.seed, c.script, path.join(env.workDir, c.name));
    const { page, context, problems } = await openPage(c.program, `?seed=${c.seed}`);
    try {
      const shotAt = {};
      const onShot = async (shot) => {
        shotAt[shot] = Date.now();
        await page.locator('#screen').screenshot({ path: path.join(site.shotDir, `${c.name}-${shot}.png`) });
        if (c.watchSearch && shot === 'board') await page.evaluate(() => { window.kivo.longestFrameGapMs = 0; });
        if (c.watchSearch && shot === 'reply') shotAt.gap = await page.evaluate(() => window.kivo.longestFrameGapMs);
      };
      if (c.warmUp) await page.waitForFunction(() => window.kivo.warmedUp, null, { timeout: 60000 });
      const run = await site.runPage(page, site.parseScript(c.script), { onShot });
      assert.deepEqual(problems, []);
      // a first visit to a plain server: the plain program, on one thread
      assert.deepEqual(await page.evaluate(() => [window.kivo.isolated, window.kivo.searchThreads]), [false, 1]);
      assert.equal(run.code, native.code, `${c.name}: exit code`);
      assert.deepEqual(run.states, native.states, `${c.name}: game states`);
      assertSamePictures(c.name, run, native);
      if (c.tones) assertToneTiming(c.name, run.tones, native.tones);
      if (c.watchSearch) {
        // The level-9 reply took over a second, and the page kept painting
        // all along: a page that ran the search itself would stop for nearly
        // all of it. (A busy machine stretches both times alike.)
        const searchMs = shotAt.reply - shotAt.board;
        assert.ok(searchMs > 1000, 'the search was too short to tell');
        assert.ok(shotAt.gap < searchMs / 2, `the page stopped painting for ${shotAt.gap} ms of the ${searchMs} ms search`);
      }
    } finally {
      await context.close();
    }
  });
}
