// The four programs' rules descriptors, each defined in its program's folder.
// The shared code never names them: a program's main passes its own to the
// flow, and tools and tests pick the ones they need.
#pragma once
#include <string>

#include "core/engine/rules.h"

namespace kivo {

const VariantRules& kivoRules();
const VariantRules& kivoposRules();
const VariantRules& talmiroRules();
const VariantRules& zorvikRules();

// KIVOPOS's check of a --fen line, for its main to hand to the host: false
// with error naming what the setup cannot take.
bool kivoposCheckFen(const std::string& text, std::string& error);

}  // namespace kivo
