// What the game asks of the machine: keys, time of day, delays, tones,
// entering and leaving graphics mode. A host (SDL window or headless) fills
// HostOps; everything else (screen, console) is shared.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/screen.h"

namespace kivo {

struct TimeOfDay {
    uint16_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// Thrown through the game's control flow to end the run with an exit code
// (the key script ran out: 3).
struct ExitRequest {
    int code;
};

struct Platform;

struct HostOps {
    bool (*keyWaiting)(Platform&);
    int (*readKey)(Platform&);  // blocks until a key; 0..255
    TimeOfDay (*timeOfDay)(Platform&);
    void (*delayMs)(Platform&, int ms);
    void (*toneOn)(Platform&, int freqHz);
    void (*toneOff)(Platform&);
    bool (*enterGraphics)(Platform&);  // false: graphics cannot start
    void (*leaveGraphics)(Platform&);
    void (*reportState)(Platform&, std::string_view json);
};

struct Platform {
    Screen screen;
    Console console;
    bool graphicsMode = false;  // what is shown: the screen (true) or the console
    // The game ended on a farewell for the player to read: a window keeps
    // the last screen until a key is pressed.
    bool holdLastScreen = false;
    HostOps ops{};
    void* host = nullptr;       // the host's own data
    bool hasSeed = false;       // --seed given
    uint32_t seed = 0;
    int searchThreads = 1;      // --threads (or the default), handed to the game's search
    int searchTableMb = 64;     // --hash-mb
    // --fen and its companions, checked by the host; empty fen: none given.
    std::string startFen;
    int startFenLevel = 0;      // 0: the level is asked
    std::string startComputer;  // "white", "black", "both" or "": the side to move
    // Keeping games (--pgn): the host's sink for every finished game as PGN
    // text, with its own context; null: no game is kept. gameDate is the date
    // the games carry ("????.??.??" where the host keeps no calendar).
    void (*keepGame)(Platform&, std::string_view pgn) = nullptr;
    void* keepGameContext = nullptr;
    std::string gameDate = "????.??.??";
    // A layer between the game and the host's ops (recording or replaying
    // keys): its own data; the host's ops it wraps are kept in it.
    void* keyLayer = nullptr;
};

// The key test and the key read may end the run instead of returning: the
// headless host throws ExitRequest{3} once its key script is used up.
bool keyWaiting(Platform& p);
int readKey(Platform& p);
TimeOfDay timeOfDay(Platform& p);
void delayMs(Platform& p, int ms);  // headless: moves the virtual clock, takes no real time
// A tone sounds from toneOn until toneOff or the next toneOn; the headless
// host logs each change with its virtual time.
void toneOn(Platform& p, int freqHz);
void toneOff(Platform& p);
bool enterGraphics(Platform& p);   // clears the screen and shows it; false on failure
void leaveGraphics(Platform& p);   // back to the text console, blank, cursor home
void reportState(Platform& p, std::string_view json);  // one --state line
// The time of day a clock shows that many milliseconds after midnight
// (wrapping at a day).
TimeOfDay timeOfDayAt(long long msSinceMidnight);
// The seed of the game's generator: --seed when given, else from the time of
// day (hundredths since midnight, read from the host).
uint32_t startSeed(Platform& p);

}  // namespace kivo
