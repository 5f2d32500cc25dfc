/*
 * Answers the interaction calls with fixed results, reading no key and drawing nothing.
 */
#include "core/interaction/interaction.h"
namespace kivo {
// Setting gameOver makes the turn loop stop after this turn.
void enterHumanMove(GameState& g) { g.gameOver = true; }
bool moveAdmitted(const GameState&, const Position&, Move) { return false; }
char promptPromotion(GameState&) { return 'Q'; }
void askModeColourSound(GameState&) {}
i16 askLevel(GameState&) { return 1; }
bool askClock(GameState&) { return false; }
bool askPlayAnother(GameState&) { return false; }
bool askChangeSettings(GameState&) { return false; }
}  // namespace kivo
