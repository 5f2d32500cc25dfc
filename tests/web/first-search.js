// How long the computer's first search after a page loads takes against its
// second: TALMIRO at level 9 in an isolated page (the threaded program, as
// the pages run from the cache), the player's first key IDLE ms after the
// first picture (the time a player takes to read the intro; the page may
// use it), then two moves of the player's, each answered by the computer.
// Each reply's search is the game's longest stretch of computing away from
// the host during the move (the frames carry it: kivo.longestComputedMs).
// Prints each load's two searches, then the medians and the shortest;
// every SITE (a built site, e.g. a copy kept from before a change) is loaded
// by turns, so they meet the same load:
//
//   node tests/web/first-search.js [--loads 7] [--idle 2000] [--threads 1] [--site DIR]...
//
// (taskset -c 0-3 node ... keeps the browser on those cores.)
'use strict';
const site = require('./site.js');

const opts = { loads: 7, idle: 2000, threads: 1, sites: [] };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--site') opts.sites.push(value);
  else if (['--loads', '--idle', '--threads'].includes(name) && Number.isInteger(Number(value))) opts[name.slice(2)] = Number(value);
  else throw new Error(`usage: first-search.js [--loads N] [--idle MS] [--threads N] [--site DIR]...`);
}
if (!opts.sites.length) opts.sites.push(site.siteDir);

// Up to the board at level 9, then two moves of the player's.
const intro = '{enter}nyn9n';
const moves = ['{enter}{up}{enter}', '{down}{down}{right}{enter}{up}{enter}'];  // d2d3, e2e3

// The player's move and the computer's reply: the reply's search.
async function replySearchMs(page, script) {
  await page.evaluate(() => { window.kivo.longestComputedMs = 0; });
  await site.runPage(page, site.parseScript(script), { timeout: 120000 });
  return page.evaluate(() => window.kivo.longestComputedMs);
}

async function load(browser, server) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}talmiro.html?seed=3&threads=${opts.threads}`);
    await page.waitForFunction(() => window.kivo.settled() && window.kivo.frames > 0);
    if (!(await page.evaluate(() => window.kivo.isolated))) throw new Error('the page is not isolated');
    await page.waitForTimeout(opts.idle);
    await site.runPage(page, site.parseScript(intro), { timeout: 120000 });
    const first = await replySearchMs(page, moves[0]);
    const second = await replySearchMs(page, moves[1]);
    const errors = await page.evaluate(() => window.kivo.errors);
    if (errors.length) throw new Error(errors.join('; '));
    return { first, second };
  } finally {
    await context.close();
  }
}

(async () => {
  const servers = [];
  for (const dir of opts.sites) servers.push(await site.startServer({ dir, isolate: true }));
  const browser = await site.launchBrowser();
  const runs = opts.sites.map(() => []);
  try {
    for (let i = 0; i < opts.loads; ++i) {
      for (let s = 0; s < servers.length; ++s) {
        const r = await load(browser, servers[s]);
        runs[s].push(r);
        console.log(`${opts.sites[s]}: load ${i + 1}: first search ${r.first.toFixed(0)} ms, second ${r.second.toFixed(0)} ms`);
      }
    }
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  const loadAvg = require('node:os').loadavg()[0];
  console.log(`${opts.loads} loads, ${opts.threads} thread(s), first key ${opts.idle} ms after the first picture, load ${loadAvg.toFixed(1)}`);
  opts.sites.forEach((dir, s) => {
    const first = runs[s].map((r) => r.first), second = runs[s].map((r) => r.second);
    console.log(`${dir}: first search median ${median(first).toFixed(0)} ms (shortest ${Math.min(...first).toFixed(0)}), ` +
      `second ${median(second).toFixed(0)} ms (shortest ${Math.min(...second).toFixed(0)})`);
  });
})().catch((e) => { console.error(`first-search: ${e.message}`); process.exitCode = 1; });
