// KIVOPOS's FEN reader (--fen) on any text. Checked: a refused FEN says why;
// an accepted one has one king a side on its king square, no more of a kind
// than the dialog takes, only the dialog's codes, evaluation word 0, and
// written again (board and side to move) reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "programs/kivopos/kivopos.h"

namespace {

using kivo::kivopos::FenSetup;

// The code's size picks the letter and its sign the case: 300 gives 'N' and -300 gives 'n'.
char letterOf(kivo::i16 code) {
    const int a = code < 0 ? -code : code;
    const char c = a == 20000 ? 'k' : a == 900 ? 'q' : a == 500 ? 'r' : a == 305 ? 'b' : a == 300 ? 'n'
                   : a == 100 ? 'p' : '?';
    return code > 0 ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes only the first two FEN fields, the board and the side to move, so the round trip below
// relies on parseFen taking a FEN that stops there.
std::string fenOf(const FenSetup& s) {
    std::string out;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 1; file <= 8; ++file) {
            const kivo::i16 code = s.position.at(file, rank);
            if (code == 0) {
                ++empty;
                continue;
            }
            // The run of empty squares has to be written before the piece that ends it. A rank
            // with only a white king on file 5 gives "4", then "K", and the three squares left
            // over are added after the loop: "4K3".
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            out += letterOf(code);
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (rank > 1) out += '/';
    }
    return out + (s.whiteToMove ? " w" : " b");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FenSetup s;
    std::string error;
    // A refusal is a normal outcome for fuzz input; only a missing message counts against the
    // parser.
    if (!kivo::kivopos::parseFen(text, s, error)) {
        if (error.empty()) kivo::fuzz::violation("a refused FEN without a message");
        return 0;
    }
    if (s.position.score != 0) kivo::fuzz::violation("a FEN's position with an evaluation word");
    // Index 0 is White and 1 Black; counts has a slot for each 7-bit character, and the mask below
    // keeps the letter inside it.
    int kings[2] = {}, counts[2][128] = {};
    // The loops run to MaxBoardSide, not to 8, so that a piece stored outside the 8x8 squares is
    // noticed too.
    for (int file = 1; file <= kivo::MaxBoardSide; ++file)
        for (int rank = 1; rank <= kivo::MaxBoardSide; ++rank) {
            const kivo::i16 code = s.position.at(file, rank);
            if (code == 0) continue;
            if (file > 8 || rank > 8 || letterOf(code) == '?') kivo::fuzz::violation("a FEN's code off the dialog's set");
            ++counts[code > 0 ? 0 : 1][static_cast<unsigned char>(letterOf(code)) & 127];
            if (code == 20000 || code == -20000) {
                // Only one square a side is recorded as the king's, so a second king of that
                // colour already fails here; a side with no king is caught by the count after the
                // loops.
                const kivo::Square at = code > 0 ? s.whiteKing : s.blackKing;
                if (at.file != file || at.rank != rank) kivo::fuzz::violation("a FEN's king off its king square");
                ++kings[code > 0 ? 0 : 1];
            }
        }
    if (kings[0] != 1 || kings[1] != 1) kivo::fuzz::violation("a FEN without one king a side accepted");
    for (const auto& side : counts)
        for (const int n : side)
            if (n > 9) kivo::fuzz::violation("a FEN with more of a kind than the dialog takes");
    FenSetup again;
    // The parse comes first in the condition, so the comparisons run only on a setup that was
    // accepted.
    if (!kivo::kivopos::parseFen(fenOf(s), again, error) || !(again.position == s.position) ||
        again.whiteToMove != s.whiteToMove)
        kivo::fuzz::violation("a FEN written again reads differently");
    return 0;
}
