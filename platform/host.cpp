/*
 * Puts the end of a run into words and output: an exit status becomes a phrase, a phrase closes
 * the text of an unfinished game, and the console's rows go to a terminal.
 */
#include "platform/host.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace kivo {

std::string runEndText(int status) {
    if (status == exitStatus(ExitCode::ScriptOut)) return "the key script ran out";
    if (status == exitStatus(ExitCode::VirtualLimit)) return "the virtual clock passed --max-virtual-ms";
    if (status == signalStatus(SIGINT)) return "SIGINT";
    if (status == signalStatus(SIGTERM)) return "SIGTERM";
    // Statuses above 128 carry a signal number, so 137 gives "signal 9"; 128 itself falls through
    // to the exit code text.
    if (status > signalStatus(0)) return "signal " + std::to_string(status - signalStatus(0));
    return "the run ended with exit code " + std::to_string(status);
}

std::string cutOffGame(std::string_view soFar, std::string_view how) {
    if (soFar.empty()) return "";
    std::string text(soFar);
    // A comment right after another joins it ("{a; b}"): some readers take
    // no two comments in a row.
    const size_t last = text.find_last_not_of(" \n");
    if (last != std::string::npos && text[last] == '}') {
        // Erasing from the brace on also drops the blanks after it, so "e4 {a} " goes on as "e4
        // {a;".
        text.erase(last);
        return text + ";\ngame cut off: " + std::string(how) + "} *\n\n";
    }
    return text + "{game cut off: " + std::string(how) + "} *\n\n";
}

void printConsoleAtExit(const Console& c) {
    if (!isatty(STDOUT_FILENO)) return;
    std::string text, blankRows;
    for (const auto& row : c.cells) {
        std::string line;
        for (const ConsoleCell& cell : row) line.push_back(cell.ch);
        // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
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
