// A tiny program for the window smoke test and for looking at the font:
// console text, a key, then graphics with shapes and text at both
// magnifications, a key, exit 0.
#include "platform/hosts/run.h"

namespace {

int probe(kivo::Platform& p) {
    using namespace kivo;
    conSetColour(p.console, 14);
    conWriteLn(p.console, "sdl_probe: the text console");
    conSetColour(p.console, 7);
    std::string all;
    // Stopping before 127 leaves the 95 printable ASCII characters, space to tilde.
    for (int c = 32; c < 127; ++c) all.push_back(static_cast<char>(c));
    conWriteLn(p.console, all);
    conWriteLn(p.console, "The quick brown fox jumps over the lazy dog. 0123456789");
    conWriteLn(p.console, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! (Y/N)?");
    for (int c = 1; c < 16; ++c) {
        conSetColour(p.console, c);
        conWrite(p.console, "colour ");
    }
    conWriteLn(p.console);
    conSetColour(p.console, 7);
    // The delay after each tone is what lets it last; the call with 0 turns the sound off before
    // the prompt.
    tone(p, 440);
    delayMs(p, 400);
    tone(p, 660);
    delayMs(p, 200);
    tone(p, 0);
    conWrite(p.console, "PRESS ENTER ");
    // Keys other than Enter (13) are read and dropped.
    while (readKey(p) != 13) {
    }
    if (!enterGraphics(p)) return exitStatus(ExitCode::NoGraphics);
    Screen& s = p.screen;
    for (int c = 0; c < 16; ++c) {
        setColour(s, c);
        // Bar c covers x from c * 40 to c * 40 + 39, so the 16 bars tile 0 to 639; bar 15 is 600
        // to 639.
        for (int y = 0; y < 20; ++y) drawLine(s, c * 40, 440 + y, c * 40 + 39, 440 + y);
    }
    setColour(s, 15);
    moveTo(s, 500, 100);
    // The four steps go from (500,100) to (540,140), (500,180), (460,140) and back, closing the
    // outline that the fill needs.
    lineRel(s, 40, 40);
    lineRel(s, -40, 40);
    lineRel(s, -40, -40);
    lineRel(s, 40, -40);
    setFillColour(s, 4);
    // Starts at the diamond's centre and stops at colour 15, the one its outline was drawn in.
    floodFill(s, 500, 140, 15);
    setColour(s, 14);
    drawCircle(s, 420, 300, 30);
    setColour(s, 10);
    setTextMagnification(s, 2);
    outTextXY(s, 10, 10, "KIVO version 2.0");
    outTextXY(s, 10, 30, "PLAY ANOTHER (Y/N)?");
    outTextXY(s, 10, 50, "Move 12: e2-e4 +-=<>/\\");
    setColour(s, 15);
    std::string line;
    for (int c = 32; c < 127; ++c) {
        line.push_back(static_cast<char>(c));
        if (line.size() == 32 || c == 126) {
            // Flushed at 32 characters: c = 63 gives y 80, 95 gives 96, and 126 ends a last row of
            // 31 at 112.
            outTextXY(s, 10, 80 + 16 * ((c - 32) / 32), line);
            line.clear();
        }
    }
    setTextMagnification(s, 1);
    setColour(s, 11);
    outTextXY(s, 10, 160, "Magnification 1: the quick brown fox jumps over the lazy dog + 0123456789");
    readKey(p);
    return exitStatus(ExitCode::Ok);
}

}  // namespace

int main(int argc, char** argv) { return kivo::runHosted(argc, argv, {.name = "sdl_probe", .game = probe}); }
