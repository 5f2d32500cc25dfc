// The command-line parser on any argument list: the fuzz bytes split at zero
// bytes into the arguments. Checked: a refused command line says why; an
// accepted one has a time of day within the day and uses the headless-only
// options only with --headless; parsing is repeatable. The parser reads no
// file (--keys-file is read later), so any argument list is safe to try.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/hosts/options.h"

namespace {

template <typename Script>
bool hasKeys(const Script& s) {
    if constexpr (requires { s.keys; }) {
        return !s.keys.empty() || !s.shotsAtExit.empty();
    } else {
        return !s.bytes.empty() || !s.shots.empty();
    }
}

template <typename Options>
bool asksVersion(const Options& o) {
    if constexpr (requires { o.version; }) {
        return o.version;
    } else {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"kivo"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    // A program that takes every option (KIVOPOS's --fen too; the check of
    // the FEN itself comes after the parser).
    const kivo::ProgramHooks program{.name = "kivopos",
                                     .checkFen = [](const std::string&, std::string&) { return true; }};
    kivo::HostOptions options;
    std::string error;
    const bool ok = kivo::parseHostOptions(argc, argv.data(), program, options, error);
    if (!ok) {
        if (error.empty()) kivo::fuzz::violation("a refused command line without a message");
        return 0;
    }
    if (options.clockMs < 0 || options.clockMs >= 24LL * 3600 * 1000) kivo::fuzz::violation("a clock outside the day");
    const bool headlessOnly = hasKeys(options.keys) || !options.screenshotFile.empty() ||
                              !options.transcriptFile.empty() || !options.tonesFile.empty() ||
                              !options.stateFile.empty();
    if (headlessOnly && !options.headless && !options.help && !asksVersion(options))
        kivo::fuzz::violation("a headless-only option accepted without --headless");
    kivo::HostOptions again;
    std::string error2;
    if (!kivo::parseHostOptions(argc, argv.data(), program, again, error2) || again.stateFile != options.stateFile ||
        again.clockMs != options.clockMs || again.seed != options.seed)
        kivo::fuzz::violation("the same command line parsed differently");
    return 0;
}
