/*
 * Answers the settings questions without input: level 1, no time limit, no further game.
 */
#include "core/interaction/interaction.h"
namespace kivo {
void askModeColourSound(GameState&) {}
i16 askLevel(GameState&) { return 1; }
bool askClock(GameState&) { return false; }
bool askPlayAnother(GameState&) { return false; }
bool askChangeSettings(GameState&) { return false; }
}  // namespace kivo
