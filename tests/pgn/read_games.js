// Reads a PGN file with an independent parser and prints one line per game:
// its tags, the number of moves the parser found, and the number of moves in
// the comment of moves outside the rules.
'use strict';
const fs = require('fs');
const { parse } = require('@mliebelt/pgn-parser');

const games = parse(fs.readFileSync(process.argv[2], 'utf8'), { startRule: 'games' });
for (const g of games) {
  const t = g.tags;
  const comments = [];
  if (g.gameComment) comments.push(g.gameComment.comment);
  for (const m of g.moves) if (m.commentAfter) comments.push(m.commentAfter);
  // The moves past the rules end a comment, perhaps after a note ("...; moves outside the rules: ...").
  const marker = 'moves outside the rules:';
  const past = comments.find((c) => c.includes(marker));
  const outside = past ? past.slice(past.indexOf(marker)).trim().split(/\s+/).length - 4 : 0;
  const fields = ['Event', 'Round', 'White', 'Black', 'Result', 'Variant', 'SetUp', 'FEN'];
  console.log(fields.map((f) => `${f}=${t[f] === undefined ? '' : t[f]}`).join('|') +
              `|moves=${g.moves.length}|outside=${outside}`);
}
