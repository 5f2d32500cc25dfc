// Runs a program headless with a key script and collects what it wrote: the
// transcript, the tone log, the --state lines and the screenshot.
#pragma once
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "tests/support/notation.h"

namespace kivo::scenario {

namespace fs = std::filesystem;

inline std::string binaryDir() {
    if (const char* env = std::getenv("KIVO_BINARY_DIR")) return env;
    return KIVO_BINARY_DIR;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A screenshot as palette indices, [y][x]; empty when it could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> index;
    int at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
};

inline Picture readPicture(const fs::path& file) {
    Picture pic;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return pic;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return pic;
    pic.width = static_cast<int>(img.width);
    pic.height = static_cast<int>(img.height);
    pic.index.resize(static_cast<size_t>(pic.width) * pic.height, 255);
    for (size_t i = 0; i < pic.index.size(); ++i) {
        const uint32_t c = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        for (int k = 0; k < 16; ++k)
            if (paletteRgb[k] == c) pic.index[i] = static_cast<uint8_t>(k);
    }
    return pic;
}

struct ProgramRun {
    int exitCode = -1;
    std::string transcript;
    std::vector<std::pair<long long, int>> tones;  // (ms, hz), 0 = off
    std::vector<std::string> states;
    Picture screenshot;
    std::string stderrText;
    fs::path dir;

    // The raw text of a field of a --state line: a number, true/false, a
    // quoted string or a bracketed object or list.
    static std::string field(const std::string& json, const std::string& name) {
        const std::string key = "\"" + name + "\":";
        const size_t at = json.find(key);
        if (at == std::string::npos) return "<missing " + name + ">";
        size_t i = at + key.size();
        const size_t start = i;
        int depth = 0;
        bool inString = false;
        for (; i < json.size(); ++i) {
            const char c = json[i];
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
                if (!inString && depth == 0) return json.substr(start, i + 1 - start);
                continue;
            }
            if (c == '"') inString = true;
            else if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0) break;
                if (--depth == 0) return json.substr(start, i + 1 - start);
            } else if (c == ',' && depth == 0) break;
        }
        return json.substr(start, i - start);
    }
    std::string last(const std::string& name) const {
        return states.empty() ? "<no state>" : field(states.back(), name);
    }
};

// The code on a square of a --state "squares" list (n lists of n codes).
inline int squareCode(const std::string& squares, int n, int file, int rank) {
    std::vector<int> codes;
    std::istringstream in(squares);
    for (char c; in >> c;) {
        if (c == '-' || (c >= '0' && c <= '9')) {
            in.putback(c);
            int v = 0;
            in >> v;
            codes.push_back(v);
        }
    }
    const size_t i = static_cast<size_t>((file - 1) * n + (rank - 1));
    return i < codes.size() && codes.size() == static_cast<size_t>(n * n) ? codes[i] : 99999;
}

// A key that arrives an hour later: until then a test for a waiting key sees
// nothing (an exhausted script would end the run at the first such test),
// and a blocking read jumps to it.
inline const std::string Hold = "{wait 3600000}~";

// Runs programs/<name>/<name> --headless with the key script and options.
inline ProgramRun runProgram(const std::string& name, const std::string& keys,
                      const std::string& options = "--seed 1") {
    static int counter = 0;
    ProgramRun r;
    r.dir = fs::temp_directory_path() /
            ("kivo_scenario_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(r.dir);
    {
        std::ofstream(r.dir / "keys.txt", std::ios::binary) << keys;
    }
    const fs::path exe = fs::path(binaryDir()) / "programs" / name / name;
    const std::string cmd = "'" + exe.string() + "' --headless --keys-file '" + (r.dir / "keys.txt").string() +
                            "' --transcript '" + (r.dir / "transcript.txt").string() + "' --tones '" +
                            (r.dir / "tones.txt").string() + "' --state '" + (r.dir / "state.txt").string() +
                            "' --screenshot '" + (r.dir / "shot.png").string() + "' " + options + " 2>'" +
                            (r.dir / "stderr.txt").string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.transcript = readFile(r.dir / "transcript.txt");
    r.stderrText = readFile(r.dir / "stderr.txt");
    std::istringstream tones(readFile(r.dir / "tones.txt"));
    long long ms = 0;
    int hz = 0;
    while (tones >> ms >> hz) r.tones.push_back({ms, hz});
    std::istringstream states(readFile(r.dir / "state.txt"));
    for (std::string line; std::getline(states, line);)
        if (!line.empty()) r.states.push_back(line);
    r.screenshot = readPicture(r.dir / "shot.png");
    std::error_code ignored;
    fs::remove_all(r.dir, ignored);  // everything is in the result now
    return r;
}

// Cursor keys from one square to another (no wrapping), then Enter.
inline std::string cursorTo(int& file, int& rank, int toFile, int toRank) {
    std::string k;
    for (; rank < toRank; ++rank) k += "{up}";
    for (; rank > toRank; --rank) k += "{down}";
    for (; file < toFile; ++file) k += "{right}";
    for (; file > toFile; --file) k += "{left}";
    return k + "{enter}";
}

// Types moves with the cursor; each starts where the last move ended, as the
// move entry does. Moves as "e2e4".
struct CursorScript {
    int file = 4, rank = 2;  // d2, where the level question leaves the cursor
    std::string keys;

    // A move the screening accepts: the cursor then starts on its to-square.
    CursorScript& move(const char* m) {
        const Move mv = testing::mv(m);
        keys += cursorTo(file, rank, mv.fromFile, mv.fromRank);
        keys += cursorTo(file, rank, mv.toFile, mv.toRank);
        return *this;
    }
    // A move the screening refuses: the cursor goes back where it started.
    CursorScript& refused(const char* m) {
        const int f = file, r = rank;
        move(m);
        file = f;
        rank = r;
        return *this;
    }
    // The computer moved: the next entry starts on its to-square.
    CursorScript& startAt(int f, int r) {
        file = f;
        rank = r;
        return *this;
    }
    CursorScript& add(const std::string& k) {
        keys += k;
        return *this;
    }
};

// Non-zero pixels of a region of a picture with the given colour.
inline int countColour(const Picture& p, int x0, int y0, int x1, int y1, int colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += p.at(x, y) == colour;
    return n;
}

}  // namespace kivo::scenario
