// The text screen as the host terminal is given it: which Unicode character
// each Shift-JIS cell shows, which cells pair up, and the cursor and bells.
#include "platform/screen_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Video;

constexpr Video N = Video::normal;
constexpr Video R = Video::reverse;

host::Cell one(char32_t u, Video v = N) { return {u, v, false}; }
host::Cell pair(char32_t u, Video v = N) { return {u, v, true}; }

struct FrameCase {
    const char* name;
    const char* bytes;  // written at column 1 of a cleared screen
    std::vector<host::Cell> cells;  // the frame's first cells of row 1
};

TEST(ScreenFrame, EachKindOfCellBecomesItsCharacter)
{
    const FrameCase cases[] = {
        {"kanji", "\x88\x9F" "A", {pair(U'亜'), one(U' '), one(U'A')}},
        {"half-width katakana", "\xB1", {one(U'ｱ')}},
        {"backslash as iconv has it", "\x5C", {one(U'\\')}},
        {"control byte", "\x1B", {one(U' ')}},
        {"CP932 box", "\x84\xA1", {pair(U'┌'), one(U' ')}},
        {"PC-98 boxes", "\x86\xB9\x86\xDD", {pair(U'└'), one(U' '), pair(U'┴'), one(U' ')}},
        {"pair without a character", "\x88\x40", {one(U' '), one(U' ')}},
        {"user-defined character", "\xF0\x40", {one(U' '), one(U' ')}},
        {"lone lead byte", "\x88 ", {one(U' '), one(U' ')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::TextScreen screen;
        screen.put(c.bytes);
        host::Frame frame;
        pc::draw_frame(screen, frame);
        const std::vector<host::Cell> got(frame.cells[0].begin(), frame.cells[0].begin() + c.cells.size());
        EXPECT_EQ(got, c.cells);
    }
}

TEST(ScreenFrame, APairTakesItsLeadsAttributeAndABrokenPairShowsBlank)
{
    pc::TextScreen screen;
    screen.set_attr(pc::Attr::reverse);
    screen.put("\x88");
    screen.set_attr(pc::Attr::normal);
    screen.put("\x9F" "\x88\x9F");
    screen.locate(4, 1);
    screen.put("x");
    // A lead byte in the last column has no trail beside it.
    screen.locate(80, 1);
    screen.put("\x88");
    screen.put("\x9F");
    host::Frame frame;
    pc::draw_frame(screen, frame);
    EXPECT_EQ(frame.at(1, 1), pair(U'亜', R));
    EXPECT_EQ(frame.at(2, 1), one(U' ', R));
    EXPECT_EQ(frame.at(3, 1), one(U' '));
    EXPECT_EQ(frame.at(4, 1), one(U'x'));
    EXPECT_EQ(frame.at(80, 1), one(U' '));
    EXPECT_EQ(frame.at(1, 2), one(U' '));
}

TEST(ScreenFrame, CarriesTheCursorAndTakesTheBells)
{
    pc::TextScreen screen;
    screen.locate(7, 12);
    screen.show_cursor(false);
    screen.ring_bell();
    screen.ring_bell();
    host::Frame frame;
    pc::draw_frame(screen, frame);
    EXPECT_EQ(frame.cursor_x, 7);
    EXPECT_EQ(frame.cursor_y, 12);
    EXPECT_FALSE(frame.cursor_shown);
    EXPECT_EQ(frame.bells, 2);
    pc::draw_frame(screen, frame);
    EXPECT_EQ(frame.bells, 0);
}

}  // namespace
