/*
 * Hands the command line to the host runner together with hooks built from the zorvik rules.
 */
#include "core/flow/flow.h"
#include "platform/hosts/run.h"
#include "programs/common/programs.h"

int main(int argc, char** argv) {
    return kivo::runHosted(argc, argv, kivo::programHooks(kivo::zorvikRules()));
}
