// ZORVIK: chess on the 6x6 board without queens, levels 1 to 9, with the
// king-rook exchange in place of castling.
#include "programs/common/programs.h"
#include "programs/common/small_board.h"

namespace kivo {

const VariantRules& zorvikRules() {
    // The lambda runs once, on the first call; later calls return the same table.
    static const VariantRules rules = [] {
        // Files a to f in order, so the king starts on d1.
        const i16 backRank[6] = {500, 300, 301, 20000, 300, 500};
        VariantRules r = smallBoardRules(backRank, "zorvik", 29, "ZORVIK version 1.0");
        r.pgnVariant = "zorvik";
        r.pgnVariantNote =
            "zorvik: chess on a 6x6 board without queens, back rank R B N K B R, pawns on the "
            "second rank; pawns step one square and promote to a rook, bishop or knight; no "
            "castling and no en passant. The king-rook exchange of the program (the king moves "
            "onto its own rook and the two change places) is not part of these rules.";
        r.promotionPrompt = "R,B or N ?";
        static constexpr PromotionChoice choices[] = {{'R', 500, 400}, {'B', 300, 200}, {'N', 301, 200}};
        r.promotionChoices = choices;
        // Matches the rook in the choices, but with a bonus of 420 instead of 400.
        r.autoPromotionCode = 500;
        r.autoPromotionBonus = 420;
        r.castling = Castling::KingRookExchange;
        r.earlyKingWhite = {20, 40, false};
        r.earlyKingBlack = {20, 40, true};  // Black's only on real moves
        r.earlyQueen.limit = 0;             // no queens
        r.knightDevelopment = 46;
        r.knightEdge = 0;
        r.pawnAdvanceDivisor = 6;
        r.pawnAdvanceOnPromotion = true;
        r.noiseRange = 25;
        r.noiseOffset = 12;
        // The exchange is entered as the king moving onto its own rook, so screening has to let an
        // own-colour target through.
        r.refuseOwnColourTarget = false;
        // Zero lifts the limit on files: d1 to a1 is three files and must pass.
        r.kingMaxFileDelta = 0;
        // Refuses the double step, so b2-b4 fails while b2-b3 passes.
        r.pawnMaxRankDelta = 1;
        return r;
    }();
    return rules;
}

}  // namespace kivo
