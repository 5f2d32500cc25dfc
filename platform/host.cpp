#include "platform/host.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace kivo {

void printConsoleAtExit(const Console& c) {
    if (!isatty(STDOUT_FILENO)) return;
    std::string text, blankRows;
    for (const auto& row : c.cells) {
        std::string line;
        for (const ConsoleCell& cell : row) line.push_back(cell.ch);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blankRows += '\n';  // kept only when text follows
        } else {
            text += blankRows + line + '\n';
            blankRows.clear();
        }
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace kivo
