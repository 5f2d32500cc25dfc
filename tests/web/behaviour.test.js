// How the page behaves as a page: keys that would scroll or navigate stay
// with the game, the touch keypad plays a move, the page works in an
// <iframe> and at full screen with integer scaling, and the command-line
// options a page cannot have are refused on it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const site = require('./site.js');

const env = site.suite('kivo-web-');

async function withPage(contextOptions, body) {
  const context = await env.browser.newContext(contextOptions);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  try {
    await body(page);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

// Two players at level 1: the board with the cursor on d2.
const toTheBoard = '{enter}2n1n';

function assertSameShot(name, run, native) {
  assert.equal(site.differingPixels(run.shots[name], native.shots[name],
    [{ x: 170, y: 440, w: 101, h: 36 }, { x: 370, y: 440, w: 101, h: 36 }]), 0, `${name} differs from the native host`);
}

test('on a page taller than the window, the game keys neither scroll nor navigate', async () => {
  // Arrows, space and Backspace go to the game; the cursor ends on e3.
  const script = `${toTheBoard}{up}{right} {bs}{shot moved}`;
  const native = site.runNative('kivo', 1, script, path.join(env.workDir, 'scroll'));
  await withPage({ viewport: { width: 900, height: 360 } }, async (page) => {
    await page.goto(`${env.server.url}kivo.html?seed=1`);
    const start = await page.evaluate(() => {
      // The page fits its window: a block below it makes it scroll.
      const below = document.createElement('div');
      below.style.height = '2000px';
      document.body.appendChild(below);
      window.scrollTo(0, 60);
      return { y: window.scrollY, height: document.documentElement.scrollHeight, url: location.href };
    });
    assert.ok(start.height > 360 && start.y === 60, `the page does not scroll: ${JSON.stringify(start)}`);
    const run = await site.runPage(page, site.parseScript(script));
    assertSameShot('moved', run, native);
    const end = await page.evaluate(() => ({ y: window.scrollY, url: location.href, focused: document.activeElement.id }));
    assert.deepEqual(end, { y: 60, url: start.url, focused: 'screen' });
  });
});

// Where the page's parts lie: the canvas, every keypad key, the scroll size.
function layout(page) {
  return page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, right: r.right, bottom: r.bottom }; };
    const canvas = document.getElementById('screen');
    return {
      width: window.innerWidth, height: window.innerHeight,
      scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
      canvas: box(canvas), rendering: getComputedStyle(canvas).imageRendering, scale: window.kivo.scale,
      keys: [...document.querySelectorAll('#keypad button')].map((b) => ({ key: b.dataset.key, ...box(b) })),
      legend: document.getElementById('keys').offsetHeight ? box(document.getElementById('keys')) : null,
    };
  });
}

function assertFits(what, l) {
  const inside = (b) => b.x >= 0 && b.y >= 0 && b.right <= l.width + 0.5 && b.bottom <= l.height + 0.5;
  assert.ok(l.scrollWidth <= l.width && l.scrollHeight <= l.height, `${what}: the page scrolls: ${JSON.stringify(l)}`);
  assert.ok(inside(l.canvas), `${what}: the canvas is not inside the viewport: ${JSON.stringify(l.canvas)}`);
  const outside = l.keys.filter((k) => !inside(k)).map((k) => k.key);
  assert.deepEqual(outside, [], `${what}: keys outside the viewport`);
  assert.ok(l.legend && inside(l.legend), `${what}: the keys' legend is not shown in the viewport`);
  // Below 1x the picture is scaled smoothly to the largest size that fits.
  const w = l.canvas.right - l.canvas.x, h = l.canvas.bottom - l.canvas.y;
  assert.ok(l.scale < 1 && Math.abs(w / h - 4 / 3) < 0.01, `${what}: scale ${l.scale}, ${w}x${h}`);
  assert.equal(l.rendering, 'auto', `${what}: a picture below 1x is not drawn smoothly`);
  return { w, h };
}

test('on a phone, upright and sideways, the screen and the keypad fit and the keypad plays a move', async () => {
  // (The native host's script needs a key after the reply, or it ends before it.)
  const script = '{enter}nyn1n{right}{enter}{up}{up}{enter}{shot reply}{esc}';
  const native = site.runNative('kivo', 2, script, path.join(env.workDir, 'touch'));
  const labels = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Enter: 'Enter', Escape: 'ESC', Backspace: '⌫' };
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    const what = `${viewport.width}x${viewport.height}`;
    await withPage({ viewport, hasTouch: true, isMobile: true }, async (page) => {
      // KIVOPOS's keypad has the files' letters too.
      await page.goto(`${env.server.url}kivopos.html?seed=2`);
      await page.waitForFunction(() => window.kivo.settled());
      const l = await layout(page);
      assertFits(`kivopos ${what}`, l);
      assert.deepEqual(l.keys.filter((k) => /^[a-h]$/.test(k.key)).map((k) => k.key), [...'abcdefgh']);

      await page.goto(`${env.server.url}kivo.html?seed=2`);
      await page.waitForFunction(() => window.kivo.settled());
      const { w, h } = assertFits(`kivo ${what}`, await layout(page));
      // The largest size: the full width upright, most of the height sideways.
      if (viewport.width < viewport.height) assert.ok(w >= viewport.width - 1, `${what}: ${w} px wide`);
      else assert.ok(h >= 0.8 * viewport.height, `${what}: ${h} px high`);
      await page.screenshot({ path: path.join(site.shotDir, `phone-${what}.png`) });
      const press = (t) => page.tap(`#keypad button[data-key="${t.key ? labels[t.key] : t.text.toUpperCase()}"]`);
      const run = await site.runPage(page, site.parseScript(script), { press });
      assertSameShot('reply', run, native);
      assert.equal(await page.evaluate(() => window.scrollY), 0, `${what}: the page scrolled`);
    });
  }
});

test('every program page shows its keys next to the screen', async () => {
  await withPage({ viewport: { width: 1280, height: 800 } }, async (page) => {
    for (const program of ['kivo', 'kivopos', 'talmiro', 'zorvik']) {
      await page.goto(`${env.server.url}${program}.html?seed=1`);
      await page.waitForFunction(() => window.kivo.settled());
      const l = await layout(page);
      assert.ok(l.legend && l.legend.bottom <= l.height && l.legend.y >= l.canvas.bottom, `${program}: ${JSON.stringify(l)}`);
      assert.match(await page.textContent('#keys'), /arrows move the cursor.*Enter.*ESC ends a game/, program);
    }
  });
});

// The button's label and pressed state, the tones the game scheduled and
// those the page gave the audio device.
const sound = (page) => page.evaluate(() => ({
  label: document.getElementById('mute').textContent, pressed: document.getElementById('mute').getAttribute('aria-pressed'),
  tones: window.kivo.tones.length, audible: window.kivo.audibleTones, keysSent: window.kivo.keysSent,
}));

test('the mute button silences the page, and the next visit stays silent until it is pressed again', async () => {
  // Sound on at the game's question; each move sounds.
  const toTheBoard = '{enter}2y1n';
  const moves = ['{right}{enter}{up}{up}{enter}', '{up}{up}{up}{enter}{down}{down}{enter}', '{down}{enter}{up}{up}{enter}'];
  const moreTones = async (page, script) => {
    const before = (await sound(page)).tones;
    await site.runPage(page, site.parseScript(script));
    await page.waitForFunction((n) => window.kivo.tones.length > n, before);
    return sound(page);
  };
  await withPage({}, async (page) => {
    await page.goto(`${env.server.url}kivo.html?seed=1`);
    assert.deepEqual([(await sound(page)).label, (await sound(page)).pressed], ['Sound on', 'false']);
    let s = await moreTones(page, `${toTheBoard}${moves[0]}`);
    assert.ok(s.audible > 0, `sound on: ${JSON.stringify(s)}`);

    await page.click('#mute');
    const muted = await sound(page);
    assert.deepEqual([muted.label, muted.pressed, muted.keysSent], ['Sound off', 'true', s.keysSent], 'the click is no key');
    await page.screenshot({ path: path.join(site.shotDir, 'muted.png') });
    // The game goes on sounding its tones; the page plays none of them.
    s = await moreTones(page, moves[1]);
    assert.ok(s.tones > muted.tones && s.audible === muted.audible, `muted: ${JSON.stringify(s)}`);

    await page.reload();
    s = await moreTones(page, `${toTheBoard}${moves[0]}`);
    assert.deepEqual([s.label, s.pressed, s.audible], ['Sound off', 'true', 0], 'the next visit is muted');
    await page.click('#mute');
    s = await moreTones(page, moves[1]);
    assert.ok(s.label === 'Sound on' && s.audible > 0, `unmuted: ${JSON.stringify(s)}`);
  });
});

test('"Play again" starts an ended program afresh, without a reload', async () => {
  const toTheEnd = '{enter}2n1n{right}{enter}{up}{up}{enter}{esc}nn{wait 0}{enter}{enter}';
  const again = `{shot intro}${toTheBoard}{right}{shot board}{esc}`;
  const native = site.runNative('kivo', 1, again, path.join(env.workDir, 'again'));
  await withPage({}, async (page) => {
    await page.goto(`${env.server.url}kivo.html?seed=1`);
    await page.evaluate(() => { window.samePage = true; });
    assert.equal(await page.isVisible('#again'), false, 'Play again before the end');
    const first = await site.runPage(page, site.parseScript(toTheEnd));
    assert.equal(first.code, 0);
    assert.equal(await page.textContent('#status'), 'kivo has ended.');
    await page.screenshot({ path: path.join(site.shotDir, 'ended.png') });
    await page.click('#again');
    assert.equal(await page.isVisible('#again'), false, 'Play again while the program runs');
    const run = await site.runPage(page, site.parseScript(again));
    assertSameShot('intro', run, native);
    assertSameShot('board', run, native);
    const after = await page.evaluate(() => ({ samePage: window.samePage, runs: window.kivo.runs, games: window.kivo.games.length,
      record: window.kivo.record.join(''), states: window.kivo.states.length }));
    // The first run's game is still there to download beside the new one;
    // the record and the states are the new run's.
    assert.deepEqual([after.samePage, after.runs, after.games, after.states], [true, 2, 2, 1]);
    assert.match(after.record, /^--seed 1 --clock \d\d:\d\d:\d\d\n/);
    // (Only the first run moved a piece up.)
    assert.ok(after.record.includes('{right}') && !after.record.includes('{up}'), `not the new run's keys: ${after.record}`);
  });
});

test('embedded in an iframe, a click gives the game the keys', async () => {
  const script = `${toTheBoard}{right}{right}{up}{shot moved}`;
  const native = site.runNative('kivo', 1, script, path.join(env.workDir, 'iframe'));
  await withPage({ viewport: { width: 1000, height: 800 } }, async (page) => {
    await page.setContent(`<p>A page that embeds the game:</p>
      <iframe src="${env.server.url}kivo.html?seed=1" width="900" height="640" allow="fullscreen"></iframe>`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await frame.waitForFunction(() => window.kivo && window.kivo.settled());
    await frame.click('#screen');
    const run = await site.runPage(page, site.parseScript(script), { frame });
    assertSameShot('moved', run, native);
  });
});

test('the canvas shows every pixel at an integer scale, also at full screen', async () => {
  await withPage({ viewport: { width: 1500, height: 1100 } }, async (page) => {
    await page.goto(`${env.server.url}talmiro.html?seed=1`);
    await site.runPage(page, site.parseScript(`${toTheBoard}`));
    const check = async (what) => {
      const scale = await page.evaluate(() => window.kivo.scale);
      const box = await page.locator('#screen').boundingBox();
      assert.deepEqual([box.width, box.height], [640 * scale, 480 * scale], `${what}: not an integer scale`);
      const file = path.join(env.workDir, `scaled-${what}.png`);
      await page.locator('#screen').screenshot({ path: file });
      const shown = site.readPng(file), source = await site.canvasPicture(page);
      // Nearest neighbour: every screen pixel is a scale x scale block (the
      // 640x480 graphics screen here, so no bars).
      let wrong = 0;
      for (let y = 0; y < shown.height; ++y) {
        for (let x = 0; x < shown.width; ++x) {
          const i = (y * shown.width + x) * 3, j = (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 3;
          if (shown.rgb[i] !== source.rgb[j] || shown.rgb[i + 1] !== source.rgb[j + 1] || shown.rgb[i + 2] !== source.rgb[j + 2]) ++wrong;
        }
      }
      assert.equal(wrong, 0, `${what}: ${wrong} pixels are not the scaled picture`);
      return scale;
    };
    assert.equal(await check('page'), 2);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.waitForTimeout(100);
    await check('full screen');
    // The keys still reach the game there.
    const before = await page.evaluate(() => window.kivo.keysTaken);
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction((n) => window.kivo.keysTaken === n + 2 && window.kivo.settled(), before);
    assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'the arrow left full screen');
  });
});

test('options a page cannot have are refused on it', async () => {
  const cases = [
    { query: '?headless', text: '--headless is not available in the browser' },
    { query: '?screenshot=a.png', text: '--screenshot is not available in the browser' },
    { query: '?pgn=games.pgn', text: '--pgn is not available in the browser' },
    { query: '?seed=x', text: '--seed needs a whole number' },
    { query: '?clock=25:00:00', text: '--clock needs a time HH:MM:SS' },
  ];
  await withPage({}, async (page) => {
    for (const c of cases) {
      await page.goto(`${env.server.url}zorvik.html${c.query}`);
      await page.waitForFunction(() => window.kivo.exitCode !== null);
      assert.equal(await page.evaluate(() => window.kivo.exitCode), 2, c.query);
      assert.match(await page.textContent('#status'), new RegExp(c.text.replace(/[?]/g, '\\?')), c.query);
    }
  });
});

test('the index links every program; seed and clock are taken', async () => {
  await withPage({}, async (page) => {
    await page.goto(env.server.url);
    const links = await page.$$eval('a', (as) => as.map((a) => a.getAttribute('href')));
    assert.deepEqual(links, ['kivo.html', 'kivopos.html', 'talmiro.html', 'zorvik.html']);
    await page.goto(`${env.server.url}kivopos.html?seed=5&clock=08:30:00`);
    await page.waitForFunction(() => window.kivo.settled());
    assert.deepEqual(await page.evaluate(() => [window.kivo.exitCode, window.kivo.errors]), [null, []]);
  });
});
