// The site as an app: after one visit every page loads and plays with the
// server stopped (the service worker's cache); each page's manifest passes
// Chromium's installability check, with the icons the programs' own board
// and pieces drew; every file has a precompressed copy beside it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const site = require('./site.js');

const env = site.suite('kivo-web-app-');
const programs = ['kivo', 'kivopos', 'talmiro', 'zorvik'];

// Waits until the site's service worker is active, which it becomes once
// every file of the site is in its cache (false if none comes).
const cached = (page) => page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
  new Promise((resolve) => setTimeout(() => resolve(false), 30000))]));

// For each program: keys from the start to a move made (KIVOPOS: a position
// typed in), and a picture of it.
const plays = {
  kivo: '{enter}2n1n{right}{enter}{up}{up}{enter}{shot played}{esc}',
  kivopos: '{enter}g601a1000h800000{shot played}y',
  talmiro: '{enter}2n1n{enter}{up}{enter}{shot played}{esc}',
  zorvik: '{enter}2n1n{right}{enter}{up}{enter}{shot played}{esc}',
};

test('after one visit every page loads and plays with the server stopped', async () => {
  const server = await site.startServer({ gzip: true });
  const context = await env.browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}kivo.html?seed=1`);
    await page.waitForFunction(() => window.kivo.settled());
    assert.equal(await cached(page), true, 'no service worker');
    await server.close();
    await assert.rejects(fetch(server.url), 'the server still answers');

    await page.goto(server.url);
    assert.deepEqual(await page.$$eval('li a', (as) => as.map((a) => a.getAttribute('href'))),
      programs.map((p) => `${p}.html`));
    for (const program of programs) {
      const native = site.runNative(program, 1, plays[program], path.join(env.workDir, program));
      await page.goto(`${server.url}${program}.html?seed=1`);
      const run = await site.runPage(page, site.parseScript(plays[program]));
      assert.deepEqual(await page.evaluate(() => window.kivo.errors), [], program);
      assert.equal(site.differingPixels(run.shots.played, native.shots.played,
        [{ x: 170, y: 440, w: 101, h: 36 }, { x: 370, y: 440, w: 101, h: 36 }]), 0, `${program}: the picture differs`);
      if (program === 'kivo') await page.screenshot({ path: path.join(site.shotDir, 'offline-kivo.png') });
    }
  } finally {
    await context.close();
  }
});

test('each page installs as an app, with the programs\' own icons', async () => {
  const profile = path.join(env.workDir, 'profile');
  const context = await site.launchProfile(profile);
  try {
    for (const name of ['index', ...programs]) {
      const page = await context.newPage();
      await page.goto(`${env.server.url}${name}.html`);
      assert.equal(await cached(page), true, `${name}: no service worker`);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], name);
      const { url, errors, data } = await cdp.send('Page.getAppManifest');
      assert.deepEqual([url, errors], [`${env.server.url}${name}.webmanifest`, []], name);
      const manifest = JSON.parse(data);
      assert.equal(manifest.name, name === 'index' ? 'The KIVO family' : name.toUpperCase());
      assert.equal(manifest.display, 'standalone');
      assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
      const icon = manifest.icons.find((i) => i.sizes === '256x256');
      assert.ok(icon, `${name}: no 256-pixel icon`);
      await page.close();
    }
  } finally {
    await context.close();
  }
  // The icons are those of the desktop entries, pixel for pixel.
  for (const size of [48, 64, 128, 256]) {
    for (const program of programs) {
      const file = `icons/${size}x${size}/apps/${program}.png`;
      const got = site.readPng(path.join(site.siteDir, file));
      const want = site.readPng(path.join(site.nativeDir, 'packaging', file));
      assert.ok(got.width === size && got.rgb.equals(want.rgb), `${file} differs from the desktop icon`);
    }
  }
});

test('every file of the site but the icons has a .gz beside it with the same contents', () => {
  const files = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (!p.endsWith('.gz')) files.push(p);
    }
  };
  walk(site.siteDir);
  const missing = [], stale = [];
  for (const file of files) {
    if (file.endsWith('.png')) continue;
    if (!fs.existsSync(`${file}.gz`)) missing.push(path.relative(site.siteDir, file));
    else if (!zlib.gunzipSync(fs.readFileSync(`${file}.gz`)).equals(fs.readFileSync(file))) stale.push(path.relative(site.siteDir, file));
  }
  assert.ok(files.some((f) => f.endsWith('service-worker.js')) && files.some((f) => f.endsWith('kivo.wasm')));
  assert.deepEqual({ missing, stale }, { missing: [], stale: [] });
});
