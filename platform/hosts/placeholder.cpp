// Placeholder, replaced by the real hosts.
#include "platform/hosts/run.h"

namespace kivo {
int runHosted(int, char**, const char*, GameMain, const void*) { return 1; }
}  // namespace kivo
