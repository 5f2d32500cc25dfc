// What the page tests share: a static server for the built site, headless
// Chromium, the native headless host, key scripts and PNG pictures.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync, spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const siteDir = process.env.KIVO_SITE_DIR || path.join(root, 'build', 'web', 'site');
const nativeDir = process.env.KIVO_NATIVE_DIR || path.join(root, 'build', 'default');
// The pages' pictures, for a person to look at.
const shotDir = process.env.KIVO_PAGE_SHOTS || path.join(siteDir, '..', 'page-shots');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// A plain static server on 127.0.0.1 (the OS picks the port). With gzip, it
// sends FILE.gz in place of FILE to a browser that takes gzip, as servers
// that serve precompressed files do. It counts the bytes of the bodies it
// sends (bytes) and the paths asked for (requests).
async function startServer({ dir = siteDir, gzip = false } = {}) {
  const counts = { bytes: 0, requests: [] };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    counts.requests.push(name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
    let body = file;
    if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(`${file}.gz`)) {
      body = `${file}.gz`;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = fs.statSync(body).size;
    res.writeHead(200, headers);
    counts.bytes += headers['Content-Length'];
    fs.createReadStream(body).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`, counts,
    // Stopped for good: the browser's open connections too.
    close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
  };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

const launchOptions = () => ({ executablePath: chromiumPath(), headless: true, args: ['--no-sandbox'] });
function launchBrowser() {
  return chromium.launch(launchOptions());
}
// A browser with a profile of its own (not a private one, where Chromium
// installs no apps): one context, its pages share the profile.
function launchProfile(dir) {
  return chromium.launchPersistentContext(dir, launchOptions());
}

// The headless host's key notation: characters, {up} {down} {left} {right}
// {enter} {esc} {bs}, {{, {shot NAME} (a picture before the next key) and
// {wait 0} (the next key is typed together with the one before).
function parseScript(text) {
  const names = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
    enter: 'Enter', esc: 'Escape', bs: 'Backspace' };
  const tokens = [];
  for (let i = 0; i < text.length;) {
    if (text.startsWith('{{', i)) { tokens.push({ text: '{' }); i += 2; continue; }
    if (text[i] !== '{') { tokens.push({ text: text[i] }); i += 1; continue; }
    const end = text.indexOf('}', i);
    if (end < 0) throw new Error(`unterminated brace in ${text}`);
    const inner = text.slice(i + 1, end);
    if (names[inner]) tokens.push({ key: names[inner] });
    else if (inner.startsWith('shot ')) tokens.push({ shot: inner.slice(5) });
    else if (inner === 'wait 0') tokens.push({ typedAhead: true });
    else throw new Error(`unknown key {${inner}}`);
    i = end + 1;
  }
  return tokens;
}

// An 8-bit RGB or RGBA PNG (what the headless host writes) as RGB bytes.
function readPng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, channels = 3;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${file}: unexpected PNG format`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(body);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let v = 0;
      if (filter === 1) v = a; else if (filter === 2) v = b; else if (filter === 3) v = (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      line[x] = (line[x] + v) & 255;
    }
    for (let x = 0; x < width; ++x) line.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
    prev = line;
  }
  return { width, height, rgb: out };
}

// State lines without the clocks (the page's clock is real time).
function withoutClocks(line) {
  const state = JSON.parse(line);
  delete state.whiteClock;
  delete state.blackClock;
  return state;
}

// Runs the script through the native headless host: the exit code, the
// state lines, a picture per {shot NAME} and one at exit.
function runNative(program, seed, script, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const shotNames = [];
  const keys = script.replace(/\{shot ([^}]*)\}/g, (_, name) => { shotNames.push(name); return `{shot ${path.join(dir, name)}.png}`; });
  const stateFile = path.join(dir, 'state.json'), exitShot = path.join(dir, 'exit.png'), tonesFile = path.join(dir, 'tones.txt');
  const run = spawnSync(path.join(nativeDir, 'programs', program, program),
    ['--headless', '--seed', String(seed), '--keys', keys, '--state', stateFile, '--screenshot', exitShot, '--tones', tonesFile],
    { encoding: 'utf8' });
  if (run.error) throw run.error;
  const shots = {};
  for (const name of shotNames) shots[name] = readPng(path.join(dir, `${name}.png`));
  shots.exit = readPng(exitShot);
  const tones = fs.readFileSync(tonesFile, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t').map(Number));
  const states = fs.readFileSync(stateFile, 'utf8').split('\n').filter(Boolean).map(withoutClocks);
  return { code: run.status, states, shots, tones };
}

// The canvas as RGB bytes: the console's 640x400 (from the middle of the
// 640x480 area, whose bars must be black) or the 640x480 screen; the text
// cursor, which blinks, is left out of the comparison.
async function canvasPicture(page) {
  const got = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { rgba: btoa(text), graphics: window.kivo.graphics, waiting: window.kivo.waiting, cursor: window.kivo.cursor,
      exited: window.kivo.exitCode !== null };
  });
  const rgba = Buffer.from(got.rgba, 'base64');
  const height = got.graphics ? 480 : 400, top = got.graphics ? 0 : 40;
  const rgb = Buffer.alloc(640 * height * 3);
  let barPixels = 0;
  for (let y = 0; y < 480; ++y) {
    for (let x = 0; x < 640; ++x) {
      const i = (y * 640 + x) * 4;
      if (y < top || y >= top + height) { if (rgba[i] | rgba[i + 1] | rgba[i + 2]) ++barPixels; continue; }
      rgba.copy(rgb, ((y - top) * 640 + x) * 3, i, i + 3);
    }
  }
  const cursor = !got.graphics && got.waiting && !got.exited && got.cursor ? got.cursor : null;
  return { width: 640, height, rgb, barPixels, cursor };
}

// Pixels that differ, outside the masked rectangles and the cursor's cell.
function differingPixels(page, native, masks = []) {
  if (page.width !== native.width || page.height !== native.height) return Infinity;
  const skip = [...masks];
  if (page.cursor) skip.push({ x: Math.min(page.cursor.col, 79) * 8, y: page.cursor.row * 16 + 13, w: 8, h: 2 });
  let count = 0;
  for (let y = 0; y < page.height; ++y) {
    for (let x = 0; x < page.width; ++x) {
      if (skip.some((m) => x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h)) continue;
      const i = (y * page.width + x) * 3;
      if (page.rgb[i] !== native.rgb[i] || page.rgb[i + 1] !== native.rgb[i + 1] || page.rgb[i + 2] !== native.rgb[i + 2]) ++count;
    }
  }
  return count;
}

// Types a script into the page as real keys, each when the game waits for
// it; the pictures are taken just before their key. Keys typed together
// ({wait 0}) go in one task, as a fast typist's would.
// Options: frame (the page inside an <iframe>), press (how one key is typed:
// by default the keyboard), onShot (called after each picture).
async function runPage(page, tokens, { timeout = 30000, onShot = null, frame = null, press = null } = {}) {
  const target = frame || page;
  const settled = () => target.waitForFunction(() => window.kivo.settled(), null, { timeout, polling: 5 });
  const groups = [];
  let shotsBefore = [], joinNext = false;
  for (const t of tokens) {
    if (t.shot) shotsBefore.push(t.shot);
    else if (t.typedAhead) joinNext = true;
    else if (joinNext && groups.length) {
      if (shotsBefore.length) throw new Error('a {shot} before a key typed ahead is not taken at a fixed point');
      groups[groups.length - 1].keys.push(t);
      joinNext = false;
    }
    else { groups.push({ shotsBefore, keys: [t] }); shotsBefore = []; joinNext = false; }
  }
  const shots = {};
  const takeShot = async (name) => {
    shots[name] = await canvasPicture(target);
    if (onShot) await onShot(name);
  };
  for (const g of groups) {
    await settled();
    for (const name of g.shotsBefore) await takeShot(name);
    if (await target.evaluate(() => window.kivo.exitCode !== null)) break;
    if (press) {
      for (const t of g.keys) await press(t);
    } else if (g.keys.length === 1) {
      const t = g.keys[0];
      if (t.key) await page.keyboard.press(t.key);
      else await page.keyboard.type(t.text);
    } else {
      await target.evaluate((keys) => {
        for (const key of keys) window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
      }, g.keys.map((t) => t.key || t.text));
    }
  }
  await settled();
  for (const name of shotsBefore) await takeShot(name);
  await takeShot('exit');
  const result = await target.evaluate(() => ({ code: window.kivo.exitCode, states: window.kivo.states, tones: window.kivo.tones }));
  return { code: result.code, states: result.states.map(withoutClocks), tones: result.tones, shots };
}

// What every test file runs on: the server, the browser and a scratch
// folder, started before its tests and stopped after them.
function suite(scratchPrefix) {
  const { before, after } = require('node:test');
  const env = {};
  before(async () => {
    env.server = await startServer({ gzip: true });
    env.browser = await launchBrowser();
    env.workDir = fs.mkdtempSync(path.join(os.tmpdir(), scratchPrefix));
    fs.mkdirSync(shotDir, { recursive: true });
  });
  after(async () => {
    await env.browser.close();
    await env.server.close();
    fs.rmSync(env.workDir, { recursive: true, force: true });
  });
  return env;
}

module.exports = { suite, siteDir, nativeDir, shotDir, startServer, launchBrowser, launchProfile, parseScript, readPng, runNative, runPage, canvasPicture, differingPixels };
