// The engines the client tests drive, over UCI and the XBoard protocol, and
// the referees that check every move: chess.js on the 8x8 board,
// Fairy-Stockfish's perft on the 6x6 boards.
'use strict';
const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { Chess } = require('chess.js');

const build = process.env.KIVO_BUILD || path.join(__dirname, '..', '..', 'build', 'default');
const program = (name) => path.join(build, 'programs', name, name);
const games = '/usr/games';
// ZORVIK's rules less its king-rook exchange, as Fairy-Stockfish reads them.
const zorvikIni = path.join(__dirname, 'zorvik.ini');

// A process that talks in lines; expect() waits for the next line matching
// a pattern, taking every line up to it. A line that never comes fails the
// test after limitMs: an engine that hangs.
const running = new Set();

// Ends every process a test left running (one that failed half-way).
function stopAll() {
  for (const p of running) p.p.kill('SIGKILL');
  running.clear();
}

class LineProcess {
  constructor(command, args = [], name = path.basename(command)) {
    this.name = name;
    this.lines = [];
    this.next = 0;
    this.waiters = [];
    this.exited = null;
    this.p = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.p.stderr.on('data', (d) => { this.stderr += d; });
    readline.createInterface({ input: this.p.stdout }).on('line', (line) => {
      this.lines.push(line);
      this.wake();
    });
    running.add(this);
    this.p.on('exit', (code, signal) => {
      running.delete(this);
      this.exited = { code, signal };
      this.wake();
    });
    this.p.stdin.on('error', () => {});
  }
  send(text) { this.p.stdin.write(text + '\n'); }
  wake() { for (const w of this.waiters.splice(0)) w(); }
  expect(pattern, limitMs = 60000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${this.name}: no line matching ${pattern} within ${limitMs} ms; last lines:\n${this.lines.slice(-5).join('\n')}`)), limitMs);
      const look = () => {
        for (; this.next < this.lines.length; ++this.next) {
          if (pattern.test(this.lines[this.next])) {
            clearTimeout(timer);
            return resolve(this.lines[this.next++]);
          }
        }
        if (this.exited) {
          clearTimeout(timer);
          return reject(new Error(`${this.name} ended (${JSON.stringify(this.exited)}) before a line matching ${pattern}; stderr: ${this.stderr}`));
        }
        this.waiters.push(look);
      };
      look();
    });
  }
  // Lines taken since the mark.
  since(mark) { return this.lines.slice(mark, this.next); }
  async quit() {
    if (!this.exited) this.send('quit');
    await new Promise((resolve) => (this.exited ? resolve() : this.p.on('exit', resolve)));
    return this.exited;
  }
}

// A UCI engine; move() answers the game's position with its bestmove.
class UciPlayer {
  constructor(command, args, { options = {}, go = 'go', name } = {}) {
    this.proc = new LineProcess(command, args, name);
    this.options = options;
    this.goCommand = go;
    this.name = name || path.basename(command);
  }
  async start() {
    this.proc.send('uci');
    await this.proc.expect(/^uciok$/);
    for (const [k, v] of Object.entries(this.options)) this.proc.send(`setoption name ${k} value ${v}`);
    this.proc.send('ucinewgame');
    this.proc.send('isready');
    await this.proc.expect(/^readyok$/);
  }
  async move(game) {
    const pos = game.fen ? `fen ${game.fen}` : 'startpos';
    this.proc.send(`position ${pos}${game.moves.length ? ' moves ' + game.moves.join(' ') : ''}`);
    const mark = this.proc.next;
    this.proc.send(this.goCommand);
    const line = await this.proc.expect(/^bestmove /);
    const taken = this.proc.since(mark);
    this.lastInfo = taken.length > 1 ? taken[taken.length - 2] : '';
    return line.split(' ')[1];
  }
  quit() { return this.proc.quit(); }
}

// An XBoard engine kept in force mode; on its turn it gets the moves since
// its last one and "go", and is put back in force mode after its move.
class XBoardPlayer {
  constructor(command, args, { options = {}, name, variant } = {}) {
    this.proc = new LineProcess(command, args, name);
    this.options = options;
    this.variant = variant;
    this.name = name || path.basename(command);
    this.told = 0;
  }
  async start(game) {
    this.proc.send('xboard');
    this.proc.send('protover 2');
    await this.proc.expect(/feature .*done=1/);
    this.proc.send('new');
    if (this.variant) this.proc.send(`variant ${this.variant}`);
    for (const [k, v] of Object.entries(this.options)) this.proc.send(`option ${k}=${v}`);
    this.proc.send('force');
    if (game.fen) this.proc.send(`setboard ${game.fen}`);
    this.proc.send('ping 1');
    await this.proc.expect(/^pong 1$/);
  }
  async move(game) {
    for (; this.told < game.moves.length; ++this.told) this.proc.send(`usermove ${game.moves[this.told]}`);
    this.proc.send('go');
    const line = await this.proc.expect(/^(move |Illegal move|Error|tellusererror)/);
    if (!line.startsWith('move ')) throw new Error(`${this.name}: ${line}`);
    this.proc.send('force');
    this.told = game.moves.length + 1;
    return line.slice(5).trim();
  }
  quit() { return this.proc.quit(); }
}

// The standard rules, by chess.js.
class ChessReferee {
  constructor(fen) { this.chess = fen ? new Chess(fen) : new Chess(); }
  async play(move) {
    try {
      this.chess.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
      return true;
    } catch {
      return false;
    }
  }
  async end() {
    const c = this.chess;
    if (c.isCheckmate()) return c.turn() === 'w' ? '0-1' : '1-0';
    if (c.isDraw() || c.isStalemate() || c.isThreefoldRepetition()) return '1/2-1/2';
    return null;
  }
  async quit() {}
}

// A 6x6 variant's rules, by Fairy-Stockfish: the legal moves of each
// position from its perft, the draws by its FEN's counter and repetitions.
class FairyReferee {
  constructor(variant, fen) {
    this.proc = new LineProcess(path.join(games, 'fairy-stockfish'), [], 'referee');
    this.variant = variant;
    this.fen = fen;
    this.moves = [];
    this.seen = new Map();
  }
  async start() {
    this.proc.send('uci');
    await this.proc.expect(/^uciok$/);
    if (this.variant === 'zorvik') this.proc.send(`setoption name VariantPath value ${zorvikIni}`);
    this.proc.send(`setoption name UCI_Variant value ${this.variant}`);
    await this.look();
  }
  async look() {
    const pos = this.fen ? `fen ${this.fen}` : 'startpos';
    this.proc.send(`position ${pos}${this.moves.length ? ' moves ' + this.moves.join(' ') : ''}`);
    this.proc.send('d');
    const fen = (await this.proc.expect(/^Fen: /)).slice(5);
    this.proc.send('go perft 1');
    this.legal = new Set();
    for (;;) {
      const line = await this.proc.expect(/^([a-h][1-8][a-h][1-8][a-z]?: 1|Nodes searched)/);
      if (line.startsWith('Nodes')) break;
      this.legal.add(line.split(':')[0]);
    }
    const [board, side, , , clock] = fen.split(' ');
    this.clock = Number(clock);
    const key = `${board} ${side}`;
    this.seen.set(key, (this.seen.get(key) || 0) + 1);
    this.repeated = this.seen.get(key);
    this.inCheck = false;
  }
  async play(move) {
    if (!this.legal.has(move)) return false;
    this.moves.push(move);
    await this.look();
    return true;
  }
  async end() {
    if (this.legal.size === 0) {
      // no move: mated or stalemated; ask the referee whether the side is in check
      this.proc.send('go depth 1');
      const line = await this.proc.expect(/^info .*score (mate|cp) /);
      const mated = / score mate 0\b/.test(line) || / score mate -/.test(line);
      await this.proc.expect(/^bestmove/);
      if (!mated) return '1/2-1/2';
      return this.moves.length % 2 === 0 ? '0-1' : '1-0';
    }
    if (this.clock >= 100 || this.repeated >= 3) return '1/2-1/2';
    return null;
  }
  quit() { return this.proc.quit(); }
}

// Plays a game to its end by the referee's rules; every move must be legal.
async function playGame({ white, black, referee, fen, maxPlies = 600 }) {
  const game = { fen, moves: [] };
  for (const p of [white, black]) await p.start(game);
  if (referee.start) await referee.start();
  let result = null;
  while (!(result = await referee.end())) {
    if (game.moves.length >= maxPlies) {
      result = '*';
      break;
    }
    const mover = game.moves.length % 2 === 0 ? white : black;
    const move = await mover.move(game);
    if (!(await referee.play(move))) {
      throw new Error(`${mover.name} played ${move}, not a legal move after: ${game.moves.join(' ') || '(start)'}`);
    }
    game.moves.push(move);
  }
  return { result, moves: game.moves };
}

module.exports = {
  stopAll, LineProcess, UciPlayer, XBoardPlayer, ChessReferee, FairyReferee, playGame, program, games, zorvikIni, build,
};
