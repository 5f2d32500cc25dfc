// TALMIRO: chess on the 6x6 board without bishops, levels 1 to 9.
#include "programs/common/programs.h"
#include "programs/common/small_board.h"

namespace kivo {

const VariantRules& talmiroRules() {
    static const VariantRules rules = [] {
        const i16 backRank[6] = {500, 301, 900, 20000, 301, 500};
        VariantRules r = smallBoardRules(backRank, "talmiro", 25, "TALMIRO version 1.0");
        r.pgnVariant = "losalamos";  // the 6x6 game without bishops
        r.promotionPrompt = "Q,R or N ?";
        static constexpr PromotionChoice choices[] = {{'Q', 900, 800}, {'R', 500, 400}, {'N', 301, 200}};
        r.promotionChoices = choices;
        r.earlyKingWhite.limit = 0;  // no early king term
        r.earlyKingBlack.limit = 0;
        r.knightDevelopment = 6;
        r.knightEdge = 20;
        r.knightEdgeRootOnly = true;
        return r;
    }();
    return rules;
}

}  // namespace kivo
