// The text screen and the console driver: wrapping, scrolling, the pairing
// of double-byte characters and the sequences the driver acts on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/condrv.h"
#include "platform/textscreen.h"

namespace {

using pc::Half;
using pc::TextScreen;

TEST(TextScreen, EightyColumnsWrapToTheNextRow)
{
    TextScreen s;
    s.put(std::string(80, 'a'));
    EXPECT_EQ(s.cursor_x(), 1);
    EXPECT_EQ(s.cursor_y(), 2);
    s.put("b");
    EXPECT_EQ(s.row_text(2), "b" + std::string(79, ' '));
}

TEST(TextScreen, WritingPastTheLastRowScrollsUp)
{
    TextScreen s;
    s.put("top");
    s.locate(1, 25);
    s.put(std::string(80, 'z'));
    EXPECT_EQ(s.cursor_y(), 25);
    EXPECT_EQ(s.row_text(24), std::string(80, 'z'));
    EXPECT_EQ(s.row_text(25), std::string(80, ' '));
    EXPECT_EQ(s.row_text(1), std::string(80, ' '));
}

TEST(TextScreen, ADoubleByteCharacterFillsTwoCells)
{
    TextScreen s;
    s.locate(5, 1);
    s.put("\x82\xa0");  // あ
    EXPECT_EQ(s.at(5, 1).half, Half::lead);
    EXPECT_EQ(s.at(6, 1).half, Half::trail);
    EXPECT_EQ(s.cursor_x(), 7);
}

// A character typed byte by byte, with the cursor placed again between the
// bytes, still becomes one character.
TEST(TextScreen, BytesWrittenOneByOnePairUp)
{
    TextScreen s;
    s.locate(3, 2);
    s.put("\x88");
    s.locate(4, 2);
    s.put("\x9f");
    EXPECT_EQ(s.at(3, 2).half, Half::lead);
    EXPECT_EQ(s.at(4, 2).half, Half::trail);
}

TEST(TextScreen, OverwritingHalfACharacterLeavesTheOtherHalfLone)
{
    struct Case {
        int x;
        int lone_x;
    } cases[] = {{5, 6}, {6, 5}};
    for (const Case& c : cases) {
        TextScreen s;
        s.locate(5, 1);
        s.put("\x82\xa0");
        s.locate(c.x, 1);
        s.put("x");
        EXPECT_EQ(s.at(c.x, 1).half, Half::single) << c.x;
        EXPECT_EQ(s.at(c.lone_x, 1).half, Half::lone) << c.x;
    }
}

// A character written one cell to the right of an old one: its trail byte
// lands on the old lead byte, whose own trail is then the broken half.
TEST(TextScreen, ACharacterOverTheSecondHalfOfAnotherStaysWhole)
{
    TextScreen s;
    s.locate(5, 1);
    s.put("\x82\xa0\x82\xa2");  // あい
    s.locate(6, 1);
    s.put("\x82\xa9 ");  // か over the second half of あ and the first of い
    EXPECT_EQ(s.at(5, 1).half, Half::lone);
    EXPECT_EQ(s.at(6, 1).half, Half::lead);
    EXPECT_EQ(s.at(7, 1).half, Half::trail);
    EXPECT_EQ(s.at(8, 1).half, Half::single);
}

// A character written one cell to the left of another covers that one's
// first half: the second half left behind is lone, whichever way the bytes
// arrive.
TEST(TextScreen, ACharacterOverTheFirstHalfOfAnotherLeavesItsSecondHalfLone)
{
    for (const bool byte_by_byte : {false, true}) {
        TextScreen s;
        s.locate(5, 1);
        s.put("\x82\xa0");  // あ on 5 and 6
        s.locate(4, 1);
        if (byte_by_byte) {
            s.put("\x8a");
            s.locate(5, 1);
            s.put("\xbf");
        } else {
            s.put("\x8a\xbf");  // 漢 on 4 and 5
        }
        EXPECT_EQ(s.at(4, 1).half, Half::lead) << byte_by_byte;
        EXPECT_EQ(s.at(5, 1).half, Half::trail) << byte_by_byte;
        EXPECT_EQ(s.at(6, 1).half, Half::lone) << byte_by_byte;
    }
}

// A byte that may be a trail byte does not join a lead byte that was left
// alone earlier: only the byte written right after a lead byte does.
TEST(TextScreen, AStrayByteDoesNotJoinAnOldLoneHalf)
{
    TextScreen s;
    s.locate(5, 1);
    s.put("\x82\xa0");
    s.locate(6, 1);
    s.put("x");  // 0x78 could be a trail byte
    EXPECT_EQ(s.at(5, 1).half, Half::lone);
    EXPECT_EQ(s.at(6, 1).half, Half::single);
}

TEST(TextScreen, AttributesAreTakenPerCell)
{
    TextScreen s;
    s.set_attr(pc::Attr::reverse);
    s.put("ab");
    s.set_attr(pc::Attr::normal);
    s.put("c");
    EXPECT_EQ(s.row_attrs(1).substr(0, 4), "RRNN");
}

// A write of many bytes at once takes a faster road for the bytes that pair
// with nothing; every cell, half and the cursor must come out as from the
// same bytes written one by one, over pairs broken at both ends of a run,
// wraps and scrolls.
TEST(TextScreen, AWholeWriteLeavesWhatWritesByteByByteLeave)
{
    TextScreen whole, by_byte;
    std::mt19937_64 next(7);
    // Plain bytes, lead bytes, bytes that are trail bytes too, and others.
    const unsigned char pool[] = {'a', 'Z', ' ', 0x40, 0x7E, 0x81, 0x82, 0x9F, 0xE0, 0xFC, 0xA0, 0x80, 0x09};
    for (int write = 0; write < 2000; ++write) {
        if (next() % 4 == 0) {
            const int x = static_cast<int>(next() % 80) + 1, y = static_cast<int>(next() % 25) + 1;
            whole.locate(x, y);
            by_byte.locate(x, y);
        }
        std::string bytes(next() % 120, ' ');
        for (char& c : bytes)
            c = static_cast<char>(pool[next() % sizeof pool]);
        whole.put(bytes);
        for (unsigned char b : bytes)
            by_byte.put_byte(b);
        ASSERT_EQ(whole.cursor_x(), by_byte.cursor_x()) << write;
        ASSERT_EQ(whole.cursor_y(), by_byte.cursor_y()) << write;
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                ASSERT_EQ(whole.at(x, y), by_byte.at(x, y)) << "write " << write << " at " << x << "," << y;
    }
}

TEST(ConsoleDriver, ActsOnItsSequences)
{
    pc::TextScreen& s = pc::text_screen();
    s.clear();
    pc::con_write("\x1b[>1h");
    EXPECT_FALSE(s.function_row_shown());
    pc::con_write("\x1b[>1l\x1b[>5h");
    EXPECT_TRUE(s.function_row_shown());
    EXPECT_FALSE(s.cursor_shown());
    pc::con_write("\x1b[>5l\x1b[7mR\x1b[0mN");
    EXPECT_TRUE(s.cursor_shown());
    EXPECT_EQ(s.row_attrs(1).substr(0, 2), "RN");
    EXPECT_EQ(s.row_text(1).substr(0, 2), "RN");
}

TEST(ConsoleDriver, LineFeedsBellAndSplitSequences)
{
    pc::TextScreen& s = pc::text_screen();
    s.clear();
    s.take_bells();
    pc::con_write("\a\r\nmsg\r\n");
    EXPECT_EQ(s.take_bells(), 1);
    EXPECT_EQ(s.row_text(2).substr(0, 3), "msg");
    EXPECT_EQ(s.cursor_y(), 3);
    EXPECT_EQ(s.cursor_x(), 1);
    pc::con_write("\x1b[");
    pc::con_write("7m");
    pc::con_write("x");
    EXPECT_EQ(s.row_attrs(3)[0], 'R');
    pc::con_write("\x1b[0m");
}

}  // namespace
