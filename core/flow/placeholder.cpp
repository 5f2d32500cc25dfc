/*
 * Returns 0 at once; the untyped second parameter makes this an overload separate from the
 * header's runGame.
 */
#include "core/flow/flow.h"
namespace kivo {
int runGame(Platform&, const void*) { return 0; }
}  // namespace kivo
