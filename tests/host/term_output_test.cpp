// The bytes the host terminal's output layer writes: which cells, in which
// form, with which moves and attribute switches.
#include "host/term_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>

#include "host/utf8.h"
#include "terminal_model.h"

namespace {

using host::Video;

// Characters as the machine's screen holds them: ASCII and half-width
// katakana in one cell each, every other character in two.
bool takes_two_cells(char32_t u) { return u >= 0x80 && !(u >= 0xFF61 && u <= 0xFF9F); }

// Writes `text` into the frame from column x of row y, each character over
// the cells it takes.
void put(host::Frame& frame, int x, int y, std::u32string_view text, Video video = Video::normal)
{
    for (char32_t u : text) {
        const bool pair = takes_two_cells(u);
        frame.at(x, y) = {u, video, pair};
        if (pair)
            frame.at(++x, y) = {U' ', video, false};
        ++x;
    }
    // The cursor goes on after the text, as on the machine's screen.
    frame.cursor_x = x > host::kColumns ? 1 : x;
    frame.cursor_y = x > host::kColumns ? std::min(y + 1, host::kRows) : y;
}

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
        term.update(frame, out);
        frame.bells = 0;
        return out;
    }

    void put_at(int x, int y, std::u32string_view text, Video video = Video::normal)
    {
        put(frame, x, y, text, video);
    }

    host::Frame frame;
    host::TermOutput term{fake_strings(), false};
};

TEST_F(TermOutputTest, FirstUpdateClearsAndLaterOnesWriteOnlyChanges)
{
    host::TermOutput fresh{fake_strings(), false};
    put_at(3, 2, U"AB");
    std::string out;
    fresh.update(frame, out);
    // Blank cells are not drawn on a cleared terminal, and the cursor is
    // already where the run ended.
    EXPECT_EQ(out, "{N}{CLR}<2;3>AB{SHOW}");
    out.clear();
    fresh.update(frame, out);
    EXPECT_EQ(out, "");

    put_at(4, 2, U"x");
    out.clear();
    fresh.update(frame, out);
    EXPECT_EQ(out, "<2;4>x");
}

struct CellCase {
    const char* name;
    std::u32string_view text;  // written at column 1 over "##########"
    bool ambiguous_wide;
    const char* expected;      // the whole update
};

// Every case leaves the terminal cursor right after the drawn cells, where the
// frame's cursor is; a stray column would show as a cursor move at the end.
TEST_F(TermOutputTest, DrawsEachKindOfCellOverItsColumns)
{
    const CellCase cases[] = {
        {"kanji run", U"亜唖", false, "<1;1>亜唖"},
        {"half-width katakana", U"ｱｲ", false, "<1;1>ｱｲ"},
        {"Greek, narrow terminal", U"α", false, "<1;1>α "},
        {"Greek, wide terminal", U"α", true, "<1;1>α"},
        {"frame, narrow", U"┌─┐", false, "<1;1>┌───┐ "},
        {"frame, wide", U"┌─┐", true, "<1;1>┌─┐"},
        {"bottom with a tee, narrow", U"└─┴┘", false, "<1;1>└───┴─┘ "},
        {"bottom with a tee, wide", U"└─┴┘", true, "<1;1>└─┴┘"},
        {"tees and cross, narrow", U"├┼┤│", false, "<1;1>├─┼─┤ │ "},
        {"heavy lines, narrow", U"┏━┃", false, "<1;1>┏━━━┃ "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame = host::Frame{};
        put_at(1, 1, U"##########");
        term.set_ambiguous_wide(c.ambiguous_wide);
        term.invalidate();
        update();
        put_at(1, 1, c.text);
        EXPECT_EQ(update(), c.expected);
    }
}

TEST_F(TermOutputTest, RedrawsBothColumnsWhenAPairBreaksOrShifts)
{
    put_at(1, 1, U"亜-");
    update();
    // A pair broken into two cells (the machine shows its lone half as a
    // blank) redraws both columns.
    put_at(1, 1, U" x");
    EXPECT_EQ(update(), "<1;1> x");

    put_at(1, 1, U"亜-");
    update();
    // The character moves one column right: the old glyph's columns and the
    // new one's are written as one run.
    put_at(1, 1, U"a亜");
    EXPECT_EQ(update(), "<1;1>a亜");

    // A pair in the last column has no second column and shows as a blank.
    put_at(79, 1, U"##");
    update();
    frame.at(80, 1) = {U'亜', Video::normal, true};
    EXPECT_EQ(update(), "<1;80> <2;1>");
}

TEST_F(TermOutputTest, SwitchesAttributesOnlyWhereTheyChange)
{
    put_at(1, 1, U"AB", Video::reverse);
    put_at(1, 2, U"CD", Video::reverse);
    put_at(5, 2, U"E");
    // The cursor waits at the home position, so the first run needs no move;
    // the second run is still reverse: no switch before it.
    EXPECT_EQ(update(), "{R}AB<2;1>CD{N}  E");

    put_at(1, 3, U"F", Video::reverse);
    EXPECT_EQ(update(), "<3;1>{R}F");
    // The terminal stays in reverse video between updates.
    put_at(1, 4, U"G", Video::reverse);
    put_at(1, 5, U"H");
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
        put_at(1, 1, U"123456789012");
        update();
        put_at(1, 1, U"a");
        put_at(c.second_x, 1, std::u32string(1, static_cast<char32_t>(U'a' + c.second_x - 1)));
        EXPECT_EQ(update(), c.expected);
    }

    // Gap cells count with their UTF-8 bytes and attribute switches.
    put_at(1, 2, U"1亜3");
    update();
    put_at(1, 2, U"a");
    put_at(4, 2, U"c");
    EXPECT_EQ(update(), "<2;1>a亜c");  // 3 bytes against "<2;4>"
    put_at(1, 3, U"1");
    put_at(2, 3, U"22", Video::reverse);
    put_at(4, 3, U"4");
    update();
    put_at(1, 3, U"a");
    put_at(4, 3, U"d");
    EXPECT_EQ(update(), "<3;1>a<3;4>d");  // "{R}22{N}" would cost 8
}

TEST_F(TermOutputTest, SoundsBellsThenPlacesTheCursor)
{
    frame.bells = 2;
    frame.cursor_x = 10;
    frame.cursor_y = 5;
    EXPECT_EQ(update(), "{BEL}{BEL}<5;10>");
    EXPECT_EQ(update(), "");

    // A hidden cursor is not moved; it is placed when it shows again.
    frame.cursor_shown = false;
    EXPECT_EQ(update(), "{HIDE}");
    frame.cursor_x = 20;
    frame.cursor_y = 6;
    EXPECT_EQ(update(), "");
    frame.cursor_shown = true;
    EXPECT_EQ(update(), "<6;20>{SHOW}");
}

TEST_F(TermOutputTest, InvalidateClearsOnceAndSendsEveryStateAgain)
{
    put_at(1, 1, U"AB", Video::reverse);
    put_at(3, 3, U"亜");
    frame.cursor_shown = false;
    update();

    term.invalidate();
    EXPECT_EQ(update(), "{N}{CLR}<1;1>{R}AB<3;3>{N}亜{HIDE}");
    EXPECT_EQ(update(), "");
}

TEST_F(TermOutputTest, DrawsOnlyTheTerminalsRows)
{
    host::TermOutput short_term{fake_strings(), false, 24};
    std::string out;
    short_term.update(frame, out);
    put_at(1, 25, U"Z");
    put_at(1, 1, U"A");
    out.clear();
    short_term.update(frame, out);
    EXPECT_EQ(out, "A");

    short_term.set_rows(25);
    out.clear();
    short_term.update(frame, out);
    EXPECT_EQ(out, "<25;1>Z" + std::string(79, ' ') + "<1;2>");
}

TEST_F(TermOutputTest, ChangingTheAmbiguousWidthRedrawsEveryCell)
{
    put_at(1, 1, U"┌┐");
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

struct MoveCase {
    const char* name;
    bool hpa, cud1;
    const char* expected;  // drawing A at 3;2, B at 60;2 and C at 5;3, then D at 7;5
};

// The cursor takes the shortest move the terminal offers: within its row a
// column address; to the row just below a step down (a line feed on most
// terminals, which the terminal driver may turn into a new line, so a column
// address always follows it); further away the full address.
TEST(TermOutputMoves, TakesTheShortestMove)
{
    const MoveCase cases[] = {
        {"addresses only", false, false, "<2;3>A<2;60>B<3;5>C<5;7>D"},
        {"column address", true, false, "<2;3>A<60>B<3;5>C<5;7>D"},
        {"step down and column address", true, true, "<2;3>A<60>B\n<5>C<5;7>D"},
        {"step down without a column address", false, true, "<2;3>A<2;60>B<3;5>C<5;7>D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::TermStrings s = fake_strings();
        if (c.hpa)
            s.hpa = [](int col) { return "<" + std::to_string(col + 1) + ">"; };
        if (c.cud1)
            s.cud1 = "\n";
        host::TermOutput term{s, false};
        host::Frame frame;
        frame.cursor_shown = false;
        std::string out;
        term.update(frame, out);
        put(frame, 3, 2, U"A");
        put(frame, 60, 2, U"B");
        put(frame, 5, 3, U"C");
        put(frame, 7, 5, U"D");  // "\n\n<7>" is no shorter than "<5;7>"
        out.clear();
        term.update(frame, out);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace

namespace {

// A terminal that can also erase cells and move by steps.
host::TermStrings erasing_strings()
{
    host::TermStrings s = fake_strings();
    s.cuf = [](int n) { return "{C" + std::to_string(n) + "}"; };
    s.cub1 = "\b";
    s.ech = [](int n) { return "{X" + std::to_string(n) + "}"; };
    s.el = "{K}";
    return s;
}

class TermOutputErase : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.cursor_shown = false;
        update();
    }

    std::string update()
    {
        std::string out;
        term.update(frame, out);
        return out;
    }

    host::Frame frame;
    host::TermOutput term{erasing_strings(), false};
};

struct EraseCase {
    const char* name;
    std::u32string_view before, after;  // row 1 from column 1; "|" stays in column 20
    const char* expected;
};

// Blanks are erased where that takes fewer bytes than writing them, and the
// cursor then stands where the erase began: the next move counts from there.
TEST_F(TermOutputErase, ErasesBlanksWhereThatIsShorter)
{
    const EraseCase cases[] = {
        {"blanks at the end of a run", U"abcdefghij", U"x         ", "<1;1>x{X9}"},
        {"blanks inside a run", U"abcdefghijklmnop", U"a              P", "<1;2>{X14}{C14}P"},
        {"too few blanks to gain", U"abcdef", U"x    f", "<1;1>x    "},
        {"far back: an address", U"abcdef", U"Xbcdef", "<1;1>X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame = host::Frame{};
        frame.cursor_shown = false;
        put(frame, 1, 1, c.before);
        put(frame, 20, 1, U"|");
        term.invalidate();
        update();
        put(frame, 1, 1, c.after);
        EXPECT_EQ(update(), c.expected);
    }
}

TEST_F(TermOutputErase, ErasesToTheEndOfARowThatEndsBlank)
{
    put(frame, 1, 2, U"abcdefgh");
    put(frame, 30, 2, U"xyz");
    update();
    // Both changed runs lie in the row's blank end: one erase takes both.
    put(frame, 1, 2, U"ab      ");
    put(frame, 30, 2, U"   ");
    EXPECT_EQ(update(), "<2;3>{K}");
}

TEST_F(TermOutputErase, ErasesInNormalVideo)
{
    put(frame, 1, 3, U"abcdefghij");
    update();
    put(frame, 1, 3, U"XY", Video::reverse);
    put(frame, 3, 3, U"        ");
    put(frame, 20, 3, U"|");
    EXPECT_EQ(update(), "<3;1>{R}XY{N}{X8}{C17}|");
}

TEST_F(TermOutputErase, StepsBackInsteadOfAddressing)
{
    put(frame, 1, 4, U"abcd");
    update();  // the cursor waits after "d"
    put(frame, 2, 4, U"B");
    EXPECT_EQ(update(), "\b\b\bB");
    put(frame, 1, 4, U"A");
    EXPECT_EQ(update(), "\b\bA");
    // Further back an address is shorter.
    put(frame, 9, 4, U"i");
    update();
    put(frame, 1, 4, U"a");
    EXPECT_EQ(update(), "<4;1>a");
}

}  // namespace

// Random frames through the output layer into a model of the terminal: after
// every update the terminal shows the frame, on each terminal entry and on
// terminals that draw ambiguous-width characters narrow and wide.
namespace {

// The control strings of terminal entries as terminfo has them, without
// their padding: with and without erasing cells (ech), column addresses
// (hpa) and the cursor's visibility.
struct Entry {
    const char* name;
    bool hpa, ech, visibility;
    const char* clear;
    const char* sgr0;
    const char* civis;
    const char* cnorm;
};

constexpr Entry kEntries[] = {
    {"xterm-256color", true, true, true, "\x1b[H\x1b[2J", "\x1b(B\x1b[m", "\x1b[?25l", "\x1b[?12l\x1b[?25h"},
    {"tmux-256color, screen", true, false, true, "\x1b[H\x1b[J", "\x1b[m\x0f", "\x1b[?25l", "\x1b[34h\x1b[?25h"},
    {"linux", true, true, true, "\x1b[H\x1b[J", "\x1b[m\x0f", "\x1b[?25l\x1b[?1c", "\x1b[?25h\x1b[?0c"},
    {"vt100", false, false, false, "\x1b[H\x1b[J", "\x1b[m\x0f", "", ""},
};

host::TermStrings strings_of(const Entry& e)
{
    const auto csi_n = [](const char* final, int offset) {
        return [final, offset](int n) { return "\x1b[" + std::to_string(n + offset) + final; };
    };
    host::TermStrings s;
    s.cup = [](int row, int col) { return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H"; };
    if (e.hpa)
        s.hpa = csi_n("G", 1);
    s.cuf = csi_n("C", 0);
    s.cub1 = "\b";
    s.cud1 = "\n";
    if (e.ech)
        s.ech = csi_n("X", 0);
    s.el = "\x1b[K";
    s.clear = e.clear;
    s.sgr0 = e.sgr0;
    s.rev = "\x1b[7m";
    s.civis = e.civis;
    s.cnorm = e.cnorm;
    s.bel = "\a";
    return s;
}

// The characters of the random frames.  Two-cell ones are wide everywhere
// or ambiguous; an ambiguous one drawn narrow has its second column drawn as
// `second` (a ruled line's stroke goes on).
struct TwoCell {
    char32_t ch;
    bool wide;
    char32_t second;
};
constexpr TwoCell kTwoCells[] = {
    {U'亜', true, 0},   {U'あ', true, 0},   {U'Ａ', true, 0},   {U'─', false, U'─'}, {U'┌', false, U'─'},
    {U'┃', false, U' '}, {U'━', false, U'━'}, {U'┣', false, U'━'}, {U'☆', false, U' '}, {U'α', false, U' '},
    {U'①', false, U' '},
};
constexpr std::u32string_view kOneCell = U"ab  -|ｱｲ";

const TwoCell* two_cell(char32_t ch)
{
    for (const TwoCell& t : kTwoCells)
        if (t.ch == ch)
            return &t;
    return nullptr;
}

int columns_on(bool ambiguous_wide, char32_t ch)
{
    const TwoCell* t = two_cell(ch);
    return t && (t->wide || ambiguous_wide) ? 2 : 1;
}

class RandomFrames {
public:
    explicit RandomFrames(unsigned seed) : random_(seed) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    host::Cell cell(Video video)
    {
        if (below(3) == 0)
            return {kTwoCells[below(std::size(kTwoCells))].ch, video, true};
        return {kOneCell[below(static_cast<int>(kOneCell.size()))], video, false};
    }

    // A stretch of new cells, one video, from column x of row y; some are
    // blanks, which the terminal may erase instead.
    void stretch(host::Frame& frame, int y, int x, int cells)
    {
        const Video video = below(4) == 0 ? Video::reverse : Video::normal;
        const bool blanks = below(4) == 0;
        for (int end = std::min(x + cells, host::kColumns + 1); x < end; ++x)
            frame.at(x, y) = blanks ? host::Cell{U' ', video, false} : cell(video);
    }

    // The next frame: most change a little, as screens do between keys.
    void change(host::Frame& frame)
    {
        switch (below(6)) {
        case 0:  // a whole new frame
            for (int y = 1; y <= host::kRows; ++y)
                stretch(frame, y, 1, host::kColumns);
            break;
        case 1:  // rows go blank
            for (int n = below(4); n >= 0; --n)
                frame.cells[below(host::kRows)].fill(host::Cell{});
            break;
        default:  // stretches here and there, of one cell to a row's width
            for (int n = below(12); n >= 0; --n)
                stretch(frame, 1 + below(host::kRows), 1 + below(host::kColumns),
                        below(5) == 0 ? below(host::kColumns) : 1 + below(8));
        }
        frame.cursor_x = 1 + below(host::kColumns);
        frame.cursor_y = 1 + below(host::kRows);
        frame.cursor_shown = below(3) != 0;
        frame.bells = below(8) == 0 ? 1 : 0;
    }

private:
    std::mt19937 random_;
};

// What the terminal must show in row y of the frame, column by column.
std::array<term_model::Terminal::Cell, host::kColumns> expected_row(const host::Frame& frame, int y,
                                                                    bool ambiguous_wide)
{
    std::array<term_model::Terminal::Cell, host::kColumns> row{};
    for (int x = 1; x <= host::kColumns; ++x) {
        const host::Cell& c = frame.at(x, y);
        const bool reverse = c.video == Video::reverse;
        if (!c.pair) {
            row[x - 1] = {c.ch, reverse, false};
        } else if (x == host::kColumns) {
            row[x - 1] = {U' ', reverse, false};
        } else {
            row[x - 1] = {c.ch, reverse, false};
            row[x] = columns_on(ambiguous_wide, c.ch) == 2 ? term_model::Terminal::Cell{U' ', reverse, true}
                                                           : term_model::Terminal::Cell{two_cell(c.ch)->second, reverse, false};
            ++x;
        }
    }
    return row;
}

std::string visible(std::string_view bytes)
{
    std::string out;
    for (char c : bytes)
        out += c == '\x1b' ? std::string("\\e") : c == '\b' ? std::string("\\b") : std::string(1, c);
    return out;
}

std::string shown_row(const term_model::Terminal& t, int y)
{
    std::string out;
    for (int x = 1; x <= host::kColumns; ++x) {
        if (t.at(y, x).reverse)
            out += '~';
        if (!t.at(y, x).right_half)
            host::append_utf8(out, t.at(y, x).ch);
    }
    return out;
}

// Applies one update to the terminal and says where it differs from the frame.
testing::AssertionResult shows_frame(const term_model::Terminal& t, const host::Frame& frame, int rows,
                                     bool ambiguous_wide, const Entry& entry)
{
    for (int y = 1; y <= rows; ++y) {
        const auto expected = expected_row(frame, y, ambiguous_wide);
        for (int x = 1; x <= host::kColumns; ++x)
            if (!(t.at(y, x) == expected[x - 1]))
                return testing::AssertionFailure() << "row " << y << " differs from column " << x << ":\n"
                                                   << shown_row(t, y);
    }
    if (!t.surprises().empty())
        return testing::AssertionFailure() << "the terminal got " << visible(t.surprises().front());
    if (entry.visibility && t.cursor_shown() != frame.cursor_shown)
        return testing::AssertionFailure() << "the cursor's visibility";
    if (frame.cursor_shown && (t.cursor_row() != std::min(frame.cursor_y, rows) || t.cursor_col() != frame.cursor_x))
        return testing::AssertionFailure() << "the cursor stands at " << t.cursor_row() << ";" << t.cursor_col();
    return testing::AssertionSuccess();
}

TEST(TermOutputOnATerminal, EveryUpdateLeavesTheFrameOnTheTerminal)
{
    for (const Entry& entry : kEntries) {
        for (const bool ambiguous_wide : {false, true}) {
            SCOPED_TRACE(std::string(entry.name) + (ambiguous_wide ? ", ambiguous wide" : ", ambiguous narrow"));
            RandomFrames random(ambiguous_wide ? 2 : 1);
            // A line feed moves straight down on one of the two terminals, and
            // returns the carriage too on the other, as terminal drivers do.
            term_model::Terminal terminal([ambiguous_wide](char32_t ch) { return columns_on(ambiguous_wide, ch); },
                                          ambiguous_wide);
            // The first frames go out before the terminal's width is known,
            // under the wrong guess; then the width probe's answer comes.
            host::TermOutput term{strings_of(entry), !ambiguous_wide};
            host::Frame frame;
            int rows = host::kRows, bells = 0;
            for (int n = 0; n < 1500; ++n) {
                random.change(frame);
                if (n == 3)
                    term.set_ambiguous_wide(ambiguous_wide);
                if (n > 3 && random.below(50) == 0) {
                    // Something else wrote to the terminal.
                    terminal.feed("\x1b[3;70Hlaunched program\r\n\x1b[?25h\x1b[7m");
                    term.invalidate();
                }
                if (random.below(100) == 0) {
                    rows = rows == host::kRows ? host::kRows - 1 : host::kRows;
                    term.set_rows(rows);
                }
                std::string out;
                term.update(frame, out);
                terminal.feed(out);
                bells += frame.bells;
                if (n < 3)
                    continue;
                ASSERT_TRUE(shows_frame(terminal, frame, rows, ambiguous_wide, entry))
                    << "after frame " << n << ", whose update was\n" << visible(out);
                ASSERT_EQ(terminal.bells(), bells);
            }
        }
    }
}

}  // namespace
