// The four programs' rules descriptors, each defined in its program's folder.
// The shared code never names them: a program's main passes its own to the
// flow, and tools and tests pick the ones they need.
#pragma once
#include "core/engine/rules.h"

namespace kivo {

const VariantRules& kivoRules();
const VariantRules& kivoposRules();
const VariantRules& talmiroRules();
const VariantRules& zorvikRules();

}  // namespace kivo
