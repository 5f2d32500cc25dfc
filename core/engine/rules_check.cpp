// The consistency check of a descriptor: what the shared code takes for
// granted about every program's rules.
#include <cctype>
#include <iterator>

#include "core/engine/rules.h"

namespace kivo {

namespace {

// File 5, rank 1 gives "e1". The rank is written as a whole number, so a square off the board can
// still be named in a message.
std::string squareName(Square s) {
    std::string name(1, static_cast<char>('a' + s.file - 1));
    return name + std::to_string(s.rank);
}

// Collects the messages, with "; " between them; the text stays empty as long as nothing has been
// added.
struct Report {
    std::string text;
    void add(const std::string& what) { text += (text.empty() ? "" : "; ") + what; }
};

void checkBoard(const VariantRules& r, Report& out) {
    if (r.boardSide != 6 && r.boardSide != 8)
        out.add("board side " + std::to_string(r.boardSide) + ", not 6 or 8");
    // A position typed in by the user has no start squares to compare, so the kings are checked
    // only for a fixed one.
    if (!r.hasFixedStartPosition) return;
    const struct {
        const char* side;
        Square square;
        i16 king;
    } kings[] = {{"white", r.startWhiteKing, KingCode}, {"black", r.startBlackKing, wrap16(-KingCode)}};
    for (const auto& k : kings) {
        const Square s = k.square;
        // The range test must come before the lookup, so that the board is read only at squares
        // that lie on it.
        if (s.file < 1 || s.rank < 1 || s.file > r.boardSide || s.rank > r.boardSide) {
            out.add(std::string(k.side) + " king's start square " + squareName(s) + " is off the board");
        } else if (r.startPosition.at(s.file, s.rank) != k.king) {
            out.add(std::string(k.side) + " king's start square " + squareName(s) + " holds " +
                    std::to_string(r.startPosition.at(s.file, s.rank)) + ", not its king");
        }
    }
}

void checkPieces(const VariantRules& r, Report& out) {
    const struct {
        const char* name;
        i16 code;
    } codes[] = {{"pawn", PawnCode},     {"knight", r.knightCode}, {"bishop", r.bishopCode},
                 {"rook", RookCode},     {"queen", QueenCode},     {"king", KingCode}};
    // Codes must be positive because the sign carries the colour, and distinct because
    // applyMoveImpl tells the kinds apart by code alone. Starting j at i + 1 reports each pair
    // once: knight and bishop both at 300 give one message.
    for (size_t i = 0; i < std::size(codes); ++i) {
        if (codes[i].code <= 0)
            out.add(std::string(codes[i].name) + " code " + std::to_string(codes[i].code) + " is not positive");
        for (size_t j = i + 1; j < std::size(codes); ++j)
            if (codes[i].code == codes[j].code)
                out.add(std::string(codes[i].name) + " and " + codes[j].name + " share the code " +
                        std::to_string(codes[i].code));
    }
    // chosenPromotion falls back to the first choice without looking at the size, so an empty list
    // must be caught here.
    const size_t choices = r.promotionChoices.size();
    if (choices < 1 || choices > 4) out.add(std::to_string(choices) + " promotion choices, not 1 to 4");
    for (size_t i = 0; i < choices; ++i) {
        const char key = r.promotionChoices[i].key;
        // The cast is needed because isupper is undefined for a negative char.
        if (!std::isupper(static_cast<unsigned char>(key)))
            out.add(std::string("promotion key '") + key + "' is not upper case");
        // chosenPromotion takes the first choice whose key matches, so a second one with the same
        // key could not be reached.
        for (size_t j = i + 1; j < choices; ++j)
            if (r.promotionChoices[j].key == key) out.add(std::string("promotion key '") + key + "' twice");
    }
}

bool hasMissingText(std::span<const ConsoleLine> lines) {
    for (const ConsoleLine& l : lines)
        if (!l.text) return true;
    return false;
}

// Compares contents, not pointers, and the whole line must equal the text. A null line is passed
// over first, since a string_view cannot be made from null.
bool showsText(std::span<const ConsoleLine> lines, std::string_view text) {
    for (const ConsoleLine& l : lines)
        if (l.text && l.text == text) return true;
    return false;
}

void checkTexts(const VariantRules& r, Report& out) {
    if (r.maxLevel < 1 || r.maxLevel > 9)
        out.add("top level " + std::to_string(r.maxLevel) + ", not 1 to 9 (the level is one digit)");
    const size_t levelLines = r.levelLines.size();
    // A top level of zero or less counts as 0 here; cast directly, a negative one would become a
    // huge limit and let any number of lines pass.
    if (levelLines < 1 || levelLines > static_cast<size_t>(r.maxLevel > 0 ? r.maxLevel : 0))
        out.add(std::to_string(levelLines) + " level lines, not 1 to the top level");
    for (const char* line : r.levelLines)
        if (!line) out.add("a level line without text");
    if (r.intro.empty()) out.add("no intro lines");
    if (hasMissingText(r.intro)) out.add("a line of the intro without text");
    // the farewell may be empty: a program whose flow shows none
    if (hasMissingText(r.farewell)) out.add("a line of the farewell without text");
    if (r.endTune.empty()) out.add("no end tune");
    // The else matters: showsText takes the version text as a string_view, so it may run only once
    // that pointer is known not to be null.
    if (!r.programName || !r.versionText || !r.promotionPrompt || !r.levelTitle)
        out.add("the program name, version text, promotion prompt or level title is missing");
    else if (!showsText(r.intro, r.versionText))
        out.add("the intro does not show the version text");
}

}  // namespace

// Runs all three checks whatever the earlier ones found, so one message names the faults of board,
// pieces and texts together, in that order.
std::string checkRules(const VariantRules& r) {
    Report out;
    checkBoard(r, out);
    checkPieces(r, out);
    checkTexts(r, out);
    return out.text;
}

}  // namespace kivo
