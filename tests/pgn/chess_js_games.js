// Reads a PGN file with chess.js and prints one line per game: "ok moves=N"
// with the number of moves it read, or "refused: " and its reason.
'use strict';
const fs = require('fs');
const { Chess } = require('chess.js');

// A game begins with its Event tag at the start of a line.
const games = fs.readFileSync(process.argv[2], 'utf8').split(/^(?=\[Event )/m).filter((g) => g.trim());
for (const g of games) {
  const chess = new Chess();
  try {
    chess.loadPgn(g);
    console.log(`ok moves=${chess.history().length}`);
  } catch (e) {
    console.log(`refused: ${e.message}`);
  }
}
