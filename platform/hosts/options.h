// The command line shared by every program.
//
// Options are rows of one table (name, value, headless only, refused in the
// page, which programs take it, whether a replay file carries it, handler,
// help line): a new option is one row.
// "--opt=value" is the same as "--opt value"; an option given twice is
// refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/hosts/key_script.h"

namespace kivo {

// A headless run ends with exit code 4 once its virtual clock passes this.
constexpr long long DefaultMaxVirtualMs = 24LL * 3600 * 1000;
// The largest key file read; a longer one is refused.
constexpr size_t MaxKeyFileBytes = 64u << 20;

struct HostOptions {
    bool headless = false;
    bool help = false;
    bool version = false;  // --version: print the name and version, exit 0
    KeyScript keys;
    std::string keysFile;  // --keys-file: read by loadKeyFile
    bool hasSeed = false;
    uint32_t seed = 0;
    long long clockMs = 12LL * 3600 * 1000;  // virtual time of day at start
    long long maxVirtualMs = DefaultMaxVirtualMs;
    std::string screenshotFile, transcriptFile, tonesFile, stateFile;
    int threads = 0;    // --threads: the search's threads (0: the machine's cores, at most 8)
    int hashMb = 64;    // --hash-mb: the search's table (0: none)
    std::string pgnFile;     // --pgn: every finished game appended in PGN
    std::string recordFile;  // --record (window): the run's keys as a replay file
    std::string replayFile;  // --replay: the keys and the options that change the game (read by loadHostFiles)
    // --fen FEN [--fen-level N] [--computer white|black|both]: a start
    // position in place of the setup dialog (only a program that takes one).
    bool hasFen = false;
    std::string fen;
    int fenLevel = 0;        // 0: the level is asked
    std::string computer;    // "": the side to move
};

// Reads the command line only (no file is touched). False with errorText
// set on an unknown or repeated option, one the program does not take (--fen
// and its companions without a --fen check), a missing or bad value, or a
// headless-only option without --headless.
bool parseHostOptions(int argc, char** argv, const ProgramHooks& program, HostOptions& out,
                      std::string& errorText);
// Whether the page refuses the option (named as "--name"): it has no files
// and is itself the host.
bool refusedInThePage(std::string_view option);
// What the command line names on disk, checked before anything is written:
// reads --keys-file (not a folder, at most MaxKeyFileBytes) into keys, or
// --replay's file into keys and the options of its options line (those
// that change the game, each once, taken by the program; no picture in its
// keys), and refuses two options (or an option and a {shot}) naming one
// file, however it is spelled. False with errorText set.
bool loadHostFiles(HostOptions& options, const ProgramHooks& program, std::string& errorText);
// A replay file's text (read by loadHostFiles for --replay): the options of
// its options line, each once, those that change the game and that the
// program takes (the FEN checked by it), into o, its keys into o.keys; no
// picture in them. False with errorText set.
bool parseReplayText(std::string_view text, const ProgramHooks& program, HostOptions& o, std::string& errorText);
// The program's options, one or more lines each, then which need --headless
// and the exit codes.
std::string usageText(const ProgramHooks& program);
// --version: the program's name and version, then the version its intro
// shows ("kivo 1.0.0 (KIVO version 2.0)").
std::string versionLine(const ProgramHooks& program);
// After a refused command line: "Try 'kivo --help'."
std::string tryHelpLine(const ProgramHooks& program);

}  // namespace kivo
