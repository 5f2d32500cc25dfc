/*
 * Checks a text console of 80 columns and 25 rows through its cells, cursor and transcript. Writes
 * fill the cells in the current colour and move the cursor, wrapping and scrolling as needed. The
 * transcript logs the characters apart from the screen, so it keeps what has been erased or
 * cleared. Line input takes queued keys from a fake host and echoes them to the same console.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

std::string rowText(const Console& c, int row) {
    std::string s;
    // Trailing blanks are cut, so an untouched row compares equal to "", and spaces written at the
    // end of a row go unseen.
    for (const ConsoleCell& cell : c.cells[row]) s.push_back(cell.ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(Console, WritesWrapAtColumnEightyAndCarryTheColour) {
    auto c = std::make_unique<Console>();
    conSetColour(*c, 14);
    conWrite(*c, std::string(80, 'a'));
    EXPECT_EQ(c->row, 0);  // a full row: the wrap waits for the next character
    conSetColour(*c, 3);
    conWrite(*c, "bc");
    EXPECT_EQ(rowText(*c, 0), std::string(80, 'a'));
    EXPECT_EQ(rowText(*c, 1), "bc");
    EXPECT_EQ(c->cells[0][79].colour, 14);
    EXPECT_EQ(c->cells[1][0].colour, 3);
    conWriteLn(*c, "d");
    conWriteLn(*c);
    conPutChar(*c, 'e');
    EXPECT_EQ(rowText(*c, 1), "bcd");
    EXPECT_EQ(rowText(*c, 2), "");
    EXPECT_EQ(rowText(*c, 3), "e");
    EXPECT_EQ(c->row, 3);
    EXPECT_EQ(c->col, 1);
}

TEST(Console, ScrollsUpPastTheLastRowAndClearsHome) {
    auto c = std::make_unique<Console>();
    for (int i = 0; i < 25; ++i) conWriteLn(*c, "line " + std::to_string(i));
    EXPECT_EQ(c->row, 24);
    EXPECT_EQ(rowText(*c, 0), "line 1");
    EXPECT_EQ(rowText(*c, 23), "line 24");
    EXPECT_EQ(rowText(*c, 24), "");
    conWrite(*c, std::string(85, 'x'));  // wraps on the last row: scrolls again
    EXPECT_EQ(rowText(*c, 0), "line 2");
    EXPECT_EQ(rowText(*c, 24), "xxxxx");
    conClear(*c);
    EXPECT_EQ(c->row, 0);
    EXPECT_EQ(c->col, 0);
    for (int r = 0; r < ConsoleRows; ++r) EXPECT_EQ(rowText(*c, r), "");
}

TEST(Console, TranscriptHoldsEveryCharacterAndAFormFeedPerClear) {
    auto c = std::make_unique<Console>();
    conWrite(*c, "not kept");
    c->recordTranscript = true;
    conWriteLn(*c, "Hello");
    conClear(*c);
    // One character more than a row: the wrap on screen must add no newline to the transcript.
    conWrite(*c, std::string(81, 'z'));
    conPutChar(*c, '!');
    EXPECT_EQ(c->transcript, "Hello\n\f" + std::string(81, 'z') + "!");
}

TEST(Console, ReadLineEchoesAndHonoursBackspace) {
    testing::FakeHost host;
    auto p = testing::makeFakePlatform(host);
    p->console.recordTranscript = true;
    conWrite(p->console, "How many >");
    // 1 2 BS BS BS(on an empty line: nothing) 4 x BS 5, an arrow (dropped), Enter
    testing::pushKeys(host.keys, "12\b\b\b4x\b5");
    testing::pushArrow(host.keys, 'K');
    testing::pushKeys(host.keys, "\r");
    EXPECT_EQ(conReadLine(*p), "45");
    EXPECT_EQ(rowText(p->console, 0), "How many >45");
    EXPECT_EQ(p->console.row, 1);
    // Only the two backspaces that erased something are logged; the third and the arrow leave no
    // trace, and Enter becomes a newline.
    EXPECT_EQ(p->console.transcript, "How many >12\b\b4x\b5\n");
    testing::pushKeys(host.keys, "q");
    EXPECT_EQ(conReadKey(*p), 'q');
    EXPECT_EQ(p->console.transcript.back(), '\n');  // a key read does not echo
}

TEST(Console, BackspaceGoesBackOverAWrappedRow) {
    testing::FakeHost host;
    auto p = testing::makeFakePlatform(host);
    conWrite(p->console, std::string(79, '.'));
    // The a fills the last column and the b wraps to row 1, so the second backspace has to return
    // to row 0 without touching the dots.
    testing::pushKeys(host.keys, "ab\b\b\r");
    EXPECT_EQ(conReadLine(*p), "");
    EXPECT_EQ(rowText(p->console, 0), std::string(79, '.'));
    EXPECT_EQ(rowText(p->console, 1), "");
}

}  // namespace
}  // namespace kivo
