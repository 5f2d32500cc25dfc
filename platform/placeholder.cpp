// Placeholder implementations, replaced by the real platform layer.
#include "platform/platform.h"
#include "platform/random.h"

namespace kivo {
// Gives callers of the platform something to run against without visible output: drawing and
// console writes do nothing, colour and position setters only store their value, and the random
// calls return constants. Key, time and delay calls still go straight through p.ops, so those
// pointers must be filled first.
const uint8_t font8x8[95][8] = {};
const uint32_t paletteRgb[16] = {};
void clearScreen(Screen&) {}
void setColour(Screen& s, int c) { s.colour = static_cast<uint8_t>(c); }
void setFillColour(Screen& s, int c) { s.fillColour = static_cast<uint8_t>(c); }
void moveTo(Screen& s, int x, int y) { s.curX = x; s.curY = y; }
void drawLine(Screen&, int, int, int, int) {}
void lineRel(Screen&, int, int) {}
void floodFill(Screen&, int, int, int) {}
void drawCircle(Screen&, int, int, int) {}
int getPixel(const Screen&, int, int) { return 0; }
void putPixel(Screen&, int, int, int) {}
void setTextMagnification(Screen& s, int m) { s.textMagnification = m; }
void outTextXY(Screen&, int, int, std::string_view) {}
// Ignores the character: the result points at one shared all-zero glyph that lives as long as the
// program, so it is never null.
const uint8_t* glyphOf(char) { return font8x8[0]; }
void conWrite(Console&, std::string_view) {}
void conWriteLn(Console&, std::string_view) {}
void conPutChar(Console&, char) {}
void conSetColour(Console& c, int colour) { c.colour = static_cast<uint8_t>(colour); }
void conClear(Console&) {}
int conReadKey(Platform& p) { return readKey(p); }
// Reads no key and returns an empty line at once, so a caller that repeats until it gets text
// would not stop.
std::string conReadLine(Platform&) { return {}; }
void seedRng(Rng& r, uint32_t seed) { r.state = seed; }
int randomInt(Rng&, int) { return 0; }
double randomReal(Rng&) { return 0.0; }
bool keyWaiting(Platform& p) { return p.ops.keyWaiting(p); }
int readKey(Platform& p) { return p.ops.readKey(p); }
TimeOfDay timeOfDay(Platform& p) { return p.ops.timeOfDay(p); }
void delayMs(Platform& p, int ms) { p.ops.delayMs(p, ms); }
void toneOn(Platform& p, int hz) { p.ops.toneOn(p, hz); }
void toneOff(Platform& p) { p.ops.toneOff(p); }
bool enterGraphics(Platform& p) { return p.ops.enterGraphics(p); }
void leaveGraphics(Platform& p) { p.ops.leaveGraphics(p); }
void reportState(Platform& p, std::string_view j) { p.ops.reportState(p, j); }
uint32_t startSeed(Platform& p) { return p.seed; }
}  // namespace kivo
