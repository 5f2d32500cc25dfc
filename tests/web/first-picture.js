// Prints how long after navigation each page shows its first picture, on a
// local server (median of several fresh loads): node first-picture.js [loads]
'use strict';
const site = require('./site.js');

(async () => {
  const loads = Number(process.argv[2] || 7);
  const server = await site.startServer();
  const browser = await site.launchBrowser();
  try {
    for (const program of ['kivo', 'kivopos', 'talmiro', 'zorvik']) {
      const times = [];
      for (let i = 0; i < loads; ++i) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(`${server.url}${program}.html?seed=1`);
        await page.waitForFunction(() => window.kivo.firstPictureMs !== null);
        times.push(await page.evaluate(() => window.kivo.firstPictureMs));
        await context.close();
      }
      times.sort((a, b) => a - b);
      console.log(`${program}: first picture ${times[times.length >> 1].toFixed(0)} ms after navigation ` +
        `(median of ${loads}, ${times[0].toFixed(0)} to ${times[times.length - 1].toFixed(0)} ms)`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
})();
