/*
 * Runs a game on a string of bytes in place of a keyboard, with a virtual clock that moves only
 * when a key is read or a delay is asked for. startFuzzHost installs the callbacks, and they find
 * their FuzzHost again through p.host. A key test only peeks at the input, while a key read
 * consumes it and moves the clock, so both depend on the same pos, nowMs and lastDeliveryMs. Key
 * reads and state lines also check the console, squares and clocks. A broken invariant aborts in
 * violation, whereas running out of keys throws ExitRequest.
 */
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kivo::fuzz {
namespace {

// Neither value can reach the game as a key, but either may be the count after a Pause: 0xFF 0xFF
// is one pause of 255 units.
constexpr uint8_t TypedAhead = 0xFE, Pause = 0xFF;
constexpr long long PauseUnitMs = 10'000;

FuzzHost& hostOf(Platform& p) { return *static_cast<FuzzHost*>(p.host); }

void checkCalls(Platform& p) {
    const FuzzHost& h = hostOf(p);
    checkConsole(p.console);
    // The game is null after startFuzzHost, so until a harness sets it only the console is
    // checked.
    if (h.game) checkSquaresAndClocks(*h.game);
}

// The markers in front of the next key: their pauses and whether the key is
// typed ahead; `at` the key's own byte. Ends the run when no key is left.
struct NextKey {
    size_t at;
    long long pauseMs = 0;
    bool typedAhead = false;
};

// Leaves the host unchanged, so a polling loop can ask again and get the same key. From the bytes
// FF 02 FE 41 it returns at = 3, pauseMs = 20000 and typedAhead true.
NextKey peekKey(const FuzzHost& h) {
    NextKey k{h.pos};
    while (k.at < h.size && (h.data[k.at] == Pause || h.data[k.at] == TypedAhead)) {
        if (h.data[k.at] == TypedAhead) {
            k.typedAhead = true;
            ++k.at;
        } else {
            // A Pause as the last byte has no count. It adds nothing, and the step of two takes
            // `at` past the end, which is why the test after the loop is >= and not ==.
            if (k.at + 1 < h.size) k.pauseMs += h.data[k.at + 1] * PauseUnitMs;
            k.at += 2;
        }
    }
    if (k.at >= h.size) throw ExitRequest{ExitCode::ScriptOut};
    return k;
}

// Key tests come in polling loops (a turn, the closing scene's every step):
// the game is checked at the key reads, the state lines and the searches.
bool fuzzKeyWaiting(Platform& p) {
    const FuzzHost& h = hostOf(p);
    const NextKey k = peekKey(h);
    // A key that is not typed ahead never shows up in a key test. With the last key read at 5000
    // and a pause of 20000, a typed-ahead key is seen once nowMs reaches 25000.
    return k.typedAhead && h.nowMs >= h.lastDeliveryMs + k.pauseMs;
}

int fuzzReadKey(Platform& p) {
    checkCalls(p);
    FuzzHost& h = hostOf(p);
    const NextKey k = peekKey(h);
    // A typed-ahead key arrives its pause after the previous one; any other
    // is typed its pause after the program asks.
    h.nowMs = k.typedAhead ? std::max(h.nowMs, h.lastDeliveryMs + k.pauseMs) : h.nowMs + k.pauseMs;
    h.lastDeliveryMs = h.nowMs;
    // Consumes the markers together with their key, so a pause is not counted again for the next
    // one.
    h.pos = k.at + 1;
    return h.data[k.at];
}

// Each run starts at noon of the virtual clock, so the time the game sees depends on its input and
// delays, not on the real time.
TimeOfDay fuzzTimeOfDay(Platform& p) { return timeOfDayAt(12LL * 3600 * 1000 + hostOf(p).nowMs); }

void fuzzDelayMs(Platform& p, int ms) {
    if (ms > 0) hostOf(p).nowMs += ms;
}

void fuzzReportState(Platform& p, std::string_view json) {
    checkCalls(p);
    if (!isJsonObject(json)) {
        // The length is passed along because a string_view need not end in a zero byte.
        std::fprintf(stderr, "state line: %.*s\n", static_cast<int>(json.size()), json.data());
        violation("a --state line is not one JSON object");
    }
}

void offScreen(int x, int y) {
    std::fprintf(stderr, "pixel at (%d, %d)\n", x, y);
    violation("a drawing outside 640x480");
}

bool inSet(i16 code, const VariantRules& r) {
    // Both colours share one test, so the sign is dropped; the int has room for 32768, the
    // negation of the lowest 16-bit value.
    const int a = code < 0 ? -code : code;
    if (a == EmptyCode || a == PawnCode || a == RookCode || a == QueenCode || a == KingCode ||
        a == r.bishopCode || a == r.knightCode || a == r.autoPromotionCode)
        return true;
    for (const PromotionChoice& c : r.promotionChoices)
        if (a == c.code) return true;
    return false;
}

// inSet for every code, worked out once for the rules (the squares are
// checked at every key).
struct CodeSet {
    const VariantRules* rules = nullptr;
    bool member[65536]{};
    // The cast to unsigned turns negative codes into the upper half of the table: -1 is looked up
    // at 65535.
    bool has(i16 code) const { return member[static_cast<uint16_t>(code)]; }
};

// One table serves all callers and is keyed by the address of the rules. Asking with other rules
// refills it, which also changes what an earlier returned reference shows.
const CodeSet& codeSetOf(const VariantRules& r) {
    static CodeSet set;
    if (set.rules != &r) {
        set.rules = &r;
        for (int c = -32768; c <= 32767; ++c) set.member[static_cast<uint16_t>(c)] = inSet(static_cast<i16>(c), r);
    }
    return set;
}

// A small JSON reader that only says whether the text is well formed.
struct Json {
    // Each reader moves i past what it accepts. After a failure i may stand in the middle of the
    // text, which does no harm because the first false ends the whole reading.
    std::string_view t;
    size_t i = 0;
    int depth = 0;

    void space() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    }
    // Leaves i in place on a mismatch, so members can try the closing bracket first and then the
    // comma. At the end of the text substr gives an empty view and the match fails.
    bool lit(std::string_view w) {
        if (t.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    }
    bool digits() {
        const size_t s = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > s;
    }
    bool number() {
        if (i < t.size() && t[i] == '-') ++i;
        // A leading zero stands alone, as JSON demands: of "01" only the 0 is read, and the 1 left
        // over makes the caller fail.
        if (i < t.size() && t[i] == '0') {
            ++i;
        } else if (!digits()) {
            return false;
        }
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (!digits()) return false;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            if (!digits()) return false;
        }
        return true;
    }
    bool string() {
        if (!lit("\"")) return false;
        while (i < t.size()) {
            const auto c = static_cast<unsigned char>(t[i++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (i >= t.size()) return false;
            const char e = t[i++];
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++i)
                    if (i >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    bool value() {
        // value and members call each other, so the limit bounds the stack that deeply nested
        // input can use: 64 levels pass, the 65th is refused.
        if (++depth > 64) return false;
        space();
        bool ok = false;
        if (i >= t.size()) {
            ok = false;
        } else if (t[i] == '{') {
            ok = members('}', true);
        } else if (t[i] == '[') {
            ok = members(']', false);
        } else if (t[i] == '"') {
            ok = string();
        } else if (t[i] == 't') {
            ok = lit("true");
        } else if (t[i] == 'f') {
            ok = lit("false");
        } else if (t[i] == 'n') {
            ok = lit("null");
        } else {
            ok = number();
        }
        --depth;
        space();
        return ok;
    }
    // Expects i on the opening bracket; named asks for a "name": before each value. A closing
    // bracket is accepted right after the opening one or after a value, but not after a comma, so
    // "[1,]" fails in value and a trailing comma in an object fails in string.
    bool members(char close, bool named) {
        ++i;
        space();
        if (lit(std::string_view(&close, 1))) return true;
        for (;;) {
            if (named) {
                space();
                if (!string()) return false;
                space();
                if (!lit(":")) return false;
            }
            if (!value()) return false;
            if (lit(std::string_view(&close, 1))) return true;
            if (!lit(",")) return false;
        }
    }
};

}  // namespace

void violation(const char* what) {
    std::fprintf(stderr, "INVARIANT VIOLATED: %s\n", what);
    std::abort();
}

void startFuzzHost(Platform& p, FuzzHost& h, const uint8_t* data, size_t size) {
    // Clears the clock, the read position and the game pointer, so a harness has to set h.game
    // after this call. The input is not copied: data and h must outlive the run.
    h = FuzzHost{};
    h.data = data;
    h.size = size;
    p.screen = Screen{};
    p.console = Console{};
    p.graphicsMode = false;
    // The fixed seed goes with the virtual clock, so that the run depends on the input bytes.
    p.run.hasSeed = true;
    p.run.seed = 1;
    p.run.searchTableMb = 1;  // the searches of depth 2 use none: a small one is made
    // The animations are most of a run's time and tell the fuzzer nothing
    // about the game.
    p.run.animate = false;
    p.screen.offScreenHook = &offScreen;
    p.host = &h;
    p.ops = HostOps{.keyWaiting = fuzzKeyWaiting,
                    .readKey = fuzzReadKey,
                    .timeOfDay = fuzzTimeOfDay,
                    .delayMs = fuzzDelayMs,
                    .reportState = fuzzReportState};
}

void checkSquaresAndClocks(const GameState& g) {
    const VariantRules& r = *g.rules;
    const CodeSet& set = codeSetOf(r);
    for (int f = 1; f <= MaxBoardSide; ++f)
        for (int k = 1; k <= MaxBoardSide; ++k) {
            const i16 code = g.position.squares[f - 1][k - 1];
            const bool onBoard = f <= r.boardSide && k <= r.boardSide;
            // The arrays are larger than a small board: with a boardSide of 6, file 7 must hold
            // EmptyCode, while files 1 to 6 may hold any code of the set.
            if (onBoard ? !set.has(code) : code != EmptyCode) {
                std::fprintf(stderr, "code %d at file %d rank %d\n", code, f, k);
                violation(onBoard ? "a square code outside the program's set" : "a piece off the board");
            }
        }
    for (const ClockTime* c : {&g.clocks.whiteClock, &g.clocks.blackClock})
        if (c->minutes > 99 || c->seconds > 59) {
            std::fprintf(stderr, "clock %u:%u\n", unsigned{c->minutes}, unsigned{c->seconds});
            violation("a clock outside 0:00..99:59");
        }
}

// The position is a parameter of its own, but the king squares always come from g, so the two must
// belong to the same moment of the game.
void checkKings(const GameState& g, const Position& position) {
    const int n = g.rules->boardSide;
    for (const bool white : {true, false}) {
        const i16 king = white ? KingCode : wrap16(-KingCode);
        const Square sq = white ? g.whiteKingSquare : g.blackKingSquare;
        int count = 0;
        for (int f = 1; f <= n; ++f)
            for (int k = 1; k <= n; ++k) count += position.at(f, k) == king;
        if (count == 0) continue;  // taken (or replaced in the setup)
        // The range test has to come before the lookup, since the recorded square may lie off the
        // board.
        const bool there = sq.file >= 1 && sq.file <= n && sq.rank >= 1 && sq.rank <= n &&
                           position.at(sq.file, sq.rank) == king;
        if (count > 1 || !there) {
            std::fprintf(stderr, "%s kings: %d, king square file %d rank %d\n", white ? "white" : "black", count,
                         sq.file, sq.rank);
            violation("a king off its king square");
        }
    }
}

void checkConsole(const Console& c) {
    // The column may equal ConsoleCols, one past the last cell of a row, but the row may not equal
    // ConsoleRows.
    if (c.row < 0 || c.row >= ConsoleRows || c.col < 0 || c.col > ConsoleCols) violation("the console cursor off the console");
}

bool isJsonObject(std::string_view text) {
    Json j{text};
    j.space();
    if (j.i >= text.size() || text[j.i] != '{') return false;
    // value skips the spaces after the object, so i reaches the end only if nothing else follows:
    // "{} x" stops at 3 of 4 and is refused.
    return j.value() && j.i == text.size();
}

}  // namespace kivo::fuzz
