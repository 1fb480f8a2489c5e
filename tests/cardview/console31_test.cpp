// The PC/AT console: output through the console driver, the key table with
// PC/AT scan codes, and the byte-wise line editor, driven by scripted keys.
#include <cstdio>
#include <cstring>

#include "console/CGETCH.h"
#include "console/ED31.h"
#include "console/IW.h"
#include "line_editor_fixture.h"
#include "support.h"

namespace {

class Console31 : public MachineTest {};

TEST_F(Console31, ReverseVideoIsSwitchedBySequencesAndOutlastsALineFeed)
{
    iw_gotoxy(1, 5);
    iw_reverse(1);
    iw_printf("ab\ncd");
    iw_reverse(0);
    iw_printf("e");
    EXPECT_EQ(screen_row(5), padded("ab"));
    EXPECT_EQ(screen_row(6), padded("cde"));
    EXPECT_EQ(screen_attrs(5), "RR" + std::string(78, 'N'));
    EXPECT_EQ(screen_attrs(6), "RRN" + std::string(77, 'N'));
}

TEST_F(Console31, PrintfWritesTextUnchangedAndWrapsAfterColumnEighty)
{
    iw_gotoxy(1, 3);
    EXPECT_EQ(iw_printf("%s", "100%d"), 5);
    EXPECT_EQ(screen_row(3), padded("100%d"));
    iw_gotoxy(1, 7);
    iw_printf("%s", std::string(80, '-').c_str());
    EXPECT_EQ(pc::text_screen().cursor_x(), 1);
    EXPECT_EQ(pc::text_screen().cursor_y(), 8);
}

TEST_F(Console31, ErrorExitHidesTheKeyRowRingsAndEndsWithStatusOne)
{
    iw_reverse(1);
    try {
        iw_error_exit("Memory allocation error occured in _iw_printf (IW)");
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_FALSE(pc::text_screen().function_row_shown());
    EXPECT_EQ(pc::text_screen().take_bells(), 1);
    EXPECT_EQ(screen_row(2), padded("Memory allocation error occured in _iw_printf (IW)"));
    EXPECT_EQ(screen_attrs(2), std::string(80, 'N'));
}

// The keys as the PC/AT keyboard BIOS reports them: (scan code, character
// code).
TEST_F(Console31, KeyCodes)
{
    struct Case {
        pc::KeyData key;
        int code;
    } cases[] = {
        {{0x1C, 13}, KEY_ENTER},  {{0x32, 13}, KEY_ENTER},  // Enter and Ctrl+M
        {{0x01, 27}, KEY_ESC},    {{0x0E, 8}, KEY_BS},      {{0x0F, 9}, KEY_TAB},
        {{0x52, 0}, KEY_INS},     {{0x47, 0}, KEY_HOME},    {{0x54, 0}, KEY_HELP},  // Shift+F1
        {{0x48, 0}, KEY_UP},      {{0x50, 0}, KEY_DOWN},    {{0x4B, 0}, KEY_LEFT},
        {{0x4D, 0}, KEY_RIGHT},   {{0x49, 0}, KEY_ROLL_UP}, {{0x51, 0}, KEY_ROLL_DOWN},
        {{0x3B, 0}, KEY_F1},      {{0x3C, 0}, KEY_F2},      {{0x3D, 0}, KEY_F3},
        {{0x3E, 0}, KEY_F4},      {{0x3F, 0}, KEY_F5},      {{0x40, 0}, KEY_F6},
        {{0x41, 0}, KEY_F7},      {{0x42, 0}, KEY_F8},      {{0x43, 0}, KEY_F9},
        {{0x44, 0}, KEY_F10},     {{0x53, 0}, KEY_DEL},
        {{0x1B, 0}, KEY_ESC},     {{0x09, 0}, KEY_TAB},     {{0x08, 0}, KEY_BS},
        // End, Shift+F2, Shift+F10, Alt+A, F11: not in the table.
        {{0x4F, 0}, KEY_NONE},    {{0x55, 0}, KEY_NONE},    {{0x5D, 0}, KEY_NONE},
        {{0x1E, 0}, KEY_NONE},    {{0x85, 0}, KEY_NONE},    {{0x00, 0}, KEY_NONE},
        // The PC-9801's scan codes mean nothing here: its f1 is 0x62.
        {{0x62, 0}, KEY_NONE},
        // Control characters read as the special key of that number.
        {{0x20, 4}, KEY_UP},      {{0x25, 11}, KEY_ROLL_UP}, {{0x1F, 19}, KEY_F6},
        {{0x1E, 'a'}, 'a'},
    };
    for (const Case& c : cases) {
        pc::kb_push(c.key);
        EXPECT_EQ(cgetch(), c.code) << int(c.key.scan) << "/" << int(c.key.code);
    }
}

TEST_F(Console31, TheKeyTableHasEveryKeyOnceWithDistinctScanCodes)
{
    int rows = 0;
    for (const f_keycode* row = keytab; row->scancode != 0; ++row, ++rows)
        for (const f_keycode* other = keytab; other != row; ++other) {
            EXPECT_NE(other->scancode, row->scancode) << rows;
            EXPECT_NE(other->keycode, row->keycode) << rows;
        }
    EXPECT_EQ(rows, 23);
    EXPECT_EQ(keytab[23].keycode, 0);
}

class LineEditor31 : public LineEditorTest {};

TEST_F(LineEditor31, ShowsTheFieldInReverseAndBlanksItAtTheEnd)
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

TEST_F(LineEditor31, EndingKeys)
{
    struct Case {
        int key;
        int result;
        const char* field;
    } cases[] = {
        {KEY_ESC, 0, "old"},   {KEY_UP, -1, "new"},  {KEY_DOWN, 1, "new"},
        {KEY_ENTER, 1, "new"}, {KEY_TAB, 3, "new"},  {KEY_F2, 12, "new"},
        {KEY_F3, 13, "new"},   {KEY_F4, 14, "new"},  {KEY_F6, 10, "old"},
    };
    for (const Case& c : cases) {
        type("new");
        press({c.key});
        EXPECT_EQ(edit("old"), c.result) << c.key;
        EXPECT_STREQ(field, c.field) << c.key;
    }
}

TEST_F(LineEditor31, IgnoredKeysChangeNothing)
{
    press({KEY_F1, KEY_F5, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_HOME, KEY_INS,
           KEY_HELP, 0, 1, 0x1F, 0xFD, 0xFF, KEY_ENTER});
    edit("abc");
    EXPECT_STREQ(field, "abc");
}

// Every byte is one cell: the cursor moves by bytes, and a byte typed over
// half of a double-byte character replaces only that byte.
TEST_F(LineEditor31, ByteWiseEditing)
{
    struct Case {
        const char* name;
        const char* initial;
        std::initializer_list<int> moves;  // keys before the typing
        const char* typed;
        const char* result;
    } cases[] = {
        {"typing overwrites", "abcd", {}, "xy", "xycd"},
        {"the field takes its length and no more", "", {}, "123456789", "12345678"},
        {"RIGHT stops on the blank after the text", "ab", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "c", "abc"},
        {"RIGHT does nothing on an empty field", "", {KEY_RIGHT}, "z", "z"},
        {"LEFT and BS move back one byte and delete nothing", "abc", {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_BS},
         "x", "xbc"},
        {"LEFT at the start stays", "ab", {KEY_LEFT}, "x", "xb"},
        {"RIGHT goes onto the second byte of a kanji", "\x8A\xBF" "a", {KEY_RIGHT}, "x", "\x8Ax" "a"},
        {"a kanji typed fills two cells", "abcd", {KEY_RIGHT}, "漢", "a漢d"},
        {"a kanji in the last byte keeps only its lead byte", "1234567", {}, "1234567漢", "1234567\x8A"},
        {"blanks only come back empty", "abc", {}, "   ", ""},
        {"trailing blanks are removed", "a", {KEY_RIGHT}, "b  ", "ab"},
    };
    for (const Case& c : cases) {
        press(c.moves);
        type(c.typed);
        press({KEY_ENTER});
        edit(c.initial);
        EXPECT_STREQ(field, c.result) << c.name;
    }
}

// DEL takes the character under the cursor out, a double-byte character
// whole, also with the cursor on its second byte (the cursor then goes back
// to where the character began), and the rest of the field moves left; no
// byte of the key goes into the field.
TEST_F(LineEditor31, DeleteTakesTheCharacterUnderTheCursorOut)
{
    expect_edits(
        {
            {"the first letter", "abc", {KEY_DEL}, "", "bc", "bc       "},
            {"a letter inside", "abc", {KEY_RIGHT, KEY_DEL}, "", "ac", "ac       "},
            {"a kanji whole", "\x8A\xBF" "ab", {KEY_DEL}, "", "ab", "ab       "},
            {"a kanji from its second byte", "a\x8A\xBF" "b", {KEY_RIGHT, KEY_RIGHT, KEY_DEL}, "x", "ax", "ax       "},
            {"a lead byte without its second", "ab\x8A", {KEY_RIGHT, KEY_RIGHT, KEY_DEL}, "", "ab", "ab       "},
            {"twice, and typing goes on at the cursor", "abcd", {KEY_DEL, KEY_DEL}, "x", "xd", "xd       "},
            {"an empty field", "", {KEY_DEL}, "", "", "         "},
            {"past the field's last byte", "12345678", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT,
                                                        KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DEL},
             "", "12345678", "12345678 "},
        },
        [] { return screen_row(11).substr(20, 9); });
}

TEST_F(LineEditor31, AFullFieldTakesNoMoreUntilTheCursorMovesBack)
{
    type("12345678");
    edit_open("");
    EXPECT_EQ(pc::text_screen().cursor_x(), 29);

    type("12345678");
    press({KEY_BS});
    type("YZ");
    press({KEY_ENTER});
    edit("");
    EXPECT_STREQ(field, "1234567Y");
}

// A field without room (length 0, or a negative length) takes no typing and
// never writes past its end.
TEST_F(LineEditor31, AFieldWithoutRoomTakesNoTyping)
{
    for (int length : {0, -1}) {
        type("abc");
        press({KEY_RIGHT, KEY_ENTER});
        EXPECT_EQ(edit("", length), ED31_NEXT) << length;
        EXPECT_STREQ(field, "") << length;
    }
}

// The cursor goes no further than the cell after the field, where typing
// is ignored; what lies beyond comes back as it was.
TEST_F(LineEditor31, ATextLongerThanTheFieldComesBackBeyondItUnchanged)
{
    press({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
    type("XY");
    press({KEY_ENTER});
    edit("abcdefghijkl   ", 4);
    EXPECT_STREQ(field, "abcXefghijkl");

    press({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
    type("X");
    press({KEY_ENTER});
    edit("abcdefghijkl", 4);
    EXPECT_STREQ(field, "abcdefghijkl");
}

// A control byte from a stored field must not reach the console driver as
// one: ESC would start a sequence, a line feed would move the rest.
TEST_F(LineEditor31, ControlBytesOfTheFieldShowAsBlanks)
{
    edit_open("a\x1b[7mb\nc");
    EXPECT_EQ(screen_row(11), padded("a [7mb c ", 21));
    EXPECT_EQ(screen_row(12), std::string(80, ' '));
    EXPECT_EQ(screen_attrs(11), std::string(20, 'N') + std::string(9, 'R') + std::string(51, 'N'));
}

}  // namespace
