// Whole games of the programs' engine mode against real engines and against
// themselves, over UCI and the XBoard protocol, every move checked by the
// rules (chess.js on 8x8, Fairy-Stockfish on 6x6).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  stopAll, UciPlayer, XBoardPlayer, ChessReferee, FairyReferee, playGame, program, games, zorvikIni,
} = require('./engines');

test.afterEach(stopAll);

const stockfish = () => new UciPlayer(`${games}/stockfish`, [], { options: { Threads: 1, Hash: 16 }, go: 'go depth 4', name: 'stockfish' });
const kivoUci = (level, seed) => new UciPlayer(program('kivo'), ['--engine'],
  { options: { Level: level, Seed: seed, Threads: 1, Hash: 16 }, go: 'go', name: `kivo ${level} (UCI)` });
const kivoXBoard = (level, seed) => new XBoardPlayer(program('kivo'), ['--engine'],
  { options: { Level: level, Seed: seed }, name: `kivo ${level} (XBoard)` });

async function finish(game, players, referee) {
  for (const p of players) {
    const end = await p.quit();
    assert.strictEqual(end.code, 0, `${p.name} ended with ${JSON.stringify(end)}`);
  }
  await referee.quit();
  return game;
}

async function match(white, black, referee, opts = {}) {
  const game = await playGame({ white, black, referee, ...opts });
  console.log(`${white.name} - ${black.name}: ${game.result} in ${game.moves.length} plies`);
  return finish(game, [white, black], referee);
}

test('KIVO at every level against Stockfish, over both protocols', { timeout: 300000 }, async () => {
  for (let level = 1; level <= 5; ++level) {
    const kivo = level % 2 ? kivoUci(level, level) : kivoXBoard(level, level);
    const [white, black] = level % 2 ? [kivo, stockfish()] : [stockfish(), kivo];
    const g = await match(white, black, new ChessReferee());
    assert.match(g.result, /^(1-0|0-1|1\/2-1\/2)$/, `level ${level}: ${g.moves.length} plies`);
  }
});

test('KIVO against itself at every level, one side on each protocol', { timeout: 300000 }, async () => {
  for (let level = 1; level <= 5; ++level) {
    const g = await match(kivoUci(level, 10 + level), kivoXBoard(level, 20 + level), new ChessReferee());
    assert.ok(g.moves.length > 0);
  }
});

test('KIVO behind polyglot, the UCI-to-XBoard adaptor, against Stockfish', { timeout: 120000 }, async () => {
  const adapted = new XBoardPlayer(`${games}/polyglot`,
    ['-noini', '-ec', `${program('kivo')} --engine`, '-uci', 'Level=3', '-uci', 'Seed=4', '-uci', 'Threads=1'],
    { name: 'kivo behind polyglot' });
  const g = await match(adapted, stockfish(), new ChessReferee());
  assert.match(g.result, /^(1-0|0-1|1\/2-1\/2)$/);
});

test('TALMIRO against Fairy-Stockfish as losalamos, checked by Fairy-Stockfish', { timeout: 300000 }, async () => {
  for (const [level, talmiroWhite] of [[3, true], [6, false]]) {
    const talmiro = new UciPlayer(program('talmiro'), ['--engine'],
      { options: { UCI_Variant: 'losalamos', Level: level, Seed: level, Threads: 1 }, name: `talmiro ${level}` });
    const fairy = new UciPlayer(`${games}/fairy-stockfish`, [],
      { options: { UCI_Variant: 'losalamos', Threads: 1, Hash: 16 }, go: 'go depth 3', name: 'fairy-stockfish' });
    const [white, black] = talmiroWhite ? [talmiro, fairy] : [fairy, talmiro];
    const g = await match(white, black, new FairyReferee('losalamos'));
    assert.match(g.result, /^(1-0|0-1|1\/2-1\/2)$/);
  }
});

test('ZORVIK against itself, checked by Fairy-Stockfish with its rules', { timeout: 300000 }, async () => {
  const uci = new UciPlayer(program('zorvik'), ['--engine'],
    { options: { UCI_Variant: 'zorvik', Level: 4, Seed: 3, Threads: 1 }, name: 'zorvik (UCI)' });
  const xboard = new XBoardPlayer(program('zorvik'), ['--engine'],
    { options: { Level: 4, Seed: 9 }, variant: 'zorvik', name: 'zorvik (XBoard)' });
  const g = await match(uci, xboard, new FairyReferee('zorvik'));
  assert.ok(g.moves.length > 0);
});

module.exports = { zorvikIni };
