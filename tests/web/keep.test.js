// Keeping a game from the page: the "Download the games (PGN)" link gives
// the text the native --pgn file gets for the same keys (the date aside;
// while a game is on, it comes cut off where it stands),
// which pgn-extract accepts, and "Download the record" gives a replay file
// that the native headless host replays to the page's --state lines.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const site = require('./site.js');

const nativeDir = process.env.KIVO_NATIVE_DIR || path.join(__dirname, '..', '..', 'build', 'default');
const kivoNative = path.join(nativeDir, 'programs', 'kivo', 'kivo');

const env = site.suite('kivo-web-keep-');

function native(args) {
  const run = spawnSync(kivoNative, ['--headless', ...args], { encoding: 'utf8' });
  if (run.error) throw run.error;
  return run;
}

function withoutClocks(line) {
  const state = JSON.parse(line);
  delete state.whiteClock;
  delete state.blackClock;
  return state;
}

function stateLines(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map(withoutClocks);
}

async function download(page, selector, name) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const to = path.join(env.workDir, name);
  await file.saveAs(to);
  return { path: to, text: fs.readFileSync(to, 'utf8'), suggested: file.suggestedFilename() };
}

// Two players: 1. e4 e5 2. Nf3 Nc6, ESC, another game; in it the queen
// jumps d1-d3 over its pawn (the loose checks let it by), ESC, no more
// games, and the game waits at "change settings".
const twoGames = '{enter}2n1n{right}{enter}{up}{up}{enter}{up}{up}{up}{enter}{down}{down}{enter}' +
  '{right}{right}{down}{down}{down}{down}{enter}{left}{up}{up}{enter}' +
  '{left}{left}{left}{left}{up}{up}{up}{up}{up}{enter}{right}{down}{down}{enter}{esc}' +
  'y{right}{down}{down}{down}{down}{down}{enter}{up}{up}{enter}{esc}n';

test('the page keeps its games as --pgn does and its run as --record does', async () => {
  const pgnFile = path.join(env.workDir, 'native.pgn');
  assert.equal(native(['--seed', '3', '--keys', twoGames, '--pgn', pgnFile]).status, 3);
  const nativePgn = fs.readFileSync(pgnFile, 'utf8');

  const context = await env.browser.newContext({ acceptDownloads: true });
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(`${env.server.url}kivo.html?seed=3`);
    const tokens = site.parseScript(twoGames);
    const escAt = tokens.findIndex((t) => t.key === 'Escape');
    // No game has ended yet: the game so far, cut off where it stands.
    await site.runPage(page, tokens.slice(0, escAt));
    const soFar = await download(page, '#download-games', 'so-far.pgn');
    assert.match(soFar.text, /\[Result "\*"\]\n\n1\. e4 e5 2\. Nf3 Nc6\n\{game cut off: still in progress\} \*\n\n$/);
    assert.equal(soFar.text.split('[Event ').length - 1, 1, soFar.text);
    await site.runPage(page, tokens.slice(escAt));
    const pageStates = await page.evaluate(() => window.kivo.states);
    assert.equal(pageStates.length, 2);

    const games = await download(page, '#download-games', 'page.pgn');
    assert.equal(games.suggested, 'kivo.pgn');
    const today = new Date();
    const date = [today.getFullYear(), today.getMonth() + 1, today.getDate()].map((n) => String(n).padStart(2, '0')).join('.');
    assert.equal(games.text.split(`[Date "${date}"]`).length, 3, games.text);
    assert.equal(games.text.replaceAll(`[Date "${date}"]`, '[Date "????.??.??"]'), nativePgn);
    assert.match(games.text, /\n1\. e4 e5 2\. Nf3 Nc6 \*\n\n\[Event "KIVO"\]/);

    const extracted = path.join(env.workDir, 'extracted.pgn');
    const check = spawnSync('/usr/games/pgn-extract', ['-s', games.path, '-o', extracted], { encoding: 'utf8' });
    assert.equal(check.status, 0);
    assert.equal(check.stderr, '', 'pgn-extract found a fault');
    assert.equal(fs.readFileSync(extracted, 'utf8').split('[Event ').length - 1, 2);

    const record = await download(page, '#download-record', 'page.replay');
    assert.equal(record.suggested, 'kivo.replay');
    assert.match(record.text, /^--seed 3 --clock \d\d:\d\d:\d\d\n/);
    const stateFile = path.join(env.workDir, 'replayed.json');
    const replayed = native(['--replay', record.path, '--state', stateFile]);
    assert.equal(replayed.status, 3, replayed.stderr);
    // The replay ends where the keys do: one more state line, the one at exit.
    const replayedStates = stateLines(stateFile);
    assert.equal(replayedStates.length, pageStates.length + 1);
    assert.deepEqual(replayedStates.slice(0, -1), pageStates.map(withoutClocks));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// An autoplay ended by ESC while the computer plays: the record's waits put
// the ESC at the same point of the game, and the replay keeps the same game.
test('the record of an autoplay replays to the same game and the same PGN', async () => {
  const context = await env.browser.newContext({ acceptDownloads: true });
  try {
    const page = await context.newPage();
    await page.goto(`${env.server.url}kivo.html?seed=4`);
    await site.runPage(page, site.parseScript('{enter}an1'));
    await page.keyboard.press('n');  // the computer plays itself from here
    await page.waitForTimeout(2000);
    await page.keyboard.press('Escape');
    await site.runPage(page, site.parseScript('n'));
    const pageStates = await page.evaluate(() => window.kivo.states);
    assert.equal(pageStates.length, 1);
    assert.ok(JSON.parse(pageStates[0]).halfMoveCount > 1, 'the computer made no move');

    const games = await download(page, '#download-games', 'autoplay.pgn');
    const record = await download(page, '#download-record', 'autoplay.replay');
    const stateFile = path.join(env.workDir, 'autoplay.json'), pgnFile = path.join(env.workDir, 'autoplay-native.pgn');
    assert.equal(native(['--replay', record.path, '--state', stateFile, '--pgn', pgnFile]).status, 3);
    assert.deepEqual(stateLines(stateFile).slice(0, -1), pageStates.map(withoutClocks));
    assert.equal(games.text.replace(/\[Date "[0-9.]+"\]/, '[Date "????.??.??"]'), fs.readFileSync(pgnFile, 'utf8'));
  } finally {
    await context.close();
  }
});

