// The bench in headless Chromium: kivo-bench, built as the threaded pages
// are (build/web/threads/tools/kivo-bench-page.js), runs in a dedicated
// worker of a cross-origin isolated page, its helper threads in workers of
// their own, and prints what the native bench prints. The arguments are the
// bench's:
//
//   node tests/web/page-bench.js --search fast --max-depth 1 --threads 1
//   taskset -c 0-3 node tests/web/page-bench.js --games --program talmiro --threads 4
//
// (taskset limits the browser to those cores: its processes inherit them.)
// With --warm (not passed on to the bench) the page compiles the module
// once and runs the bench on it twice, printing the second run: its code is
// the optimizing compiler's from the start, where the first search after a
// page loads runs on the baseline compiler's until the hot functions are
// compiled again in the background. With --warm-up the first run is a short
// one instead (the fast search to depth 6 of the bench's positions but the
// level-9 ones, on the same threads), as the pages warm the search up while
// they wait for the player's first key.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const site = require('./site.js');

const toolsDir = process.env.KIVO_PAGE_BENCH_DIR || path.join(site.siteDir, '..', 'threads', 'tools');
const warmUp = process.argv.includes('--warm-up');
const warm = warmUp || process.argv.includes('--warm');
const args = process.argv.slice(2).filter((a) => a !== '--warm' && a !== '--warm-up');
const threadsAt = args.indexOf('--threads');
const firstArgs = warmUp
  ? ['--search', 'fast', '--max-depth', '6', '--no-level9', '--threads', threadsAt >= 0 ? args[threadsAt + 1] : '1']
  : args;

// A run of the bench in a worker of its own, on the module compiled by the
// page (or, without one, by the worker); its lines kept when shown.
const runner = 'function run(mod, shown, then) {' +
  '  const w = new Worker("bench-worker.js"); w.postMessage({ args: shown ? args : firstArgs, mod });' +
  '  w.onmessage = (e) => {' +
  '    if (e.data.exit === undefined) { if (shown) window.lines.push(e.data.line); return; }' +
  '    w.terminate(); then(e.data.exit); };' +
  '  w.onerror = (e) => { window.lines.push(`error: ${e.message}`); window.done = 1; }; }';
const start = warm
  ? 'WebAssembly.compileStreaming(fetch("kivo-bench-page.wasm")).then((mod) =>' +
    '  run(mod, false, (c) => { if (c !== 0) window.done = c; else run(mod, true, (d) => { window.done = d; }); }));'
  : 'run(null, true, (c) => { window.done = c; });';
const pages = {
  'index.html': ['text/html', '<!doctype html><title>kivo-bench</title><script>' +
    `window.lines = []; window.done = null; const args = ${JSON.stringify(args)}, firstArgs = ${JSON.stringify(firstArgs)};` + runner + start + '</script>'],
  'bench-worker.js': ['text/javascript', `self.onmessage = (e) => {
    const mod = e.data.mod;
    self.Module = {
      arguments: e.data.args,
      mainScriptUrlOrBlob: new URL('kivo-bench-page.js', self.location.href).href,
      kivoHelperThreads: 7,
      print: (line) => postMessage({ line }),
      printErr: (line) => postMessage({ line }),
      onExit: (code) => postMessage({ exit: code }),
      onAbort: (what) => postMessage({ exit: 'abort: ' + what }),
    };
    if (mod) {
      self.Module.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(mod, imports).then((instance) => receive(instance, mod));
        return {};
      };
    }
    importScripts('kivo-bench-page.js');
  };`],
};

async function main() {
  if (!fs.existsSync(path.join(toolsDir, 'kivo-bench-page.js'))) throw new Error(`no ${toolsDir}/kivo-bench-page.js: build the web preset`);
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const headers = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
    if (pages[name]) {
      res.writeHead(200, { ...headers, 'Content-Type': pages[name][0] }).end(pages[name][1]);
    } else if (/^kivo-bench-page\.(js|wasm|worker\.js)$/.test(name)) {
      const type = name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
      res.writeHead(200, { ...headers, 'Content-Type': type }).end(fs.readFileSync(path.join(toolsDir, name)));
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await site.launchBrowser();
  let code = 1;
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    if (!(await page.evaluate(() => window.crossOriginIsolated))) throw new Error('the page is not isolated');
    let shown = 0;
    for (;;) {
      const { lines, done } = await page.evaluate(() => ({ lines: window.lines.slice(), done: window.done }));
      for (; shown < lines.length; ++shown) console.log(lines[shown]);
      if (done !== null) {
        code = typeof done === 'number' ? done : 1;
        if (code !== 0) console.error(`page-bench: the bench ended with ${done}`);
        break;
      }
      await new Promise((r) => setTimeout(r, 200));
    }
  } finally {
    await browser.close();
    server.close();
  }
  process.exitCode = code;
}

main().catch((e) => { console.error(`page-bench: ${e.message}`); process.exitCode = 1; });
