// The computer on several cores: a page with shared memory (cross-origin
// isolated, by the service worker's headers from the second visit on, or by
// a server that sends them) runs the threaded program and searches on
// several threads; a first visit to a plain server runs the plain program on
// one. Either way the moves, pictures and states are the native host's.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const site = require('./site.js');

const env = site.suite('kivo-web-threads-');

// TALMIRO at level 9: two moves of the human's and the computer's replies,
// each a search of several hundred thousand nodes, then the way out.
const script = '{enter}nyn9n{shot board}{enter}{up}{enter}{shot reply}{right}{enter}{up}{enter}{shot second}' +
  '{esc}nn{wait 0}{enter}{enter}';
const clockBoxes = [{ x: 170, y: 440, w: 101, h: 36 }, { x: 370, y: 440, w: 101, h: 36 }];

const search = (page) => page.evaluate(() => ({ isolated: window.kivo.isolated, threads: window.kivo.searchThreads }));

async function playsAsNative(page, name, { warmUp = false } = {}) {
  if (warmUp) {
    // the whole warm-up before the first key, on the game's threads
    await page.waitForFunction(() => window.kivo.warmedUp, null, { timeout: 60000 });
    assert.ok(await page.evaluate(() => window.kivo.warmUpRounds) > 0, `${name}: the page warmed its search up`);
  }
  const native = site.runNative('talmiro', 3, script, path.join(env.workDir, name));
  const run = await site.runPage(page, site.parseScript(script), { timeout: 120000 });
  assert.deepEqual(await page.evaluate(() => window.kivo.errors), [], name);
  assert.equal(run.code, native.code, `${name}: exit code`);
  assert.deepEqual(run.states, native.states, `${name}: game states`);
  for (const [shot, expected] of Object.entries(native.shots)) {
    const masks = expected.height === 480 ? clockBoxes : [];
    assert.equal(site.differingPixels(run.shots[shot], expected, masks), 0, `${name}/${shot}: pixels differ`);
  }
}

test('the service worker isolates the page from the second visit: the search runs on the cores', async () => {
  const server = await site.startServer();
  const context = await env.browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}talmiro.html?seed=3`);
    await page.waitForFunction(() => window.kivo.searchThreads !== null);
    assert.deepEqual(await search(page), { isolated: false, threads: 1 }, 'first visit');
    assert.equal(await page.evaluate(() => navigator.serviceWorker.ready.then(() => true)), true);

    await page.goto(`${server.url}talmiro.html?seed=3`);
    await page.waitForFunction(() => window.kivo.searchThreads !== null);
    const second = await search(page);
    assert.equal(second.isolated, true, 'the second visit is isolated');
    assert.ok(second.threads > 1, `the second visit searches on ${second.threads} thread(s)`);
    await playsAsNative(page, 'service-worker');
  } finally {
    await context.close();
    await server.close();
  }
});

// Without shared memory (a plain server, no service worker yet or ever) the
// page must still play: the plain program on one thread, whatever ?threads
// asks for, with no helper pool for its keys to wait on.
test('a page without isolation plays on one thread, ?threads=4 or not', async () => {
  const server = await site.startServer();
  const context = await env.browser.newContext({ serviceWorkers: 'block' });
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}talmiro.html?seed=3&threads=4`);
    await page.waitForFunction(() => window.kivo.searchThreads !== null);
    assert.deepEqual(await search(page), { isolated: false, threads: 1 });
    assert.equal(await page.evaluate(() => typeof SharedArrayBuffer), 'undefined', 'no shared memory');
    await playsAsNative(page, 'not-isolated');
    assert.ok(!server.counts.requests.some((r) => r.startsWith('threads/')),
      `the threaded program was not fetched: ${server.counts.requests}`);
  } finally {
    await context.close();
    await server.close();
  }
});

test('a server that sends the isolation headers gets the threads at once (?threads=3)', async () => {
  const server = await site.startServer({ isolate: true });
  const context = await env.browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}talmiro.html?seed=3&threads=3`);
    await page.waitForFunction(() => window.kivo.searchThreads !== null);
    assert.deepEqual(await search(page), { isolated: true, threads: 3 });
    await playsAsNative(page, 'server-headers', { warmUp: true });
  } finally {
    await context.close();
    await server.close();
  }
});
