/*
 * Plays the game's sounds by switching a frequency on, waiting out its length and sending
 * frequency 0 to silence it. The waiting is done in delayMs, so a caller goes on only when the
 * sound is over.
 */
#include "core/sound/sound.h"

namespace kivo {

void playTone(Platform& p, int freqHz, int lengthMs) {
    tone(p, freqHz);
    delayMs(p, lengthMs);
    tone(p, 0);
}

void clickTone(GameState& g) { playTone(*g.platform, 233, g.rules->clickMs); }

void moveBeep(GameState& g) { playTone(*g.platform, 300, g.rules->moveBeepMs); }

void playFanfare(GameState& g) {
    if (!g.settings.soundOn) return;
    Platform& p = *g.platform;
    // A rising arpeggio; the pitch changes without a break between notes.
    constexpr struct { int freqHz, lengthMs; } rising[] = {
        {789, 200}, {1054, 200}, {1328, 200}, {1579, 300}};
    for (const auto& n : rising) {
        tone(p, n.freqHz);
        delayMs(p, n.lengthMs);
    }
    // Without this switch-off the last rising note would sound on through the pause before the two
    // closing notes.
    tone(p, 0);
    delayMs(p, 100);
    tone(p, 1328);
    delayMs(p, 200);
    tone(p, 1579);
    delayMs(p, 600);
    tone(p, 0);
}

void playEndTune(GameState& g) {
    Platform& p = *g.platform;
    for (const ToneNote& n : g.rules->endTune) {
        playTone(p, n.freqHz, n.lengthMs);
        // With no silence asked for, only playTone's own switch-off parts this note from the next.
        if (n.silenceMs > 0) delayMs(p, n.silenceMs);
    }
}

}  // namespace kivo
