/*
 * Ends the game on a human turn, admits no move and promotes to a queen.
 */
#include "core/interaction/interaction.h"
namespace kivo {
void enterHumanMove(GameState& g) { g.gameOver = true; }
bool moveAdmitted(const GameState&, const Position&, Move) { return false; }
char promptPromotion(GameState&) { return 'Q'; }
}  // namespace kivo
