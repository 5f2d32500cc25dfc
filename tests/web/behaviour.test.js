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

test('the touch keypad answers the questions and plays a move', async () => {
  // (The native host's script needs a key after the reply, or it ends before it.)
  const script = '{enter}nyn1n{right}{enter}{up}{up}{enter}{shot reply}{esc}';
  const native = site.runNative('kivo', 2, script, path.join(env.workDir, 'touch'));
  await withPage({ viewport: { width: 800, height: 1000 }, hasTouch: true, isMobile: true }, async (page) => {
    await page.goto(`${env.server.url}kivo.html?seed=2`);
    assert.equal(await page.isVisible('#keypad'), true, 'no keypad on a touch screen');
    const labels = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Enter: 'Enter', Escape: 'ESC', Backspace: '⌫' };
    const press = (t) => page.tap(`#keypad button[data-key="${t.key ? labels[t.key] : t.text.toUpperCase()}"]`);
    const run = await site.runPage(page, site.parseScript(script), { press });
    assertSameShot('reply', run, native);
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
