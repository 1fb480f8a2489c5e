// The bytes the host terminal's output layer writes: which cells, in which
// form, with which moves and attribute switches.
#include "host/term_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Readable control strings; cup shows the 1-based row and column, as the
// text screen counts them.
host::TermStrings fake_strings()
{
    host::TermStrings s;
    s.cup = [](int row, int col) { return "<" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + ">"; };
    s.clear = "{CLR}";
    s.sgr0 = "{N}";
    s.rev = "{R}";
    s.civis = "{HIDE}";
    s.cnorm = "{SHOW}";
    s.bel = "{BEL}";
    return s;
}

class TermOutputTest : public ::testing::Test {
protected:
    // The first update clears the terminal; most tests start after it.
    void SetUp() override { update(); }

    std::string update()
    {
        std::string out;
        term.update(screen, out);
        return out;
    }

    void put_at(int x, int y, const std::string& bytes, pc::Attr attr = pc::Attr::normal)
    {
        screen.set_attr(attr);
        screen.locate(x, y);
        screen.put(bytes);
        screen.set_attr(pc::Attr::normal);
    }

    pc::TextScreen screen;
    host::TermOutput term{fake_strings(), false};
};

TEST_F(TermOutputTest, FirstUpdateClearsAndLaterOnesWriteOnlyChanges)
{
    host::TermOutput fresh{fake_strings(), false};
    put_at(3, 2, "AB");
    std::string out;
    fresh.update(screen, out);
    // Blank cells are not drawn on a cleared terminal, and the cursor is
    // already where the run ended.
    EXPECT_EQ(out, "{N}{CLR}<2;3>AB{SHOW}");
    out.clear();
    fresh.update(screen, out);
    EXPECT_EQ(out, "");

    put_at(4, 2, "x");
    out.clear();
    fresh.update(screen, out);
    EXPECT_EQ(out, "<2;4>x");
}

struct CellCase {
    const char* name;
    const char* bytes;     // written at column 1 over "##########"
    bool ambiguous_wide;
    const char* expected;  // the whole update
};

// Every case leaves the terminal cursor right after the drawn cells, where the
// screen cursor is; a stray column would show as a cursor move at the end.
TEST_F(TermOutputTest, DrawsEachKindOfCellOverItsColumns)
{
    const CellCase cases[] = {
        {"kanji run", "\x88\x9F\x88\xA0", false, "<1;1>亜唖"},
        {"half-width katakana", "\xB1\xB2", false, "<1;1>ｱｲ"},
        {"backslash as iconv has it", "\x5C", false, "<1;1>\\"},
        {"control byte", "\x1B", false, "<1;1> "},
        {"Greek, narrow terminal", "\x83\xBF", false, "<1;1>α "},
        {"Greek, wide terminal", "\x83\xBF", true, "<1;1>α"},
        {"CP932 frame, narrow", "\x84\xA1\x84\x9F\x84\xA2", false, "<1;1>┌───┐ "},
        {"CP932 frame, wide", "\x84\xA1\x84\x9F\x84\xA2", true, "<1;1>┌─┐"},
        {"PC-98 frame, narrow", "\x86\xB9\x86\xA3\x86\xDD\x86\xBD", false, "<1;1>└───┴─┘ "},
        {"PC-98 frame, wide", "\x86\xB9\x86\xA3\x86\xDD\x86\xBD", true, "<1;1>└─┴┘"},
        {"PC-98 tees and cross, narrow", "\x86\xC5\x86\xED\x86\xCD\x86\xA5", false, "<1;1>├─┼─┤ │ "},
        {"heavy lines, narrow", "\x84\xAC\x84\xAA\x84\xAB", false, "<1;1>┏━━━┃ "},
        {"pair without a character", "\x88\x40", false, "<1;1>  "},
        {"user-defined character", "\xF0\x40", false, "<1;1>  "},
        {"lone lead byte", "\x88 ", false, "<1;1>  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.clear();
        put_at(1, 1, "##########");
        term.set_ambiguous_wide(c.ambiguous_wide);
        term.invalidate();
        update();
        put_at(1, 1, c.bytes);
        EXPECT_EQ(update(), c.expected);
    }
}

TEST_F(TermOutputTest, RedrawsBothColumnsWhenAPairBreaksOrShifts)
{
    put_at(1, 1, "\x88\x9F-");
    update();
    // Overwriting the trail byte leaves the lead alone, shown as a blank.
    put_at(2, 1, "x");
    EXPECT_EQ(update(), "<1;1> x");

    put_at(1, 1, "\x88\x9F-");
    update();
    // The character moves one column right: the old glyph's columns and the
    // new one's are written as one run.
    put_at(1, 1, "a\x88\x9F");
    EXPECT_EQ(update(), "<1;1>a亜");
}

TEST_F(TermOutputTest, SwitchesAttributesOnlyWhereTheyChange)
{
    put_at(1, 1, "AB", pc::Attr::reverse);
    put_at(1, 2, "CD", pc::Attr::reverse);
    put_at(5, 2, "E");
    // The cursor waits at the home position, so the first run needs no move;
    // the second run is still reverse: no switch before it.
    EXPECT_EQ(update(), "{R}AB<2;1>CD{N}  E");

    put_at(1, 3, "F", pc::Attr::reverse);
    EXPECT_EQ(update(), "<3;1>{R}F");
    // The terminal stays in reverse video between updates.
    put_at(1, 4, "G", pc::Attr::reverse);
    put_at(1, 5, "H");
    EXPECT_EQ(update(), "<4;1>G<5;1>{N}H");
}

struct GapCase {
    const char* name;
    int second_x;         // the column of the second change, the first being column 1
    const char* expected;
};

// A gap is rewritten only when that takes fewer bytes than the move over it.
TEST_F(TermOutputTest, RewritesAShortGapAndJumpsALongOne)
{
    const GapCase cases[] = {
        {"gap of 3 bytes against a 5-byte move", 5, "<1;1>a234e"},
        {"gap of 4 bytes against a 5-byte move", 6, "<1;1>a2345f"},
        {"gap of 5 bytes against a 5-byte move", 7, "<1;1>a<1;7>g"},
        {"gap of 8 bytes against a 6-byte move", 10, "<1;1>a<1;10>j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_at(1, 1, "123456789012");
        update();
        put_at(1, 1, "a");
        put_at(c.second_x, 1, std::string(1, static_cast<char>('a' + c.second_x - 1)));
        EXPECT_EQ(update(), c.expected);
    }

    // Gap cells count with their UTF-8 bytes and attribute switches.
    put_at(1, 2, "1\x88\x9F" "3");
    update();
    put_at(1, 2, "a");
    put_at(4, 2, "c");
    EXPECT_EQ(update(), "<2;1>a亜c");  // 3 bytes against "<2;4>"
    put_at(1, 3, "1");
    put_at(2, 3, "22", pc::Attr::reverse);
    put_at(4, 3, "4");
    update();
    put_at(1, 3, "a");
    put_at(4, 3, "d");
    EXPECT_EQ(update(), "<3;1>a<3;4>d");  // "{R}22{N}" would cost 8
}

TEST_F(TermOutputTest, SoundsBellsThenPlacesTheCursor)
{
    screen.ring_bell();
    screen.ring_bell();
    screen.locate(10, 5);
    EXPECT_EQ(update(), "{BEL}{BEL}<5;10>");
    EXPECT_EQ(update(), "");

    // A hidden cursor is not moved; it is placed when it shows again.
    screen.show_cursor(false);
    EXPECT_EQ(update(), "{HIDE}");
    screen.locate(20, 6);
    EXPECT_EQ(update(), "");
    screen.show_cursor(true);
    EXPECT_EQ(update(), "<6;20>{SHOW}");
}

TEST_F(TermOutputTest, InvalidateClearsOnceAndSendsEveryStateAgain)
{
    put_at(1, 1, "AB", pc::Attr::reverse);
    put_at(3, 3, "\x88\x9F");
    screen.show_cursor(false);
    update();

    term.invalidate();
    EXPECT_EQ(update(), "{N}{CLR}<1;1>{R}AB<3;3>{N}亜{HIDE}");
    EXPECT_EQ(update(), "");
}

TEST_F(TermOutputTest, DrawsOnlyTheTerminalsRows)
{
    host::TermOutput short_term{fake_strings(), false, 24};
    std::string out;
    short_term.update(screen, out);
    put_at(1, 25, "Z");
    put_at(1, 1, "A");
    out.clear();
    short_term.update(screen, out);
    EXPECT_EQ(out, "A");

    short_term.set_rows(25);
    out.clear();
    short_term.update(screen, out);
    EXPECT_EQ(out, "<25;1>Z" + std::string(79, ' ') + "<1;2>");
}

TEST_F(TermOutputTest, ChangingTheAmbiguousWidthRedrawsEveryCell)
{
    put_at(1, 1, "\x84\xA1\x84\xA2");
    update();
    term.set_ambiguous_wide(true);
    std::string expected = "<1;1>┌┐" + std::string(76, ' ');
    for (int row = 2; row <= 25; ++row)
        expected += "<" + std::to_string(row) + ";1>" + std::string(80, ' ');
    expected += "<1;5>";
    EXPECT_EQ(update(), expected);
}

}  // namespace

namespace {

// Within its row the cursor moves by column address when the terminal has
// one that is shorter; to another row it needs the full address.
TEST(TermOutputMoves, ColumnAddressWithinARow)
{
    host::TermStrings s = fake_strings();
    s.hpa = [](int col) { return "<" + std::to_string(col + 1) + ">"; };
    host::TermOutput term{s, false};
    pc::TextScreen screen;
    screen.show_cursor(false);
    std::string out;
    term.update(screen, out);
    screen.locate(3, 2);
    screen.put("A");
    screen.locate(60, 2);
    screen.put("B");
    screen.locate(5, 4);
    screen.put("C");
    out.clear();
    term.update(screen, out);
    EXPECT_EQ(out, "<2;3>A<60>B<4;5>C");
}

}  // namespace
