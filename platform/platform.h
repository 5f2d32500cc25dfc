// What the game asks of the machine: keys, time of day, delays, tones,
// entering and leaving graphics mode. A host (the window, headless, the page)
// fills HostOps; everything else (screen, console, the switch between them)
// is shared.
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

struct Platform;

// What a game's PGN text is: the whole of a finished game, or the game in
// progress as far as it went.
enum class GameText { Finished, SoFar };

struct HostOps {
    bool (*keyWaiting)(Platform&) = nullptr;
    int (*readKey)(Platform&) = nullptr;  // blocks until a key; 0..255
    TimeOfDay (*timeOfDay)(Platform&) = nullptr;
    void (*delayMs)(Platform&, int ms) = nullptr;
    // The ones below may stay null. The tone from now on, 0 = off (null:
    // silence).
    void (*tone)(Platform&, int hertz) = nullptr;
    // After p.graphicsMode changed and the screen or console was cleared: a
    // host that shows it at once does so here. False on entering graphics:
    // they cannot start (the console stays).
    bool (*modeChanged)(Platform&) = nullptr;
    void (*reportState)(Platform&, std::string_view json) = nullptr;  // null: dropped
};

// What the run was started with, set by the host before the game starts:
// the command line's settings for the game and where its products go.
struct RunSettings {
    bool hasSeed = false;       // --seed given (or fixed for a record)
    uint32_t seed = 0;
    int searchThreads = 1;      // --threads (or the default), handed to the game's search
    int searchTableMb = 64;     // --hash-mb
    // --fen and its companions, checked by the host; empty fen: none given.
    std::string startFen;
    int startFenLevel = 0;      // 0: the level is asked
    std::string startComputer;  // "white", "black", "both" or "": the side to move
    // Keeping games (--pgn): the host's sink for the games as PGN text, with
    // its own context; null: no game is kept. A finished game comes once, the
    // moment it ends. The game in progress comes after each of its moves, as
    // far as it went (with [Result "*"] and no result after its moves), each
    // time in place of the one before: when the run ends before the game,
    // the host writes it with a note of how the run ended (cutOffGame,
    // platform/host.h). gameDate is the date the games carry ("????.??.??"
    // where the host keeps no calendar).
    void (*keepGame)(Platform&, std::string_view pgn, GameText text) = nullptr;
    void* keepGameContext = nullptr;
    std::string gameDate = "????.??.??";
    // False where no one sees the run (the fuzz host): moves appear without
    // their animation and sparkles, and the closing scene is left out.
    bool animate = true;
    // A layer between the game and the host's ops (recording or replaying
    // keys, --record and --replay): its own data; the host's ops it wraps are
    // kept in it.
    void* keyLayer = nullptr;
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
    RunSettings run;
};

// The key test and the key read may end the run instead of returning: the
// headless host throws an ExitRequest (platform/host.h) once its key script
// is used up.
bool keyWaiting(Platform& p);
int readKey(Platform& p);
TimeOfDay timeOfDay(Platform& p);
void delayMs(Platform& p, int ms);  // headless: moves the virtual clock, takes no real time
// A tone sounds until the next call; 0 hertz is silence. The headless host
// logs each change with its virtual time.
void tone(Platform& p, int hertz);
bool enterGraphics(Platform& p);   // clears the screen and shows it; false on failure
void leaveGraphics(Platform& p);   // back to the text console, blank, cursor home
void reportState(Platform& p, std::string_view json);  // one --state line
// Reads one key for the console, without echo (the same as readKey, so it too
// may end the run).
int conReadKey(Platform& p);
// Reads a typed line with echo on the console: printable characters are
// echoed and kept, Backspace (8) removes the last one from the line and the
// screen, Enter (13) ends the line and is echoed as a line end. Returns the
// line without Enter.
std::string conReadLine(Platform& p);
// The time of day a clock shows that many milliseconds after midnight
// (wrapping at a day).
TimeOfDay timeOfDayAt(long long msSinceMidnight);
// The seed of the game's generator: --seed when given, else from the time of
// day (hundredths since midnight, read from the host).
uint32_t startSeed(Platform& p);
// A day as the games' Date tag writes it: "2024.03.09".
std::string pgnDate(int year, int month, int day);

}  // namespace kivo
