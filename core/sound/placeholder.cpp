/*
 * Empty bodies for the sound functions: calls return at once, without tone or delay.
 */
#include "core/sound/sound.h"
namespace kivo {
void playTone(Platform&, int, int) {}
void clickTone(GameState&) {}
void moveBeep(GameState&) {}
void playFanfare(GameState&) {}
void playEndTune(GameState&) {}
}  // namespace kivo
