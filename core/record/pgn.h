// Keeping a game: the game just played as PGN (the export format), checked
// move by move against standard chess rules, and handed to the host's sink.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/state.h"
#include "core/record/standard_chess.h"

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

// A game's PGN built move by move as it is played, so that the text of the
// game so far costs no more than its length after every move.
class PgnGame {
public:
    explicit PgnGame(const GameState& g);  // at g's start position
    // Takes the moves of g.playedMoves it has not seen yet.
    void update(const GameState& g);
    bool hasMoves() const { return taken_ > 0; }
    // The whole game (GameText::Finished), or the game so far: [Result "*"]
    // and the moves, without a result after them (GameText::SoFar).
    std::string text(const GameState& g, std::string_view date, GameText kind) const;

private:
    chess::Ruleset rules_;
    chess::Board start_, board_;
    size_t taken_ = 0;                   // moves of g.playedMoves taken
    std::vector<std::string> words_;     // the move text so far
    std::vector<std::string> outside_;   // moves past the rules, in coordinates
    std::string standardEnd_;            // mate or stalemate by standard rules
    std::string startFault_;             // why the start is outside the rules, if it is
    bool fenTag_ = false;                // the start goes in the tags
    bool inRules_ = true;
    bool first_ = true;                  // no move written yet
    void checkEnd();
};

// When the host keeps games (RunSettings::keepGame): the game just ended
// goes to it as PGN, or (kind SoFar) the game in progress as far as it went,
// when it has a move; game first takes g's new moves. Does nothing otherwise.
void keepGame(GameState& g, PgnGame& game, GameText kind);

}  // namespace kivo
