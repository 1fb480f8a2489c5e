// The PC-9801 console: formatted output, the key table, and the line editor
// driven by scripted keys.
#include <cstring>

#include "console/CGETCH.h"
#include "console/ED.h"
#include "console/IW.h"
#include "console/key_loop.h"
#include "line_editor_fixture.h"
#include "support.h"

namespace {

class Console : public MachineTest {};

TEST_F(Console, PrintfWritesPercentSignsOfItsArgumentsUnchanged)
{
    iw_gotoxy(1, 1);
    EXPECT_EQ(iw_printf("%s", "100%d"), 5);
    EXPECT_EQ(screen_row(1), padded("100%d"));
}

TEST_F(Console, ARowOfEightyColumnsLeavesTheCursorOnTheNextRow)
{
    iw_gotoxy(1, 3);
    iw_printf("%s", std::string(80, '-').c_str());
    EXPECT_EQ(pc::text_screen().cursor_x(), 1);
    EXPECT_EQ(pc::text_screen().cursor_y(), 4);
}

TEST_F(Console, ErrorExitHidesTheKeyRowRingsAndEndsWithStatusOne)
{
    iw_reverse(1);
    try {
        iw_error_exit("Memory allocation error occured in _iw_printf (IW)");
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    pc::TextScreen& s = pc::text_screen();
    EXPECT_FALSE(s.function_row_shown());
    EXPECT_EQ(s.take_bells(), 1);
    EXPECT_EQ(screen_row(2), padded("Memory allocation error occured in _iw_printf (IW)"));
    EXPECT_EQ(screen_attrs(2), std::string(80, 'N'));
}

TEST_F(Console, KeyCodes)
{
    struct Case {
        pc::KeyData key;
        int code;
    } cases[] = {
        {{0x1C, 13}, KEY_ENTER},  // RETURN reads as a line feed
        {{0x00, 4}, KEY_UP},      // CTRL+D is the UP key's code
        {{0x00, 11}, KEY_ROLL_UP},
        {{0x00, 14}, KEY_F1},
        {{0x3A, 0}, KEY_UP},
        {{0x37, 0}, KEY_ROLL_DOWN},
        {{0x6B, 0}, KEY_F10},
        {{0x39, 0}, KEY_DEL},
        {{0x3F, 0}, KEY_HELP},
        {{0x82, 0}, KEY_NONE},    // a shifted function key: not in the table
        {{0x00, 0}, KEY_NONE},
        {{0x00, 27}, KEY_ESC},
        {{0x00, 'a'}, 'a'},
    };
    for (const Case& c : cases) {
        pc::kb_push(c.key);
        EXPECT_EQ(cgetch(), c.code) << int(c.key.scan) << "/" << int(c.key.code);
    }
}

TEST_F(Console, DoubleByteCharacterArrivesAsTwoKeys)
{
    type("漢");
    EXPECT_EQ(static_cast<unsigned char>(cgetch()), 0x8A);
    EXPECT_EQ(static_cast<unsigned char>(cgetch()), 0xBF);
}

class LineEditor : public LineEditorTest {};

TEST_F(LineEditor, ShowsTheFieldInReverseAndBlanksItAtTheEnd)
{
    type("ab");
    edit_open("");
    EXPECT_EQ(screen_row(11), padded("ab       ", 21));
    EXPECT_EQ(screen_attrs(11), std::string(20, 'N') + std::string(9, 'R') + std::string(51, 'N'));
    EXPECT_EQ(pc::text_screen().cursor_x(), 23);

    press({KEY_ENTER});
    edit("x");
    EXPECT_EQ(screen_row(11), std::string(80, ' '));
    EXPECT_EQ(screen_attrs(11), std::string(80, 'N'));
}

TEST_F(LineEditor, EndingKeys)
{
    struct Case {
        int key;
        int result;
        const char* field;
    } cases[] = {
        {KEY_ESC, 0, "old"},      {KEY_F6, 12, "old"},      {KEY_UP, -1, "new"},
        {KEY_DOWN, 1, "new"},    {KEY_ENTER, 1, "new"},   {KEY_TAB, 3, "new"},
        {KEY_F2, 15, "new"},     {KEY_F3, 16, "new"},     {KEY_F4, 13, "new"},
        {KEY_F5, 14, "new"},
    };
    for (const Case& c : cases) {
        type("new");
        press({c.key});
        EXPECT_EQ(edit("old"), c.result) << c.key;
        EXPECT_STREQ(field, c.field) << c.key;
    }
}

TEST_F(LineEditor, IgnoredKeysChangeNothing)
{
    press({KEY_INS, KEY_HOME, KEY_HELP, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_F1, KEY_F7, KEY_F10, 0, 1, 0xFD,
           KEY_ENTER});
    edit("abc");
    EXPECT_STREQ(field, "abc");
}

TEST_F(LineEditor, TypingStopsAtTheFieldLength)
{
    type("123456789");
    press({KEY_ENTER});
    edit("");
    EXPECT_STREQ(field, "12345678");
}

TEST_F(LineEditor, BlanksOnlyComeBackEmpty)
{
    type("   ");
    press({KEY_ENTER});
    edit("abc");
    EXPECT_STREQ(field, "");
}

TEST_F(LineEditor, DoubleByteEditing)
{
    struct Case {
        const char* name;
        const char* initial;
        std::initializer_list<int> moves;  // keys before the typing
        const char* typed;
        const char* result;
    } cases[] = {
        {"a kanji over two letters", "abcd", {}, "漢", "漢cd"},
        {"a kanji over a kanji", "字字", {KEY_RIGHT}, "漢", "字漢"},
        // A single-byte character before a double-byte one: the kanji typed
        // over both leaves a blank for the cut-off second half.
        {"a kanji over a letter and half a kanji", "a字b", {}, "漢", "漢 b"},
        {"a letter over half a kanji", "字b", {}, "x", "x b"},
        {"a kanji in the last byte is dropped", "1234567", {}, "1234567漢", "1234567"},
        {"RIGHT steps over a kanji", "字ab", {KEY_RIGHT}, "x", "字xb"},
        {"LEFT steps back over a kanji", "字ab", {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_LEFT}, "x", "x ab"},
        {"BS moves like LEFT and deletes nothing", "abc", {KEY_RIGHT, KEY_BS}, "x", "xbc"},
        {"RIGHT stops on the blank after the text", "ab", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "c", "abc"},
        {"RIGHT does nothing on an empty field", "", {KEY_RIGHT}, "z", "z"},
    };
    for (const Case& c : cases) {
        press(c.moves);
        type(c.typed);
        press({KEY_ENTER});
        edit(c.initial);
        EXPECT_STREQ(field, c.result) << c.name;
    }
}

// The key after a lead byte is its second half only when it can be one: a
// special key there (f8, or an unknown key that reads as 0) drops the broken
// pair instead of putting a NUL or a control byte into the field.
TEST_F(LineEditor, ASpecialKeyAfterALeadByteDropsTheBrokenPair)
{
    for (const pc::KeyData special : {pc::KeyData{0x69, 0}, pc::KeyData{0x70, 0}}) {
        type("\x8a");
        pc::kb_push(special);
        type("x");
        press({KEY_ENTER});
        edit("abc");
        EXPECT_STREQ(field, "xbc") << int(special.scan);
    }
}

// What a terminal shows of row y from column x: a character only where
// both its halves stand paired, a blank for a broken half.
std::string shown(int x, int y, int n)
{
    const pc::TextScreen& s = pc::text_screen();
    std::string out;
    for (int c = x; c < x + n; ++c) {
        const pc::Cell& cell = s.at(c, y);
        if (cell.half == pc::Half::lead && c < pc::kColumns && s.at(c + 1, y).half == pc::Half::trail) {
            out += static_cast<char>(cell.byte);
            out += static_cast<char>(s.at(++c, y).byte);
        } else {
            out += cell.half == pc::Half::single ? static_cast<char>(cell.byte) : ' ';
        }
    }
    return out;
}

// Overtyping shifts which cells pair up; after every key the screen shows
// what the field holds.
TEST_F(LineEditor, TheScreenFollowsTheFieldKeyByKey)
{
    const struct {
        const char* typed;
        const char* screen;
    } steps[] = {
        {"", "よう     "},
        {"a", "a う     "},
        {"aか", "aか      "},
        {"aかき", "aかき    "},
        {"aかきx", "aかきx   "},
    };
    for (const auto& step : steps) {
        type(step.typed);
        edit_open("よう");
        EXPECT_EQ(shown(21, 11, 9), step.screen) << step.typed;
    }
}

// DEL takes the character under the cursor out, a double-byte character
// whole, and the rest of the field moves left under the cursor; no byte of
// the key goes into the field.
TEST_F(LineEditor, DeleteTakesTheCharacterUnderTheCursorOut)
{
    expect_edits(
        {
            {"the first letter", "abc", {KEY_DEL}, "", "bc", "bc       "},
            {"a letter inside", "abc", {KEY_RIGHT, KEY_DEL}, "", "ac", "ac       "},
            {"a kanji whole", "字ab", {KEY_DEL}, "", "ab", "ab       "},
            {"a kanji after a letter", "a字b", {KEY_RIGHT, KEY_DEL}, "", "ab", "ab       "},
            {"the kanji after moves left whole", "a字b", {KEY_DEL}, "", "字b", "字b      "},
            {"twice, and typing goes on at the cursor", "abcd", {KEY_DEL, KEY_DEL}, "x", "xd", "xd       "},
            {"the blank after the text", "ab", {KEY_RIGHT, KEY_RIGHT, KEY_DEL}, "", "ab", "ab       "},
            {"an empty field", "", {KEY_DEL}, "", "", "         "},
            {"the text past the field stays", "abcdefghij", {KEY_DEL}, "", "bcdefgh ij", "bcdefgh i"},
            {"past the field's last byte", "12345678", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT,
                                                        KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DEL},
             "", "12345678", "12345678 "},
        },
        [] { return shown(21, 11, 9); });
}

TEST_F(LineEditor, ATextLongerThanTheFieldComesBackBeyondItUnchanged)
{
    type("XY");
    press({KEY_ENTER});
    edit("abcdefghijkl   ", 4);
    EXPECT_STREQ(field, "XYcdefghijkl");
    // The guide blanked only the field and its extra cell.
    EXPECT_EQ(screen_row(11).substr(20, 16), "     fghijkl    ");
}

// A field without room takes nothing and writes nothing past its one
// guide cell, whatever length the caller gave.
TEST_F(LineEditor, AFieldWithoutRoomTakesNoTyping)
{
    for (int length : {0, -1}) {
        pc::text_screen().clear();
        type("abc漢");
        press({KEY_RIGHT, KEY_ENTER});
        EXPECT_EQ(edit("", length), ED98_NEXT) << length;
        EXPECT_STREQ(field, "") << length;
        EXPECT_EQ(screen_row(11), std::string(80, ' ')) << length;
    }
    type("xy");
    press({KEY_RIGHT, KEY_ENTER});
    edit("kept", 0);
    EXPECT_STREQ(field, "kept");
}

TEST_F(LineEditor, TheCursorStopsOnTheCellAfterTheField)
{
    type("12345678");
    try {
        edit("");
        FAIL();
    } catch (const KeysRanOut&) {
    }
    EXPECT_EQ(pc::text_screen().cursor_x(), 29);
}

}  // namespace

// The key loop both programs' views run: keys missing from the table and
// actions that stay read the next key; the cursor is hidden while a key is
// awaited and comes back on after a leaving action, or before it for a
// table that asks for that, and not at all for an action that leaves it
// hidden.
namespace key_loop_test {

bool cursor_during_action;
int stays_left;

int stay_twice()
{
    cursor_during_action = pc::text_screen().cursor_shown();
    return stays_left-- > 0 ? STAY : 7;
}
int leave_hidden()
{
    cursor_during_action = pc::text_screen().cursor_shown();
    return 8 + CURSOR_STAYS_HIDDEN;
}

const key_action actions[] = {{'a', stay_twice}, {'h', leave_hidden}, {KEY_F6, go_to<9>}};

}  // namespace key_loop_test

TEST_F(Console, TheKeyLoopRunsTheTableUntilAKeyLeaves)
{
    using namespace key_loop_test;
    struct Case {
        const char* name;
        const char* typed;
        cursor_back when;
        int mode;
        bool cursor_in_action, cursor_after;
    } cases[] = {
        {"staying actions and unknown keys read on", "xaza", cursor_back::after_action, 7, false, true},
        {"the cursor on before the action", "a", cursor_back::before_action, 7, true, true},
        {"an action that leaves the cursor hidden", "h", cursor_back::after_action, 8, false, false},
    };
    for (const Case& c : cases) {
        stays_left = std::strlen(c.typed) > 1 ? 1 : 0;
        cursor_during_action = !c.cursor_in_action;
        pc::text_screen().show_cursor(true);
        type(c.typed);
        type("q");  // left unread when the loop ends where it should
        EXPECT_EQ(run_key_loop(actions, c.when), c.mode) << c.name;
        EXPECT_EQ(cursor_during_action, c.cursor_in_action) << c.name;
        EXPECT_EQ(pc::text_screen().cursor_shown(), c.cursor_after) << c.name;
        EXPECT_EQ(cgetch(), 'q') << c.name;
    }
    press({KEY_F6});
    EXPECT_EQ(run_key_loop(actions), 9);
}
