#include "platform/hosts/options.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace kivo {
namespace {

template <typename T>
bool wholeNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// HH:MM:SS, 00:00:00 to 23:59:59.
bool parseClock(std::string_view text, long long& ms) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    int h = 0, m = 0, s = 0;
    if (!wholeNumber(text.substr(0, 2), h) || !wholeNumber(text.substr(3, 2), m) ||
        !wholeNumber(text.substr(6, 2), s))
        return false;
    if (h > 23 || m > 59 || s > 59) return false;
    ms = ((h * 60LL + m) * 60 + s) * 1000;
    return true;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // The line end an editor puts at the end of the file is not a key.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

}  // namespace

std::string usageText(const char* programName) {
    std::string u = "usage: ";
    u += programName;
    u +=
        " [--headless] [--keys TEXT | --keys-file FILE] [--seed N] [--clock HH:MM:SS]\n"
        "       [--screenshot FILE] [--transcript FILE] [--tones FILE] [--state FILE]\n"
        "       [--threads N] [--hash-mb N]\n"
        "  --headless          no window and no sound; keys from the script, a virtual clock\n"
        "  --keys TEXT         the key script: characters, {up} {down} {left} {right} {enter}\n"
        "                      {esc} {bs}, {wait MS} (the next key typed ahead), {shot FILE}, {{\n"
        "  --keys-file FILE    the key script from a file (a final line end is dropped)\n"
        "  --seed N            seed of the random generator (default: from the time of day)\n"
        "  --clock HH:MM:SS    the virtual time of day at start (default 12:00:00)\n"
        "  --screenshot FILE   at exit, a PNG of what the screen shows\n"
        "  --transcript FILE   every character written to the text console\n"
        "  --tones FILE        a line per tone change: virtual ms, a tab, hertz (0 = off)\n"
        "  --state FILE        a JSON line at the end of every game and at exit\n"
        "  --threads N         threads of the computer's search, 1 to 64 (default: the cores, at most 8)\n"
        "  --hash-mb N         megabytes of the search's table, 0 to 4096 (default 64)\n"
        "Every option but --seed, --threads and --hash-mb needs --headless.\n";
    return u;
}

bool parseHostOptions(int argc, char** argv, HostOptions& out, std::string& errorText) {
    out = HostOptions{};
    std::string keysText;
    bool keysGiven = false, keysFileGiven = false;
    std::string keysFile;
    bool headlessOnly = false;
    std::string headlessOnlyName;
    for (int i = 1; i < argc; ++i) {
        const std::string_view opt = argv[i];
        if (opt == "--headless") {
            out.headless = true;
            continue;
        }
        if (opt == "--help" || opt == "-h") {
            out.help = true;
            continue;
        }
        const bool takesValue = opt == "--keys" || opt == "--keys-file" || opt == "--seed" || opt == "--clock" ||
                                opt == "--screenshot" || opt == "--transcript" || opt == "--tones" ||
                                opt == "--state" || opt == "--threads" || opt == "--hash-mb";
        if (!takesValue) {
            errorText = "unknown option " + std::string(opt);
            return false;
        }
        if (i + 1 >= argc) {
            errorText = std::string(opt) + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (opt != "--seed" && opt != "--threads" && opt != "--hash-mb" && !headlessOnly) {
            headlessOnly = true;
            headlessOnlyName = std::string(opt);
        }
        if (opt == "--keys") {
            keysText = value;
            keysGiven = true;
        } else if (opt == "--keys-file") {
            keysFile = value;
            keysFileGiven = true;
        } else if (opt == "--seed") {
            if (!wholeNumber(std::string_view(value), out.seed)) {
                errorText = "--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"";
                return false;
            }
            out.hasSeed = true;
        } else if (opt == "--threads") {
            if (!wholeNumber(std::string_view(value), out.threads) || out.threads < 1 || out.threads > 64) {
                errorText = "--threads needs a whole number from 1 to 64, not \"" + value + "\"";
                return false;
            }
        } else if (opt == "--hash-mb") {
            if (!wholeNumber(std::string_view(value), out.hashMb) || out.hashMb < 0 || out.hashMb > 4096) {
                errorText = "--hash-mb needs a whole number from 0 to 4096, not \"" + value + "\"";
                return false;
            }
        } else if (opt == "--clock") {
            if (!parseClock(value, out.clockMs)) {
                errorText = "--clock needs a time HH:MM:SS from 00:00:00 to 23:59:59, not \"" + value + "\"";
                return false;
            }
        } else if (value.empty()) {
            errorText = std::string(opt) + " needs a file name";
            return false;
        } else if (opt == "--screenshot") {
            out.screenshotFile = value;
        } else if (opt == "--transcript") {
            out.transcriptFile = value;
        } else if (opt == "--tones") {
            out.tonesFile = value;
        } else {
            out.stateFile = value;
        }
    }
    if (out.help) return true;
    if (headlessOnly && !out.headless) {
        errorText = headlessOnlyName + " needs --headless";
        return false;
    }
    if (keysGiven && keysFileGiven) {
        errorText = "give either --keys or --keys-file, not both";
        return false;
    }
    if (keysFileGiven && !readFile(keysFile, keysText)) {
        errorText = "cannot read the key script " + keysFile;
        return false;
    }
    std::string scriptError;
    if (!parseKeyScript(keysText, out.keys, scriptError)) {
        errorText = scriptError;
        return false;
    }
    return true;
}

}  // namespace kivo
