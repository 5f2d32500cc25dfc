// The engine mode on any input: the first byte picks the program, the rest
// is its standard input, cut into lines as the real input is, then a
// closing check. Checked: every answer is one line of printable text; a
// bestmove names a move in coordinate notation or the null move; after any
// input the engine still answers (UCI: isready, then a legal move from the
// start position; XBoard: ping). Searches are kept to depth 3, the table
// and the threads small, so that every input runs in a moment.
#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/engine_mode.h"
#include "core/protocol/line_reader.h"
#include "core/protocol/session.h"
#include "core/record/standard_chess.h"
#include "fuzz/fuzz_host.h"
#include "programs/common/programs.h"

namespace {

using namespace kivo;

bool moveText(std::string_view m) {
    if (m == "0000") return true;
    auto square = [&](size_t i) { return m[i] >= 'a' && m[i] <= 'h' && m[i + 1] >= '1' && m[i + 1] <= '8'; };
    return (m.size() == 4 || (m.size() == 5 && std::string_view("nbrq").find(m[4]) != std::string_view::npos)) &&
           square(0) && square(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const VariantRules* programs[] = {&kivoRules(), &kivoposRules(), &talmiroRules(), &zorvikRules()};
    const VariantRules& rules = *programs[data[0] % 4];
    std::vector<std::string> lines;
    protocol::Output out([&](std::string_view text) {
        if (text.empty() || text.back() != '\n') fuzz::violation("an answer that is not one whole line");
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 32 || c > 126) fuzz::violation("an answer with a byte that is not printable text");
        }
        const std::string line(text.substr(0, text.size() - 1));
        if (line.rfind("bestmove ", 0) == 0 && !moveText(line.substr(9))) fuzz::violation("a bestmove that names no move");
        lines.push_back(line);  // the search thread writes under the output's lock
        return true;
    });
    protocol::EngineMode engine(rules, out);
    engine.session().limits = {3, 8, 2};
    engine.session().applySearchSettings();
    protocol::LineSplitter splitter;
    bool going = true;
    auto feed = [&](std::string_view text) {
        splitter.feed(text, [&](std::string_view line, bool tooLong) {
            if (going) going = engine.handle(line, tooLong);
        });
    };
    feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    splitter.finish([&](std::string_view line, bool tooLong) {
        if (going) going = engine.handle(line, tooLong);
    });
    if (!going) return 0;
    // whatever came before, the engine still answers
    const size_t before = lines.size();
    feed("\nisready\nping 9\nposition startpos\ngo depth 1\n");
    engine.finish();
    const std::vector<std::string> after(lines.begin() + static_cast<long>(before), lines.end());
    bool answered = false;
    for (const std::string& l : after) answered = answered || l == "readyok" || l == "pong 9";
    bool uci = false;
    for (const std::string& l : lines) uci = uci || l == "uciok";
    if (uci && !answered) fuzz::violation("no readyok after the input");
    if (uci) {
        const chess::Ruleset rs = chess::rulesetOf(rules);
        chess::Board start;
        std::string error;
        chess::readFen(protocol::startFen(rules), rs, start, error);
        chess::StdMove m;
        if (after.empty() || after.back().rfind("bestmove ", 0) != 0 ||
            !chess::findMove(start, rs, after.back().substr(9), m))
            fuzz::violation("no legal move from the start position after the input");
    }
    return 0;
}
