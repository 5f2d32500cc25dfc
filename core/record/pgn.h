// Keeping a game: the game just played as PGN (the export format), checked
// move by move against standard chess rules, and handed to the host's sink.
#pragma once
#include <string>
#include <string_view>

#include "core/engine/state.h"

namespace kivo {

// The game in g (its start position, g.playedMoves, how it ended) as one PGN
// game: the seven tag roster (Date as given), TimeControl with the clocks,
// SetUp and FEN for a 6x6 board or a typed-in start position, Variant; then
// the moves in SAN while they follow standard rules, the rest in coordinate
// form in a comment; a blank line after it. From a start position that chess
// does not allow every move is in the comment, after one that says why (and
// gives the FEN where readers would refuse it as a tag).
//
// Result: a mate or stalemate by standard rules gives its result, even when
// the game went on; else a move outside the rules or such a start gives "*";
// else a fallen flag or the score test's verdict gives the winner, and ESC
// "*".
std::string gamePgn(const GameState& g, std::string_view date);

// When the host keeps games (RunSettings::keepGame), the game just ended goes to
// it as PGN. Does nothing otherwise.
void keepGame(GameState& g);

}  // namespace kivo
