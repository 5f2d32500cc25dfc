#include "core/engine/rules.h"

namespace kivo {

namespace {

// The tune after every game: eleven notes, each followed by a short silence.
constexpr ToneNote EndTune[] = {
    {443, 600, 10}, {443, 448, 15}, {443, 145, 20}, {443, 600, 10},
    {527, 448, 15}, {497, 145, 20}, {497, 448, 15}, {443, 145, 20},
    {443, 448, 15}, {418, 145, 20}, {443, 600, 0},
};

// The large board's promotion choices; the first is the default.
constexpr PromotionChoice PromotionChoices[] = {
    {'Q', QueenCode, 800}, {'R', RookCode, 400}, {'B', 300, 200}, {'N', 301, 200}};

}  // namespace

VariantRules baseRules() {
    VariantRules r;
    Position& p = r.startPosition;
    const i16 backRank[8] = {500, 301, 300, 900, 20000, 300, 301, 500};
    for (int file = 1; file <= 8; ++file) {
        for (int rank = 1; rank <= 8; ++rank) {
            i16 code = 0;
            if (rank == 2) code = 100;
            if (rank == 7) code = -100;
            if (rank == 1) code = backRank[file - 1];
            if (rank == 8) code = wrap16(-backRank[file - 1]);
            p.at(file, rank) = code;
        }
    }
    p.score = 0;
    r.promotionChoices = PromotionChoices;
    r.endTune = EndTune;
    return r;
}

}  // namespace kivo
