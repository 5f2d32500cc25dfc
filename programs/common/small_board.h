// The shared base of the two 6x6 programs.
#pragma once
#include "core/engine/rules.h"

namespace kivo {

// The 6x6 rules both small-board programs share, with the given back rank
// (files 1 to 6, White's codes) and intro banner.
VariantRules smallBoardRules(const i16 (&backRank)[6], const char* programName,
                             int bannerIndent, const char* banner);

}  // namespace kivo
