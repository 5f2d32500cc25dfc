// VariantRules: every constant in which the programs differ. Each program is
// built with one descriptor, made from baseRules() (KIVO's values) by a small
// builder; the shared code reads it and never changes it. A difference between
// programs is a field here, never a test of the program's name.
#pragma once
#include <span>
#include <string>

#include "core/engine/types.h"

namespace kivo {

struct GameState;

enum class Castling : uint8_t {
    None,              // a king moving two files moves alone
    KingTwoFiles,      // king e->c / e->g moves the rook too (real moves only)
    KingRookExchange,  // king onto its own rook: the two change places (real moves only)
};

// A choice of the human's promotion prompt. key is upper case; code and bonus
// are White's (Black's are negated).
struct PromotionChoice {
    char key;
    i16 code;
    i16 bonus;
};

// An "early move" term: a move of the piece while halfMoveCount < limit costs
// value for the mover (White -value, Black +value). limit 0: no such term.
struct EarlyMoveTerm {
    i16 limit = 0;
    i16 value = 40;
    bool realMovesOnly = false;
};

// One line of a console text. setColour >= 0 changes the text colour before
// the line is written. A blank line is {-1, 0, "", true}.
struct ConsoleLine {
    i16 setColour;
    i16 indent;
    const char* text;
    bool lineEnd;
};

struct ToneNote {
    i16 freqHz;
    i16 lengthMs;
    i16 silenceMs;
};

// Replaceable whole procedures (null: the shared one).
using ApplyMoveFn = void (*)(GameState&, Position&, Move, i16 ply);
using SearchFn = i16 (*)(GameState&, bool whiteToMove, Move& out, i16 ply);
using TurnFn = void (*)(GameState&);
using ProgramFn = int (*)(GameState&);

struct VariantRules {
    const char* programName = "kivo";  // as in --state "program"
    const char* versionText = "KIVO version 2.0";  // the version the intro shows (and --version)
    // The game in PGN: the Variant tag (null: standard chess) and a note
    // that describes a variant with no standard name.
    const char* pgnVariant = nullptr;
    const char* pgnVariantNote = nullptr;

    // --- board and pieces
    i16 boardSide = 8;
    i16 bishopCode = 300;
    i16 knightCode = 301;
    Position startPosition{};          // with score 0
    Square startWhiteKing{5, 1};
    Square startBlackKing{5, 8};
    bool hasFixedStartPosition = true; // false: typed in by the user

    // --- moves
    bool pawnDoubleStep = true;        // the search's two-square pawn step
    i16 whitePawnStartRank = 2;
    i16 blackPawnStartRank = 7;
    Castling castling = Castling::KingTwoFiles;
    const char* promotionPrompt = "Q,R,B or N ?";
    std::span<const PromotionChoice> promotionChoices;  // 1 to 4; the first is the default
    i16 autoPromotionCode = 900;       // the computer's (and the search's) piece
    i16 autoPromotionBonus = 820;

    // --- evaluation terms of a move
    EarlyMoveTerm earlyKingWhite{30, 40, false};
    EarlyMoveTerm earlyKingBlack{30, 40, false};
    EarlyMoveTerm earlyQueen{30, 40, false};
    EarlyMoveTerm earlyRook{20, 40, false};
    i16 knightDevelopment = 46;        // root only: a knight leaves its home rank
    i16 knightEdge = 26;               // a knight to file 1 or boardSide
    bool knightEdgeRootOnly = false;
    i16 pawnAdvanceDivisor = 10;       // (toRank * halfMoves) / d, Black (9 - toRank)
    bool pawnAdvanceOnPromotion = false;
    i16 centreFilePawnTerm = 0;        // a pawn move to file 4 or 5
    i16 noiseRange = 15;               // root noise: random(range) - offset
    i16 noiseOffset = 7;
    i16 whiteLeafWeight = 6;           // leaf bias per ply2MoveCount
    i16 blackLeafWeight = 6;

    // --- screening of the human's moves
    bool refuseOwnColourTarget = true;
    i16 kingMaxFileDelta = 2;          // 0: any file distance
    i16 pawnMaxRankDelta = 2;
    i16 pawnSingleStepFromRank = 3;    // from ranks lo..hi a pawn moves one rank only
    i16 pawnSingleStepToRank = 6;

    // --- levels and depth policy
    i16 maxLevel = 5;
    i16 openingHalfMoves = 7;          // searchDepth 1 while halfMoveCount is below
    bool startDepthIsLevel = false;    // game start: searchDepth := level (else 1)
    bool depthKeptWithoutTimeLimit = false;  // no time limit: the depth is not recomputed
    i16 startHalfMoveCount = 0;
    bool chargeWhiteFirstMove = false;
    Move levelLastMove{3, 3, 2, 4};    // lastMove set by the level question (c3-d2)

    // --- presentation
    i16 boardOriginY = 400;            // square corner y = boardOriginY - 50 * rank
    i16 captureSparkles = 760;
    bool animateComputerMoves = true;
    bool showStatusLine = true;
    bool showMessageLine = true;
    i16 clickMs = 30;
    i16 moveBeepMs = 240;
    std::span<const ToneNote> endTune;

    // --- closing scene
    bool closingKingFromFixedSquare = false;  // else from blackKingSquare
    Square closingKingSquare{7, 8};
    i16 closingWaitBase = 196;         // wait after step: base - factor * closingStep
    i16 closingWaitFactor = 1;
    i16 closingSweepSparkles = 328;
    i16 closingSweepWaitMs = 10;

    // --- texts
    std::span<const ConsoleLine> intro;
    const char* levelTitle = "What level do you want?";
    std::span<const char* const> levelLines;  // each followed by two line ends, the last by one
    std::span<const ConsoleLine> farewell;

    // --- whole procedures a program replaces
    ApplyMoveFn applyMove = nullptr;
    SearchFn searchBestMove = nullptr;
    TurnFn playTurn = nullptr;
    TurnFn updateSearchDepth = nullptr;
    ProgramFn runProgram = nullptr;
    // The check of a --fen start position before the run (false with error
    // naming what the program cannot take); null: the program takes none.
    bool (*checkStartFen)(const std::string& fen, std::string& error) = nullptr;
};

// KIVO's values: the base every program's builder starts from.
VariantRules baseRules();

// Every inconsistency of the descriptor, in one message ("" when there is
// none): start king squares without their kings, piece codes that coincide,
// other than 1 to 4 promotion choices, a top level beyond 1 to 9 (the level
// question reads one digit), a board side other than 6 or 8, no intro, level
// lines or end tune, more level lines than levels, a missing text.
std::string checkRules(const VariantRules& r);

}  // namespace kivo
