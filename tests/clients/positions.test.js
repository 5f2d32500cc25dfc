// The engine mode against real engines on positions: perft against
// Stockfish's and Fairy-Stockfish's, KIVOPOS's mates checked by Stockfish,
// the level's move equal to the move the headless game plays, and input no
// GUI should send.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const { stopAll, LineProcess, program, games, zorvikIni } = require('./engines');

test.afterEach(stopAll);

async function uci(command, args, options = {}) {
  const p = new LineProcess(command, args);
  p.send('uci');
  await p.expect(/^uciok$/);
  for (const [k, v] of Object.entries(options)) p.send(`setoption name ${k} value ${v}`);
  p.send('isready');
  await p.expect(/^readyok$/);
  return p;
}

// "move: count" lines and the total of a go perft.
async function perft(p, fen, depth) {
  p.send(`position fen ${fen}`);
  p.send(`go perft ${depth}`);
  const counts = {};
  for (;;) {
    const line = await p.expect(/^([a-h][1-8][a-h][1-8][a-z]?: \d+|Nodes searched: \d+)$/);
    const [k, v] = line.split(': ');
    if (k === 'Nodes searched') return { counts, total: Number(v) };
    counts[k] = Number(v);
  }
}

const perftTable = [
  // program, referee, variant, FEN, depth: castling, en passant, promotions, checks
  ['kivo', 'stockfish', null, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', 4],
  ['kivo', 'stockfish', null, 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', 3],
  ['kivo', 'stockfish', null, '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1', 4],
  ['kivo', 'stockfish', null, 'r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1', 3],
  ['kivo', 'stockfish', null, 'rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8', 3],
  ['kivo', 'stockfish', null, 'rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3', 3],
  ['kivo', 'stockfish', null, 'r3k2r/8/8/8/3q4/8/8/R3K2R w KQkq - 0 1', 3],
  ['kivopos', 'stockfish', null, 'n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1', 3],
  ['talmiro', 'fairy-stockfish', 'losalamos', 'rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1', 4],
  ['talmiro', 'fairy-stockfish', 'losalamos', '3k2/P4P/6/6/p4p/2K3 w - - 0 1', 4],
  ['talmiro', 'fairy-stockfish', 'losalamos', 'r2k1r/1P4/6/2q1p1/6/R2K1R b - - 0 1', 3],
  ['zorvik', 'fairy-stockfish', 'zorvik', 'rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1', 4],
  ['zorvik', 'fairy-stockfish', 'zorvik', '3k2/P1b2P/6/6/p4p/2K1B1 w - - 0 1', 4],
];

test('perft counts the legal moves as Stockfish and Fairy-Stockfish do', { timeout: 300000 }, async () => {
  const engines = {};
  for (const [name, referee, variant, fen, depth] of perftTable) {
    engines[name] ||= await uci(program(name), ['--engine']);
    const options = variant ? { UCI_Variant: variant } : {};
    if (variant === 'zorvik') options.VariantPath = zorvikIni;
    const key = `${referee}/${variant}`;
    engines[key] ||= await uci(`${games}/${referee}`, [], variant === 'zorvik' ? { VariantPath: zorvikIni, UCI_Variant: 'zorvik' } : options);
    const ours = await perft(engines[name], fen, depth);
    const theirs = await perft(engines[key], fen, depth);
    assert.deepStrictEqual(ours, theirs, `${name} perft ${depth} of ${fen}`);
  }
  for (const p of Object.values(engines)) await p.quit();
});

test('KIVOPOS plays the key move of mates in one and two, with its mate score', { timeout: 120000 }, async () => {
  const sf = await uci(`${games}/stockfish`, [], { Threads: 1 });
  const mates = [
    // FEN, level, moves to mate
    ['6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1', 2, 1],
    ['r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1', 2, 1],
    ['8/2K2Q2/8/k7/8/8/8/8 w - - 0 1', 4, 2],
    ['1r4k1/5ppp/8/8/8/8/1q3PPP/6K1 b - - 0 1', 2, 1],
    ['kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1', 4, 2],
  ];
  for (const [fen, level, n] of mates) {
    const kp = await uci(program('kivopos'), ['--engine'], { Level: level, Seed: 1 });
    kp.send(`position fen ${fen}`);
    kp.send('go');
    const mark = kp.next;
    const best = (await kp.expect(/^bestmove /)).split(' ')[1];
    const info = kp.lines[kp.next - 2];
    assert.ok(kp.next - 2 >= mark && info.includes(` score mate ${n} `), `${fen}: ${info}`);
    await kp.quit();
    // Stockfish: after the key move the other side is mated at once or in one
    const chess = new Chess(fen);
    chess.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
    if (n === 1) {
      assert.ok(chess.isCheckmate(), `${fen}: ${best} does not mate`);
    } else {
      sf.send(`position fen ${chess.fen()}`);
      sf.send('go depth 8');
      const lines = [];
      for (let l; !(l = await sf.expect(/^(info depth \d+ .*score|bestmove)/)).startsWith('bestmove');) lines.push(l);
      assert.match(lines[lines.length - 1], / score mate -1 /, `${fen}: ${best} is not the key move`);
    }
  }
  await sf.quit();
});

// The moves of the headless game (its state's game record) up to the first
// capture: the generator then also draws the capture's sparkles.
function gameMoves(name, args, fen, plies) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-level-move-'));
  const state = path.join(dir, 'state.json');
  spawnSync(program(name), ['--headless', ...args, '--state', state], { stdio: 'ignore' });
  const last = fs.readFileSync(state, 'utf8').trim().split('\n').pop();
  fs.rmSync(dir, { recursive: true });
  const record = JSON.parse(last).gameRecord;
  const files = 'abcdefgh';
  const board = new Map();
  const rows = fen.split(' ')[0].split('/');
  rows.forEach((row, i) => {
    let f = 0;
    for (const c of row) {
      if (/\d/.test(c)) f += Number(c);
      else board.set(`${files[f++]}${rows.length - i}`, c);
    }
  });
  const moves = [];
  for (let i = 0; i + 4 <= record.length && moves.length < plies; i += 4) {
    const from = files[record[i] - 1] + record[i + 1], to = files[record[i + 2] - 1] + record[i + 3];
    const piece = board.get(from);
    if (board.has(to) || (/p/i.test(piece) && from[0] !== to[0])) break;
    board.delete(from);
    board.set(to, piece);
    moves.push(from + to);
  }
  return moves;
}

test("the engine's move at the level is the move the game plays", { timeout: 300000 }, async () => {
  const start8 = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  const cases = [
    // program, seed, level, headless keys or FEN
    ['kivo', 5, 3, null, start8],
    ['kivo', 77, 5, null, start8],
    ['talmiro', 5, 3, null, 'rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1'],
    ['talmiro', 12, 6, null, 'rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1'],
    ['zorvik', 5, 4, null, 'rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1'],
    ['kivopos', 5, 3, 'fen', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'],
    ['kivopos', 9, 4, 'fen', 'r3k2r/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPP1BPPP/R1B1K2R b KQkq - 0 8'],
  ];
  for (const [name, seed, level, kind, fen] of cases) {
    const args = kind === 'fen'
      ? ['--seed', String(seed), '--fen', fen, '--fen-level', String(level), '--computer', 'both', '--keys', '{enter}n{wait 8000}{esc}']
      : ['--seed', String(seed), '--keys', `{enter}a y${level}n{wait 8000}{esc}`];
    const played = gameMoves(name, args, fen, 6);
    assert.ok(played.length >= 2, `${name}: the game made ${played.length} moves before a capture`);
    const e = await uci(program(name), ['--engine'], { Level: level, Seed: seed, Threads: 2 });
    const answered = [];
    for (let i = 0; i < played.length; ++i) {
      e.send(`position ${kind === 'fen' ? 'fen ' + fen : 'startpos'}${i ? ' moves ' + answered.join(' ') : ''}`);
      e.send('go');
      answered.push((await e.expect(/^bestmove /)).split(' ')[1]);
    }
    await e.quit();
    assert.deepStrictEqual(answered, played, `${name} seed ${seed} level ${level}`);
  }
});

test('the real binary: huge lines, binary bytes, the end of the input', { timeout: 60000 }, async () => {
  const e = await uci(program('kivo'), ['--engine']);
  e.send('x'.repeat(10 << 20));
  e.send('\x00\x01\xfe garbage \x1b[2J');
  e.send('position fen 8/8/8/8 w - - 0 1');
  e.send('isready');
  await e.expect(/^readyok$/);
  e.send('position startpos');
  e.send('go depth 3');
  const move = (await e.expect(/^bestmove /)).split(' ')[1];
  assert.ok(new Chess().moves({ verbose: true }).some((m) => m.lan === move), move);
  e.p.stdin.end();  // the end of the input ends the run with 0
  const end = await new Promise((resolve) => (e.exited ? resolve(e.exited) : e.p.on('exit', (code) => resolve({ code }))));
  assert.strictEqual(end.code, 0);
  // a command line with more than --engine is refused
  const refused = spawnSync(program('kivo'), ['--engine', '--seed', '3'], { encoding: 'utf8' });
  assert.strictEqual(refused.status, 2);
  assert.match(refused.stderr, /--engine takes no other option/);
});
