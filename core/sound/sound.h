// Every tone and tune of the game: single tones held by a delay.
#pragma once
#include "core/engine/state.h"

namespace kivo {

// Tone of freqHz for lengthMs, then off. Plays regardless of soundOn.
void playTone(Platform& p, int freqHz, int lengthMs);

// Each holds the game in a delay for as long as it sounds.
void clickTone(GameState& g);    // 233 Hz for the rules' clickMs; callers play it only when soundOn
void moveBeep(GameState& g);     // 300 Hz for the rules' moveBeepMs; callers play it only when soundOn
void playFanfare(GameState& g);  // silent unless soundOn
void playEndTune(GameState& g);  // the rules' endTune; callers play it only when soundOn

}  // namespace kivo
