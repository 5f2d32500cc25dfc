/*
 * Sets a game state to its rules' starting values, then logs moves already applied to it.
 */
#include "core/engine/state.h"

namespace kivo {

void initGameState(GameState& g, const VariantRules& rules, Platform* platform) {
    // Settings, hooks and the search table's share are dropped too, so set them afterwards.
    g = GameState{};
    g.rules = &rules;
    g.platform = platform;
    g.startPosition = rules.startPosition;
    g.startWhiteKing = rules.startWhiteKing;
    g.startBlackKing = rules.startBlackKing;
    g.position = g.startPosition;
    g.whiteKingSquare = g.startWhiteKing;
    g.blackKingSquare = g.startBlackKing;
    g.halfMoveCount = rules.startHalfMoveCount;
}

void recordMove(GameState& g, Move m) {
    g.playedMoves.push_back(PlayedMove{m, g.position});
    // 252 characters hold 63 four-digit moves; later ones still reach playedMoves.
    if (g.gameRecord.size() >= 252) return;
    for (i16 v : {m.fromFile, m.fromRank, m.toFile, m.toRank}) {
        g.gameRecord.push_back(static_cast<char>('0' + v));
    }
}

}  // namespace kivo
