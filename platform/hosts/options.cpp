/*
 * Turns argument strings into a HostOptions by looking up each one in a table of options and
 * calling its handler, then checks the rules between options. It works in two stages.
 * parseHostOptions handles the command line without touching a file; loadHostFiles, called
 * afterwards on the same options, reads the key script or replay file and compares the file names.
 * The words of a replay file's options line go through the same argument loop as the command line,
 * with a narrower set of accepted rows. Usage text and several error messages are built from the
 * same table. After a false result the options may be partly filled in and should be dropped.
 */
#include "platform/hosts/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hosts/replay.h"
#include "platform/text.h"

namespace kivo {
namespace {

// The whole text must be used up: "12" passes, while "", "12x", " 12" and "+12" fail. A number too
// large for T is refused rather than wrapped. With an unsigned T a minus sign is refused as well;
// with a signed T it parses, so callers test the lower bound themselves. A failed call can still
// have stored a number, as "12x" stores 12.
template <typename T>
bool wholeNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Exactly two digits, 00 to max.
bool twoDigits(std::string_view text, int max, int& value) {
    // The digit tests are needed because wholeNumber on an int would accept "-5", which is also
    // two characters long and below max.
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' &&
           wholeNumber(text, value) && value <= max;
}

// HH:MM:SS, 00:00:00 to 23:59:59.
bool parseClock(std::string_view text, long long& ms) {
    // Fixing the length and both colons first means the three substr calls below cannot run past
    // the end. "1:02:03" fails here for want of a leading zero.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    int h = 0, m = 0, s = 0;
    if (!twoDigits(text.substr(0, 2), 23, h) || !twoDigits(text.substr(3, 2), 59, m) ||
        !twoDigits(text.substr(6, 2), 59, s))
        return false;
    // Hours to minutes to seconds to milliseconds: 12:34:56 gives (12 * 60 + 34) * 60 + 56 = 45296
    // seconds, so 45296000. ms is written only once all three parts have passed, so a bad time
    // leaves the default clock in place.
    ms = ((h * 60LL + m) * 60 + s) * 1000;
    return true;
}

// --- The options: one handler each -------------------------------------

using Handler = bool (*)(HostOptions& o, const std::string& value, std::string& error);

// The assignment's own value, true, is also the handler's result, so one expression sets the flag
// and reports success. The unnamed parameters are there to fit the Handler signature.
bool setHeadless(HostOptions& o, const std::string&, std::string&) { return o.headless = true; }
bool setHelp(HostOptions& o, const std::string&, std::string&) { return o.help = true; }
bool setVersion(HostOptions& o, const std::string&, std::string&) { return o.version = true; }

bool setKeys(HostOptions& o, const std::string& value, std::string& error) {
    return parseKeyScript(value, o.keys, error);
}

bool setSeed(HostOptions& o, const std::string& value, std::string& error) {
    // The bounds come from the type of seed, an unsigned 32-bit number: 4294967296 is out of range
    // for it and "-1" does not parse, so no separate comparison is needed.
    if (!wholeNumber(std::string_view(value), o.seed)) {
        error = "--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"";
        return false;
    }
    // A separate flag is kept because 0 is a valid seed and could not also mean that none was
    // given.
    return o.hasSeed = true;
}

bool setClock(HostOptions& o, const std::string& value, std::string& error) {
    if (parseClock(value, o.clockMs)) return true;
    error = "--clock needs a time HH:MM:SS from 00:00:00 to 23:59:59, not \"" + value + "\"";
    return false;
}

bool setMaxVirtualMs(HostOptions& o, const std::string& value, std::string& error) {
    // Up to a thousand years: far from any overflow of the 64-bit clock.
    constexpr long long Max = 1000LL * 365 * 24 * 3600 * 1000;
    // The parsed number lands in the option before its range is tested, so a refused value such as
    // 0 stays there; the false result is what tells the caller not to use it. The handlers for
    // threads, hash size and level work the same way.
    if (wholeNumber(std::string_view(value), o.maxVirtualMs) && o.maxVirtualMs > 0 &&
        o.maxVirtualMs <= Max)
        return true;
    error = "--max-virtual-ms needs a whole number of milliseconds from 1 to " + std::to_string(Max) + ", not \"" +
            value + "\"";
    return false;
}

bool setThreads(HostOptions& o, const std::string& value, std::string& error) {
    if (wholeNumber(std::string_view(value), o.threads) && o.threads >= 1 && o.threads <= 64) return true;
    error = "--threads needs a whole number from 1 to 64, not \"" + value + "\"";
    return false;
}

bool setHashMb(HostOptions& o, const std::string& value, std::string& error) {
    // Zero is accepted here, unlike for --threads, because it is a real setting (no table) and not
    // a mark for "not given".
    if (wholeNumber(std::string_view(value), o.hashMb) && o.hashMb >= 0 && o.hashMb <= 4096) return true;
    error = "--hash-mb needs a whole number from 0 to 4096, not \"" + value + "\"";
    return false;
}

// A start position for the program that takes one (KIVOPOS); the host has
// the program check the FEN itself.
bool setFen(HostOptions& o, const std::string& value, std::string&) {
    // The text is stored unchecked, and even an empty one counts as given, which is why hasFen is
    // kept beside it. parseReplayText runs the program's check for a position from a replay file.
    o.fen = value;
    return o.hasFen = true;
}

bool setFenLevel(HostOptions& o, const std::string& value, std::string& error) {
    // The lower bound of 1 keeps 0 free to mean that no level was given, which
    // startPositionComplete relies on.
    if (wholeNumber(std::string_view(value), o.fenLevel) && o.fenLevel >= 1 && o.fenLevel <= 5) return true;
    error = "--fen-level needs a level from 1 to 5, not \"" + value + "\"";
    return false;
}

bool setComputer(HostOptions& o, const std::string& value, std::string& error) {
    if (value == "white" || value == "black" || value == "both") {
        o.computer = value;
        return true;
    }
    error = "--computer needs white, black or both, not \"" + value + "\"";
    return false;
}

// The engine mode is the program's own (its main takes it before the
// hosts): it is never one option among others.
bool engineAlone(HostOptions&, const std::string&, std::string& error) {
    // This handler fails whatever it is passed, so reaching it ends the parse. The option still
    // has a row so that the usage text lists it.
    error = "--engine takes no other option";
    return false;
}

// The field is a template argument, not a captured value, so every instance is a plain function
// that fits the Handler pointer. Use it only for rows whose value is named FILE: applyArguments
// refuses an empty value for those, and later checks read an empty field as "option not given".
template <std::string HostOptions::*Field>
bool setFile(HostOptions& o, const std::string& value, std::string&) {
    o.*Field = value;
    return true;
}

// Where an option may be given: anywhere, or only with --headless.
enum class Needs { Nothing, Headless };
// Whether the page takes it (it has no files and is itself the host: its
// games and its record are its download links).
enum class Page { Takes, Refuses };
// Which programs take it: every one, or the one that starts from a given
// position (a program with a --fen check: KIVOPOS).
enum class Takers { Every, StartPosition };
// Whether a replay file's options line carries it: the options that change
// the game (--record writes them; a replay takes no other).
enum class Record { Carries, Omits };

// valueName does more than label the help. Empty makes the row a flag that refuses a value, and
// exactly "FILE" makes applyArguments insist on a non-empty one. The views point at string
// literals, so they stay valid for the whole run.
struct OptionRow {
    std::string_view name;
    std::string_view valueName;  // empty: a flag without a value
    Needs needs;
    Page page;
    Takers takers;
    Record record;
    Handler apply;
    std::string_view help;       // the usage line; "\n" starts a continuation line
};

constexpr Needs Anywhere = Needs::Nothing, Headless = Needs::Headless;
constexpr Page InPage = Page::Takes, NotInPage = Page::Refuses;
constexpr Takers Every = Takers::Every, StartPosition = Takers::StartPosition;
constexpr Record Recorded = Record::Carries, NotRecorded = Record::Omits;

// The --keys help line names the most pictures a script takes.
static_assert(MaxKeyScriptShots == 10000);

// The order of rows is the order of the usage text and of the names in error messages. Names must
// be unique, since the lookup stops at the first match. A row's address serves as the option's
// identity in the lists of given options, so rows must not be copied into those lists.
const OptionRow Options[] = {
    {"--headless", "", Anywhere, NotInPage, Every, NotRecorded, setHeadless,
     "no window and no sound; keys from the script, a virtual clock"},
    {"--keys", "TEXT", Headless, NotInPage, Every, NotRecorded, setKeys,
     "the key script: characters, {up} {down} {left} {right} {enter}\n"
     "{esc} {bs}, {wait MS} (the next key typed ahead; at most 86400000\n"
     "in all before one key), {shot FILE} (at most 10000), {{"},
    {"--keys-file", "FILE", Headless, NotInPage, Every, NotRecorded, setFile<&HostOptions::keysFile>,
     "the key script from a file (at most 64 MB; a final line end is dropped)"},
    {"--seed", "N", Anywhere, InPage, Every, Recorded, setSeed, "seed of the random generator (default: from the time of day)"},
    {"--clock", "HH:MM:SS", Headless, InPage, Every, Recorded, setClock, "the virtual time of day at start (default 12:00:00)"},
    {"--max-virtual-ms", "MS", Headless, NotInPage, Every, NotRecorded, setMaxVirtualMs,
     "end the run (exit 4) when the virtual clock passes MS ms\n"
     "(default 86400000, 24 hours)"},
    {"--screenshot", "FILE", Headless, NotInPage, Every, NotRecorded, setFile<&HostOptions::screenshotFile>,
     "at exit, a PNG of what the screen shows"},
    {"--transcript", "FILE", Headless, NotInPage, Every, NotRecorded, setFile<&HostOptions::transcriptFile>,
     "every character written to the text console"},
    {"--tones", "FILE", Headless, NotInPage, Every, NotRecorded, setFile<&HostOptions::tonesFile>,
     "a line per tone change: virtual ms, a tab, hertz (0 = off)"},
    {"--state", "FILE", Headless, NotInPage, Every, NotRecorded, setFile<&HostOptions::stateFile>,
     "a JSON line at the end of every game and at exit"},
    {"--threads", "N", Anywhere, InPage, Every, NotRecorded, setThreads,
     "threads of the computer's search, 1 to 64 (default: the cores, at most 8)"},
    {"--hash-mb", "N", Anywhere, InPage, Every, NotRecorded, setHashMb, "megabytes of the search's table, 0 to 4096 (default 64)"},
    {"--pgn", "FILE", Anywhere, NotInPage, Every, NotRecorded, setFile<&HostOptions::pgnFile>,
     "after every game, the game appended to FILE in PGN"},
    {"--record", "FILE", Anywhere, NotInPage, Every, NotRecorded, setFile<&HostOptions::recordFile>,
     "(window) the run's keys and timing as a replay file"},
    {"--replay", "FILE", Anywhere, NotInPage, Every, NotRecorded, setFile<&HostOptions::replayFile>,
     "plays a replay file: headless at once, in the window at its speed"},
    {"--fen", "FEN", Anywhere, NotInPage, StartPosition, Recorded, setFen,
     "the first setting's position and side to move, in place of the\n"
     "setup dialog"},
    {"--fen-level", "N", Anywhere, NotInPage, StartPosition, Recorded, setFenLevel,
     "(with --fen) the level 1 to 5, in place of the level question"},
    {"--computer", "SIDE", Anywhere, NotInPage, StartPosition, Recorded, setComputer,
     "(with --fen) white, black or both (default: the side to move)"},
    {"--engine", "", Anywhere, NotInPage, Every, NotRecorded, engineAlone,
     "(alone) a chess engine: UCI or XBoard on standard input and output,\n"
     "no window and no sound"},
    {"--help", "", Anywhere, InPage, Every, NotRecorded, setHelp, "this text"},
    {"--version", "", Anywhere, InPage, Every, NotRecorded, setVersion,
     "the program's name and version, and the version its intro shows"},
};

const OptionRow* findOption(std::string_view name) {
    // The short form is mapped before the search, so "-h" and "--help" reach the same row and
    // giving both counts as a repeat.
    if (name == "-h") name = "--help";
    for (const OptionRow& row : Options)
        if (row.name == name) return &row;
    return nullptr;
}

bool takes(const ProgramHooks& program, const OptionRow& row) {
    // Having a FEN check is what marks a program as one that takes a start position. So once an
    // option of that kind has been accepted, checkFen is known to be non-null and can be called.
    return row.takers == Takers::Every || program.checkFen != nullptr;
}

// Splits "--opt=value" into its name and value.
std::pair<std::string_view, std::optional<std::string>> splitArgument(std::string_view arg) {
    const size_t eq = arg.find('=');
    // Only the first '=' splits, so "--keys=a=b" gives the name "--keys" and the value "a=b". An
    // absent value differs from an empty one: "--pgn" yields nullopt and "--pgn=" an empty string.
    // The name is a view into the argument, which must outlive it.
    if (arg.substr(0, 2) != "--" || eq == std::string_view::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), std::string(arg.substr(eq + 1))};
}

// Where options come from: the command line, or a replay file's options
// line, which carries only the options that change the game.
enum class Source { CommandLine, Record };

// Applies the arguments in order; given gets the row of each option. False
// with error set on an unknown or repeated option, one the program or the
// source does not take, or a missing or bad value.
bool applyArguments(const std::vector<std::string>& args, const ProgramHooks& program, Source source,
                    HostOptions& out, std::vector<const OptionRow*>& given, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        auto [name, value] = splitArgument(args[i]);
        const OptionRow* row = findOption(name);
        if (!row) {
            error = "unknown option " + std::string(name);
            return false;
        }
        if (!takes(program, *row)) {
            error = std::string(row->name) + " is not an option of this program";
            return false;
        }
        if (source == Source::Record && row->record == Record::Omits) {
            error = std::string(row->name) + " is not an option a replay file carries";
            return false;
        }
        // Comparing row addresses catches a repeat in either spelling, such as "--seed 1
        // --seed=2". The caller's list must start empty, or options from an earlier parse would
        // count as repeats.
        if (std::find(given.begin(), given.end(), row) != given.end()) {
            error = std::string(row->name) + " is given twice";
            return false;
        }
        given.push_back(row);
        // This tests whether a value is present, not whether it has text, so "--headless=" is
        // refused too.
        if (row->valueName.empty() && value) {
            error = std::string(row->name) + " takes no value";
            return false;
        }
        // A separate value is the next argument whatever it looks like: in "--keys --seed" the
        // keys are the text "--seed". Key scripts may therefore begin with dashes.
        if (!row->valueName.empty() && !value) {
            if (i + 1 >= args.size()) {
                error = std::string(row->name) + " needs a value";
                return false;
            }
            // Advancing i here keeps the value from being read as an option in the next round.
            value = args[++i];
        }
        // An empty name would be stored as an empty field, and the later checks would treat the
        // option as absent.
        if (row->valueName == "FILE" && value->empty()) {
            error = std::string(row->name) + " needs a file name";
            return false;
        }
        // Flags have no value, so their handlers get an empty string; the handler fills in error
        // itself when it refuses.
        if (!row->apply(out, value.value_or(""), error)) return false;
    }
    return true;
}

// --fen's companions need it.
bool startPositionComplete(const HostOptions& o, std::string& error) {
    // Works from the stored values, not from the order of arguments, so --fen may come after its
    // companions. If both companions are given without it, the message names --fen-level.
    if (o.hasFen || (o.fenLevel == 0 && o.computer.empty())) return true;
    error = std::string(o.fenLevel != 0 ? "--fen-level" : "--computer") + " needs --fen";
    return false;
}

// "--seed, --clock, --fen, --fen-level and --computer"
std::string recordedOptionNames() {
    std::vector<std::string> names;
    for (const OptionRow& row : Options)
        if (row.record == Record::Carries) names.emplace_back(row.name);
    std::string text;
    // The separator goes before each name: nothing for the first, " and " for the last, a comma
    // otherwise. The test for the first comes first, so a single name would stand alone.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// --- Files on disk ------------------------------------------------------

std::string reason() { return std::strerror(errno); }

// Reads at most limit + 1 bytes: enough to tell a file that is too long.
bool readKeyFile(const std::string& path, std::string& text, std::string& error) {
    // Zeroed so that a failed stat leaves a mode of 0, which is not a regular file, and the size
    // is then not used below.
    struct stat st {};
    // Checked before opening because on some systems fopen opens a folder for reading and only the
    // first read fails, with a less clear reason.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot read the key script " + path + ": it is a folder";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read the key script " + path + ": " + reason();
        return false;
    }
    text.clear();
    // The size is just a hint to avoid regrowing the string, and is trusted only for regular files
    // since pipes and devices have no useful one. The loop below enforces the limit even if the
    // file grows meanwhile.
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= MaxKeyFileBytes)
        text.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    bool failed = false;
    // A file of exactly 64 MB fills 1024 chunks and leaves size equal to the limit, so one more
    // read runs, returns 0 and ends the loop normally. If there are further bytes, that read takes
    // size past the limit, which stops the loop and is reported below.
    while (text.size() <= MaxKeyFileBytes) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        text.append(chunk, n);
        // A short count means either the end of the file or an error; ferror tells which.
        if (n < sizeof chunk) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    // Saved before fclose, which may change errno and so spoil the message.
    const int readErrno = errno;
    std::fclose(f);
    if (failed) {
        error = "cannot read the key script " + path + ": " + std::strerror(readErrno);
        return false;
    }
    if (text.size() > MaxKeyFileBytes) {
        error = "the key script " + path + " is longer than " + std::to_string(MaxKeyFileBytes >> 20) + " MB";
        return false;
    }
    // The line end an editor puts at the end of the file is not a key.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Runs after the newline is gone, so "abc\r\n" becomes "abc". Just one line end is dropped:
    // "abc\n\n" keeps its first newline as a key.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

// One name per file, whatever the spelling: the device and inode of a file
// that exists, else the absolute path with links and dots resolved. Devices
// such as /dev/null may serve several options.
std::optional<std::string> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // No identity means the file is left out of the comparison.
        if (S_ISCHR(st.st_mode)) return std::nullopt;
        // stat follows symbolic links, and hard links share an inode, so either kind of second
        // name gives the same identity.
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist yet, as is usual for an output
    // file. If it fails, the name as typed is used, so equal spellings still match.
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
}

bool filesAreDistinct(const HostOptions& o, std::string& error) {
    std::vector<std::pair<std::string, std::string>> named = {  // (what, file)
        {"--keys-file", o.keysFile},     {"--screenshot", o.screenshotFile}, {"--transcript", o.transcriptFile},
        {"--tones", o.tonesFile},        {"--state", o.stateFile},
        {"--pgn", o.pgnFile},            {"--record", o.recordFile},         {"--replay", o.replayFile},
    };
    // Keyed by the name as written, so repeated shots to "a.png" become one entry and do not clash
    // with each other. "a.png" and "./a.png" stay two entries and are refused below if they lead
    // to the same file.
    std::map<std::string, std::string> shotFiles;  // one {shot} file may take several pictures
    for (const KeyScript::Shot& s : o.keys.shots) shotFiles.emplace(s.file, "{shot " + s.file + "}");
    for (auto& [file, what] : shotFiles) named.emplace_back(what, file);
    std::map<std::string, std::string> seen;  // identity -> what
    for (const auto& [what, file] : named) {
        if (file.empty()) continue;
        const std::optional<std::string> id = fileIdentity(file);
        if (!id) continue;
        // emplace leaves an existing entry alone, so on a clash the iterator points to the earlier
        // user of the file. Shots are appended after the options, so the message reads like "--pgn
        // and {shot a.png} name the same file a.png".
        const auto [it, fresh] = seen.emplace(*id, what);
        if (!fresh) {
            error = it->second + " and " + what + " name the same file " + file;
            return false;
        }
    }
    return true;
}

// --replay: the file read, then parseReplayText.
bool loadReplay(HostOptions& o, const ProgramHooks& program, std::string& error) {
    std::string text;
    if (!readKeyFile(o.replayFile, text, error)) {
        // readKeyFile words its errors for a key script, so the phrase is swapped here; 14 is its
        // length. It stands before the path in those messages, so the first match is the phrase
        // itself even if the path contains the same words. Changing the wording there means
        // changing it here.
        const size_t at = error.find("the key script");
        if (at != std::string::npos) error.replace(at, 14, "the replay file");
        return false;
    }
    return parseReplayText(text, program, o, error);
}

// "Every option but A, B and C needs --headless.", of the program's options.
std::string headlessRule(const ProgramHooks& program) {
    std::vector<std::string> anywhere;
    for (const OptionRow& row : Options)
        if (takes(program, row) && row.needs == Needs::Nothing && row.name != "--headless")
            anywhere.emplace_back(row.name);
    std::vector<std::string> words = {"Every", "option", "but"};
    for (size_t i = 0; i < anywhere.size(); ++i) {
        const bool last = i + 1 == anywhere.size();
        if (last && i > 0) words.emplace_back("and");
        // The comma is joined to its word so that wrapping cannot separate them. For A, B and C
        // the words are "A,", "B", "and", "C": the second to last name has no comma because "and"
        // follows.
        words.push_back(anywhere[i] + (last || i + 2 == anywhere.size() ? "" : ","));
    }
    for (const char* w : {"needs", "--headless."}) words.emplace_back(w);
    return wrapWords(words, 80);
}

}  // namespace

std::string usageText(const ProgramHooks& program) {
    std::string u = "usage: ";
    u += program.name;
    u += " [OPTION...]   (--opt=VALUE is the same as --opt VALUE)\n";
    for (const OptionRow& row : Options) {
        if (!takes(program, row)) continue;
        std::string left = "  " + std::string(row.name);
        if (!row.valueName.empty()) left += " " + std::string(row.valueName);
        // Help starts at column 24, or one space after a longer entry. "  --max-virtual-ms MS" is
        // 21 characters and is padded to 24.
        left.resize(std::max<size_t>(left.size() + 1, 24), ' ');
        std::string_view help = row.help;
        // Each pass prints one line and cuts it off the view. After the first, the left column is
        // 24 blanks, so continuation lines align; what remains after the last "\n" is printed
        // below the loop.
        for (size_t nl; (nl = help.find('\n')) != std::string_view::npos; help.remove_prefix(nl + 1)) {
            u += left + std::string(help.substr(0, nl)) + "\n";
            left.assign(24, ' ');
        }
        u += left + std::string(help) + "\n";
    }
    u += headlessRule(program);
    u += "Exit codes: 0 normal end, 1 graphics could not start, 2 bad command line or an\n"
         "output that cannot be written, 3 the key script ran out, 4 the virtual clock\n"
         "passed --max-virtual-ms, 5 an output failed during the run, 128+N signal N.\n";
    return u;
}

std::string versionLine(const ProgramHooks& program) {
    // The intro centres its text; here one space between words will do.
    std::string intro;
    // A space is kept only after a character that is not one, which drops leading spaces and
    // shrinks runs: "  A   B" becomes "A B".
    for (const char c : std::string_view(program.introVersion))
        if (c != ' ' || (!intro.empty() && intro.back() != ' ')) intro += c;
    return std::string(program.name) + " " + KIVO_VERSION + " (" + intro + ")";
}

std::string tryHelpLine(const ProgramHooks& program) {
    return "Try '" + std::string(program.name) + " --help'.";
}

bool refusedInThePage(std::string_view option) {
    const OptionRow* row = findOption(option);
    // An unknown name gives false, so false does not mean that the option exists.
    return row && row->page == Page::Refuses;
}

bool parseHostOptions(int argc, char** argv, const ProgramHooks& program, HostOptions& out,
                      std::string& errorText) {
    // Resetting first means the checks below see this command line alone, and options not given
    // hold their defaults.
    out = HostOptions{};
    std::vector<const OptionRow*> given;
    // argv[0], the program's name, is skipped, so argc must be at least 1.
    if (!applyArguments(std::vector<std::string>(argv + 1, argv + argc), program, Source::CommandLine, out, given,
                        errorText))
        return false;
    // Help and version skip the rules between options, so "--help --keys x" works without
    // --headless. Unknown options and bad values have already been refused by then.
    if (out.help || out.version) return true;
    // Tested after the whole line has been read, so --headless may come after the options that
    // need it.
    const auto firstHeadlessOnly =
        std::find_if(given.begin(), given.end(), [](const OptionRow* row) { return row->needs == Needs::Headless; });
    if (firstHeadlessOnly != given.end() && !out.headless) {
        errorText = std::string((*firstHeadlessOnly)->name) + " needs --headless";
        return false;
    }
    if (!startPositionComplete(out, errorText)) return false;
    // The name must be spelled as in the table: a misspelled one finds no row and simply counts as
    // not given.
    auto has = [&](const char* name) { return std::find(given.begin(), given.end(), findOption(name)) != given.end(); };
    // --keys is looked up in the given list because an empty script is allowed and would leave no
    // trace in keys. A given --keys-file has a non-empty name, so its field is enough.
    if (has("--keys") && !out.keysFile.empty()) {
        errorText = "give either --keys or --keys-file, not both";
        return false;
    }
    if (!out.recordFile.empty() && (out.headless || !out.replayFile.empty())) {
        errorText = "--record records the keys typed in the window: not with --headless or --replay";
        return false;
    }
    const bool recordedOptionGiven = std::any_of(given.begin(), given.end(), [](const OptionRow* row) {
        return row->record == Record::Carries;
    });
    // Options that do not change the game, such as --threads or --pgn, may still accompany
    // --replay. Refusing the others here means the replay file's values do not silently replace
    // what was typed.
    if (!out.replayFile.empty() && (has("--keys") || has("--keys-file") || recordedOptionGiven)) {
        errorText = "--replay gives the keys and the options that change the game (" + recordedOptionNames() +
                    ") itself";
        return false;
    }
    return true;
}

bool parseReplayText(std::string_view text, const ProgramHooks& program, HostOptions& o, std::string& error) {
    std::vector<std::string> words;
    std::string keys;
    if (!splitReplayFile(text, words, keys, error)) return false;
    // A fresh list, so repeats are counted within the options line alone.
    std::vector<const OptionRow*> given;
    std::string fault;
    // The steps stop at the first failure, and the order matters: the FEN check runs after the
    // options are applied and only if one was given. The comma expression puts "--fen: " before
    // the checker's message and still yields false.
    const bool taken = applyArguments(words, program, Source::Record, o, given, fault) &&
                       startPositionComplete(o, fault) &&
                       (!o.hasFen || program.checkFen(o.fen, fault) || (fault = "--fen: " + fault, false));
    if (!taken) {
        error = "the replay file's options line: " + fault;
        return false;
    }
    if (!parseKeyScript(std::move(keys), o.keys, fault)) {
        error = "the replay file: " + fault;
        return false;
    }
    // Checked after parsing, when the picture list exists; the message names the first one.
    if (!o.keys.shots.empty()) {
        error = "the replay file asks for a picture ({shot " + o.keys.shots.front().file +
                "}): a replay file holds keys and waits only";
        return false;
    }
    return true;
}

bool loadHostFiles(HostOptions& options, const ProgramHooks& program, std::string& errorText) {
    if (!options.keysFile.empty()) {
        std::string text;
        if (!readKeyFile(options.keysFile, text, errorText)) return false;
        // The text is moved so that the parser can reuse its storage instead of holding a second
        // copy of up to 64 MB.
        if (!parseKeyScript(std::move(text), options.keys, errorText)) return false;
    }
    if (!options.replayFile.empty() && !loadReplay(options, program, errorText)) return false;
    // Must come last: the scripts have to be parsed first, because the files named by their {shot}
    // entries take part in the comparison.
    return filesAreDistinct(options, errorText);
}

}  // namespace kivo
