// search-diff: compares the fast search with the reference on random
// positions of each program and reports every difference with its position.
//
//   search-diff [--program kivo|talmiro|zorvik|all] [--count N] [--seed N]
//               [--min-depth D] [--max-depth D] [--deep-every K] [--deep-max D]
//               [--jobs J] [--threads T]
//
// --count is per program. One position in --deep-every (default 40) is
// searched at searchDepth 5 or 6 (up to --deep-max) instead of the range.
// --threads gives the fast search T threads of its own (its parallel root
// works from searchDepth 4 on); --jobs compares J positions at once.
// The last line reads "N positions, M mismatches"; the exit code is 1 when
// there is a mismatch.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "programs/common/programs.h"
#include "tools/check/search_diff_cases.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: search-diff [--program kivo|talmiro|zorvik|all] [--count N] [--seed N]\n"
                 "                   [--min-depth D] [--max-depth D] [--deep-every K] [--deep-max D] [--jobs J]\n"
                 "                   [--threads T]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kivo;
    DiffOptions o;
    o.count = 1000;
    o.jobs = static_cast<int>(std::thread::hardware_concurrency());
    if (o.jobs < 1) o.jobs = 1;
    std::string_view program = "all";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (i + 1 >= argc) return usage();
        const char* v = argv[++i];
        const int n = std::atoi(v);
        if (a == "--program") program = v;
        else if (a == "--count") o.count = n;
        else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--min-depth") o.minDepth = n;
        else if (a == "--max-depth") o.maxDepth = n;
        else if (a == "--deep-every") o.deepEvery = n;
        else if (a == "--deep-max") o.deepMax = n;
        else if (a == "--jobs") o.jobs = n < 1 ? 1 : n;
        else if (a == "--threads") o.searchThreads = n < 1 ? 1 : n;
        else return usage();
    }
    if (o.minDepth < 1 || o.maxDepth < o.minDepth || o.count < 0) return usage();
    std::vector<const VariantRules*> programs;
    if (program == "all" || program == "kivo") programs.push_back(&kivoRules());
    if (program == "all" || program == "talmiro") programs.push_back(&talmiroRules());
    if (program == "all" || program == "zorvik") programs.push_back(&zorvikRules());
    if (programs.empty()) return usage();

    int positions = 0, mismatches = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const VariantRules* rules : programs) {
        o.rules = rules;
        const auto p0 = std::chrono::steady_clock::now();
        const DiffResult r = runSearchDiff(o);
        for (const std::string& report : r.reports) std::printf("%s\n", report.c_str());
        std::printf("%s: %d positions, %d mismatches, %.1f s\n", rules->programName, r.positions, r.mismatches,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count());
        std::fflush(stdout);
        positions += r.positions;
        mismatches += r.mismatches;
    }
    std::printf("time %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    std::printf("%d positions, %d mismatches\n", positions, mismatches);
    return mismatches == 0 ? 0 : 1;
}
