// Prints, for each page, how soon it shows its first picture after
// navigation on a local server (median of several fresh loads) and the bytes
// it takes: served plain (as python3 -m http.server serves the site), served
// from the .gz copies (as a server that sends precompressed files does), and
// loaded again from the service worker's cache (nothing from the server).
// Then what the first visit also fetches in the background: the whole site,
// for offline use.
//   node first-picture.js [LOADS]
'use strict';
const site = require('./site.js');

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const kb = (bytes) => `${(bytes / 1000).toFixed(0)} KB`;

// One fresh load: the first picture's time and the bytes the server sent
// for the page until it had loaded and shown it.
async function load(page, server, url) {
  const before = server.counts.bytes;
  await page.goto(url);
  await page.waitForFunction(() => window.kivo.firstPictureMs !== null);
  await page.waitForLoadState('load');
  return { ms: await page.evaluate(() => window.kivo.firstPictureMs), bytes: server.counts.bytes - before };
}

(async () => {
  const loads = Number(process.argv[2] || 7);
  const servers = { plain: await site.startServer(), gzip: await site.startServer({ gzip: true }) };
  const browser = await site.launchBrowser();
  const siteBytes = {};
  try {
    for (const program of ['kivo', 'kivopos', 'talmiro', 'zorvik']) {
      const figures = {};
      for (const [mode, server] of Object.entries(servers)) {
        const runs = [];
        for (let i = 0; i < loads; ++i) {
          // No service worker: a first visit.
          const context = await browser.newContext({ serviceWorkers: 'block' });
          runs.push(await load(await context.newPage(), server, `${server.url}${program}.html?seed=1`));
          await context.close();
        }
        figures[mode] = { ms: median(runs.map((r) => r.ms)), min: Math.min(...runs.map((r) => r.ms)),
          max: Math.max(...runs.map((r) => r.ms)), bytes: median(runs.map((r) => r.bytes)) };
      }
      // From the cache: one visit fills it, the next loads come from it.
      const context = await browser.newContext();
      const page = await context.newPage();
      const server = servers.gzip;
      const before = server.counts.bytes;
      await load(page, server, `${server.url}${program}.html?seed=1`);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      siteBytes.gzip = server.counts.bytes - before;
      const cached = [];
      for (let i = 0; i < loads; ++i) cached.push(await load(page, server, `${server.url}${program}.html?seed=1`));
      await context.close();
      const { plain, gzip } = figures;
      console.log(`${program}: first picture ${plain.ms.toFixed(0)} ms plain (${plain.min.toFixed(0)} to ` +
        `${plain.max.toFixed(0)}), ${gzip.ms.toFixed(0)} ms compressed (${gzip.min.toFixed(0)} to ${gzip.max.toFixed(0)}), ` +
        `${median(cached.map((r) => r.ms)).toFixed(0)} ms from the cache; ` +
        `${kb(plain.bytes)} plain, ${kb(gzip.bytes)} compressed, ${median(cached.map((r) => r.bytes))} bytes from the cache ` +
        `(medians of ${loads})`);
    }
    // The first visit's background fetch of the site, served plain.
    const context = await browser.newContext();
    const page = await context.newPage();
    const before = servers.plain.counts.bytes;
    await load(page, servers.plain, `${servers.plain.url}index.html`).catch(() => null);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    siteBytes.plain = servers.plain.counts.bytes - before;
    await context.close();
    console.log(`the whole site, cached on the first visit: ${kb(siteBytes.plain)} plain, ${kb(siteBytes.gzip)} compressed`);
  } finally {
    await browser.close();
    for (const server of Object.values(servers)) await server.close();
  }
})();
