// The standard view, the card editor, the launchers and the mode loop of
// cardview, driven by scripted keys over a small card file.
#include <filesystem>
#include <string>
#include <vector>

#include "cardview/EXECCOM.h"
#include "cardview/MODES.h"
#include "cardview/SCREEN.h"
#include "cardview/SET_DATA.h"
#include "cardview/VIEWMAIN.h"
#include "console/CGETCH.h"
#include "console/IW.h"
#include "platform/command.h"
#include "golden.h"
#include "view_fixture.h"

namespace {

// Card 1 leads to 2 and 3 and, through choice 5, past the end of the file;
// card 2 leads to 3.
class View : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        c_data one = titled_card(1, "ようこそ　カードの森へ");
        SET(one, MOD_YMD, "26/12/20");
        SET(one, NEXT_CARD1, "0000002");
        SET(one, NEXT_CARD2, "0000003");
        SET(one, NEXT_CARD5, "0000040");
        SET(one, TEXT_CARD11, "二枚目のカードへ");
        SET(one, TEXT_CARD12, "ﾊﾝｶｸ half-width");
        SET(one, TEXT_CARD21, "三枚目のカードへ");
        SET(one, DOC_NAME01, "guide.txt");
        SET(one, EXE_NAME01, "date");
        SET(one, DOC_NAME02, "");
        SET(one, EXE_NAME05, "ls -l");
        c_data two = titled_card(2, "二枚目");
        SET(two, NEXT_CARD1, "0000003");
        write_deck({one, two, titled_card(3, "三枚目")});
        read_card_data();
        pc::set_command_stand_in([this](std::string_view line) {
            commands.emplace_back(line);
            return 0;
        });
    }

    void TearDown() override
    {
        pc::set_command_stand_in(nullptr);
        ViewTest::TearDown();
    }

    // One turn of the mode loop.
    int turn(int mode, std::initializer_list<int> keys)
    {
        press(keys);
        disp_screen(mode);
        switch (mode) {
        case MODE_CARD_EDIT:
            return set_config_data();
        case MODE_EXEC:
            return exec_command();
        case MODE_TYPE:
            return type_doc();
        default:
            return show_config_data();
        }
    }
    int view(std::initializer_list<int> keys) { return turn(MODE_STANDARD, keys); }

    // The editor field that is active when the keys have run out: the one
    // whose first cell shows the guide in reverse video.
    int editor_field_after(std::initializer_list<int> keys)
    {
        EXPECT_THROW(turn(MODE_CARD_EDIT, keys), KeysRanOut);
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (pc::text_screen().at(card_cells[i].x, card_cells[i].y).attr == pc::Attr::reverse)
                return i;
        return -1;
    }

    std::string current() const { return CARD->CARD_NO; }
    static std::string history()
    {
        return std::string(OLD_NO1) + " " + OLD_NO2 + " " + OLD_NO3 + " " + OLD_NO4 + " " + OLD_NO5;
    }

    std::vector<std::string> commands;
};

// --- The standard view ---------------------------------------------------

TEST_F(View, PaintsTheWholeCard)
{
    EXPECT_EQ(view({KEY_F6}), MODE_EXIT);
    expect_screen("standard_view");
    EXPECT_TRUE(pc::text_screen().cursor_shown());
}

TEST_F(View, KeysThatLeaveTheView)
{
    const struct {
        int key;
        int mode;
    } cases[] = {
        {KEY_F3, MODE_CARD_EDIT}, {'+', MODE_CARD_EDIT}, {KEY_F4, MODE_EXEC},
        {KEY_F5, MODE_TYPE},      {KEY_F6, MODE_EXIT},   {'-', MODE_EXIT},
    };
    const std::string before = deck();
    for (const auto& c : cases) {
        EXPECT_EQ(view({c.key}), c.mode) << c.key;
        EXPECT_EQ(current(), "0000001") << c.key;
    }
    EXPECT_EQ(history(), "0000001 0000001 0000001 0000001 0000001");
    EXPECT_EQ(deck(), before);
}

// No paging, no star, no letter keys, no f1: the full program's keys do
// nothing here.
TEST_F(View, KeysThatDoNothing)
{
    EXPECT_EQ(view({KEY_F1, KEY_F8, KEY_F9, KEY_F10, KEY_UP, KEY_DOWN, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_LEFT,
                    KEY_ENTER, KEY_ESC, KEY_HELP, 'L', 'D', 'N', 'X', '0', '6', '/', 0, '-'}),
              MODE_EXIT);
    EXPECT_EQ(current(), "0000001");
    EXPECT_EQ(history(), "0000001 0000001 0000001 0000001 0000001");
}

TEST_F(View, TheCursorIsHiddenWhileWaitingAndShownWhenAKeyActs)
{
    EXPECT_THROW(view({KEY_F1}), KeysRanOut);
    EXPECT_FALSE(pc::text_screen().cursor_shown());
    view({'1'});
    EXPECT_TRUE(pc::text_screen().cursor_shown());
}

TEST_F(View, DigitsFollowChoicesAndF7GoesBack)
{
    EXPECT_EQ(view({'1'}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000002");
    EXPECT_EQ(view({'1'}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000003");
    EXPECT_EQ(history(), "0000002 0000001 0000001 0000001 0000001");
    EXPECT_EQ(view({KEY_F7}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000002");
    view({KEY_F7});
    EXPECT_EQ(current(), "0000001");
    view({KEY_F7});
    EXPECT_EQ(current(), "0000001");
}

TEST_F(View, FollowingPastTheEndShowsABlankCardAndTheMessage)
{
    view({'5'});
    EXPECT_EQ(current_card(), record_bytes(blank_record(40)));
    view({'1'});  // a blank card's choices lead to card 1
    EXPECT_EQ(current(), "0000001");
    view({KEY_F7});
    EXPECT_EQ(current(), "0000040");
    EXPECT_THROW(view({}), KeysRanOut);
    EXPECT_EQ(screen_row(21), padded("未登録です", 7));
    EXPECT_EQ(deck().size(), 3 * CARD_SIZE);
}

// A next-card number written without its leading zeros (by hand, or by
// another tool) leads to the card it names; storing it then writes that
// card as it is, and the reference is left as written.
TEST_F(View, AShortNextCardNumberLeadsToItsCard)
{
    std::memset(CARD->NEXT_CARD1, 0, sizeof CARD->NEXT_CARD1);
    std::memcpy(CARD->NEXT_CARD1, "2", 1);
    EXPECT_EQ(view({'*'}), MODE_STANDARD);
    const std::string before = deck();
    view({'1'});
    EXPECT_EQ(current_card(), before.substr(CARD_SIZE, CARD_SIZE));
    EXPECT_STREQ(msg, std::string(50, ' ').c_str());
    EXPECT_EQ(history(), "0000001 0000001 0000001 0000001 0000001");
    EXPECT_EQ(view({KEY_F2}), MODE_STANDARD);
    EXPECT_EQ(deck(), before);
}

TEST_F(View, StoringFromTheViewWritesTheCardAsShown)
{
    view({'5'});
    EXPECT_EQ(view({'*'}), MODE_STANDARD);
    EXPECT_EQ(deck().size(), 40 * CARD_SIZE);
    EXPECT_EQ(deck().substr(39 * CARD_SIZE), record_bytes(blank_record(40)));
    EXPECT_EQ(deck().substr(3 * CARD_SIZE, 36 * CARD_SIZE), std::string(36 * CARD_SIZE, '\0'));

    const std::string before = deck();
    view({KEY_F7});
    EXPECT_EQ(view({KEY_F2}), MODE_STANDARD);
    EXPECT_EQ(deck(), before);  // card 1 rewritten as it was
}

// Invalid Shift-JIS from the file (a lead byte at a field's end, a lead
// byte before a blank, a stray trail byte) and control bytes never move the
// frame: every rule stays whole in its columns.
TEST_F(View, OddBytesInTheFieldsLeaveTheFrameWhole)
{
    c_data odd = *CARD;
    std::memset(odd.TITLE, 'T', 41);
    odd.TITLE[41] = '\x88';
    SET(odd, TEXT_CARD11, "\x88 \xA0\x40 lone");
    SET(odd, TEXT_CARD12, "\x1b[7m\ncontrol\r\a");
    SET(odd, EXE_NAME01, "\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc");
    *CARD = odd;
    disp_screen(MODE_STANDARD);
    const std::string rule = screen_row(8);
    EXPECT_THROW(view({}), KeysRanOut);
    pc::TextScreen& screen = pc::text_screen();
    for (int y = 3; y <= 19; ++y)
        for (int x : {2, 78}) {
            EXPECT_EQ(screen.at(x, y).half, pc::Half::lead) << x << "," << y;
            EXPECT_EQ(screen.at(x + 1, y).half, pc::Half::trail) << x + 1 << "," << y;
        }
    for (int y : {6, 7})
        for (int x : {50, 68})
            EXPECT_EQ(screen.at(x, y).half, pc::Half::lead) << x << "," << y;
    EXPECT_EQ(screen_attrs(7), std::string(80, 'N'));
    EXPECT_EQ(screen_row(8), rule);
    EXPECT_EQ(screen.take_bells(), 0);
    EXPECT_EQ(record_bytes(*CARD), record_bytes(odd));
}

// A card number 0 from a next-card field: the blank card 0000000, which
// cannot be stored.
TEST_F(View, CardZeroShowsBlankAndIsRefused)
{
    c_data zero_link = *CARD;
    SET(zero_link, NEXT_CARD3, "0000000");
    *CARD = zero_link;
    view({'3'});
    EXPECT_EQ(current_card(), record_bytes(blank_record(0)));
    EXPECT_STREQ(msg, "未登録です");
    view({KEY_F2});
    EXPECT_EQ(deck().size(), 3 * CARD_SIZE);
    EXPECT_THROW(view({}), KeysRanOut);
    EXPECT_EQ(screen_row(21), padded("入力番号のエラーですね。", 7));
}

// --- The card editor -----------------------------------------------------

// Where TAB goes from each of the 28 fields: to the right along a row, and
// from a choice's next card to the first line of the next choice.
TEST_F(View, TabJumpsAlongTheRows)
{
    const int tab_to[FIELD_COUNT] = {1,  2,  3,  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                     23, 24, 24, 25, 25, 26, 26, 27, 27, 5,  7,  9,  11, 0};
    for (int from = 0; from < FIELD_COUNT; ++from) {
        for (int i = 0; i < from; ++i)
            press({KEY_DOWN});
        EXPECT_EQ(editor_field_after({KEY_TAB}), tab_to[from]) << "from field " << from;
    }
}

TEST_F(View, UpAndDownWalkTheFieldsAndWrapAround)
{
    EXPECT_EQ(editor_field_after({}), 0);
    EXPECT_EQ(editor_field_after({KEY_UP}), 27);
    EXPECT_EQ(editor_field_after({KEY_UP, KEY_DOWN, KEY_DOWN}), 1);
    EXPECT_EQ(editor_field_after({KEY_ENTER, KEY_ENTER, KEY_UP}), 1);
    // ESC, f3, f4, f5 and f8 edit the same field again; none ends the editor.
    EXPECT_EQ(editor_field_after({KEY_DOWN, KEY_ESC, KEY_F3, KEY_F4, KEY_F5, KEY_F8, KEY_F1}), 1);
}

// The card number and the next-card numbers leave the editor as seven
// digits of at least 1, whatever key left them.
TEST_F(View, NumberFieldsAreNormalised)
{
    const struct {
        const char* typed;
        int key;
        const char* number;
    } cases[] = {
        {"5      ", KEY_ENTER, "0000005"}, {"0000000", KEY_ENTER, "0000001"},
        {"-5     ", KEY_ENTER, "0000001"}, {"abc    ", KEY_ENTER, "0000001"},
        {"       ", KEY_ENTER, "0000001"}, {"9999999", KEY_ENTER, "9999999"},
        {"12", KEY_ENTER, "1200001"},       {"0000000", KEY_ESC, "0000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        set_aaa("0000001");
        read_card_data();
        SET(*CARD, NEXT_CARD1, "0000000");
        type(c.typed);
        press({c.key});
        EXPECT_THROW(turn(MODE_CARD_EDIT, {}), KeysRanOut);
        EXPECT_STREQ(CARD->CARD_NO, c.number);
        press({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_ESC});
        EXPECT_THROW(get_net_config_data(), KeysRanOut);
        EXPECT_STREQ(CARD->NEXT_CARD1, "0000001");
    }
}

// The date is a field like the others: what is typed is stored, and the
// store does not stamp today's date over it.
TEST_F(View, StoringWritesTheFieldsAsTypedTheDateIncluded)
{
    const std::string before = deck();
    c_data expected = *CARD;
    type("5      ");
    press({KEY_ENTER});
    type("日本語のカード");
    press({KEY_TAB});
    type("99/01/02");
    press({KEY_TAB, KEY_TAB});  // to the document name of choice 1
    type("readme.txt  ");
    press({KEY_F2});
    EXPECT_EQ(turn(MODE_CARD_EDIT, {}), MODE_STANDARD);
    EXPECT_EQ(status, EDIT_STORED);

    SET(expected, CARD_NO, "0000005");
    std::memcpy(expected.TITLE, "日本語のカード", std::strlen("日本語のカード"));
    SET(expected, MOD_YMD, "99/01/02");
    SET(expected, DOC_NAME01, "readme.txt");
    EXPECT_EQ(current_card(), record_bytes(expected));
    EXPECT_STREQ(aaa, "0000005");
    const std::string file = deck();
    ASSERT_EQ(file.size(), 5 * CARD_SIZE);
    EXPECT_EQ(file.substr(4 * CARD_SIZE), record_bytes(expected));
    EXPECT_EQ(file.substr(3 * CARD_SIZE, CARD_SIZE), std::string(CARD_SIZE, '\0'));
    EXPECT_EQ(file.substr(0, 3 * CARD_SIZE), before);
}

// f6 gives the card back as the editor found it, the fields already left
// included; a store from the view then writes nothing new.
TEST_F(View, F6GivesTheCardBackAsItWasEntered)
{
    const std::string before = deck();
    const std::string entered = current_card();
    press({KEY_DOWN});
    type("A changed title                           ");
    press({KEY_ENTER});
    type("99/99/99");
    press({KEY_F6});
    EXPECT_EQ(turn(MODE_CARD_EDIT, {}), MODE_STANDARD);
    EXPECT_EQ(status, EDIT_ABANDONED);
    EXPECT_EQ(current_card(), entered);
    EXPECT_EQ(view({KEY_F2}), MODE_STANDARD);
    EXPECT_EQ(deck(), before);
}

TEST_F(View, ARefusedStoreKeepsTheEditedCardAndShowsWhy)
{
    const std::string before = deck();
    type("9999999");
    press({KEY_F2});
    EXPECT_EQ(turn(MODE_CARD_EDIT, {}), MODE_STANDARD);
    EXPECT_STREQ(CARD->CARD_NO, "9999999");
    EXPECT_STREQ(CARD->TITLE, "ようこそ　カードの森へ");
    EXPECT_EQ(deck(), before);
    EXPECT_THROW(view({}), KeysRanOut);
    EXPECT_EQ(screen_row(21), padded("入力番号が大きいです。", 7));
}

TEST_F(View, TheEditorScreen)
{
    press({KEY_DOWN, KEY_RIGHT, KEY_RIGHT});
    EXPECT_THROW(turn(MODE_CARD_EDIT, {}), KeysRanOut);
    expect_screen("card_editor");
    EXPECT_EQ(pc::text_screen().cursor_x(), 27);
    EXPECT_EQ(pc::text_screen().cursor_y(), 3);
}

// --- The launchers -------------------------------------------------------

TEST_F(View, LaunchersAskForTheChoiceAndRunItsLine)
{
    const struct {
        int mode;
        int key;
        const char* line;  // nullptr: nothing is run
    } cases[] = {
        {MODE_EXEC, '1', "date"},
        {MODE_EXEC, '5', "ls -l"},
        {MODE_EXEC, '3', "           "},  // a blank card's command, unchanged
        {MODE_TYPE, '1', "type guide.txt | more"},
        {MODE_TYPE, '2', "type  | more"},
        {MODE_EXEC, KEY_ESC, nullptr},
        {MODE_TYPE, KEY_ENTER, nullptr},
        {MODE_EXEC, '6', nullptr},
        {MODE_TYPE, '0', nullptr},
        {MODE_EXEC, KEY_F5, nullptr},  // a function key reads as the character 0
        {MODE_TYPE, KEY_F4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.key));
        commands.clear();
        if (c.line)
            press({c.key, 'x'});  // the choice, then the key after the command
        else
            press({c.key, 'y'});
        EXPECT_EQ(turn(c.mode, {}), MODE_STANDARD);
        EXPECT_EQ(commands, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        // The key after the command was read; without a command it was not.
        if (c.line)
            EXPECT_THROW(cgetch(), KeysRanOut);
        else
            EXPECT_EQ(cgetch(), 'y');
    }
}

TEST_F(View, ThePromptStandsOnTheMessageRow)
{
    const struct {
        int mode;
        const char* prompt;
    } cases[] = {
        {MODE_EXEC, "実行する番号を入力してください。"},
        {MODE_TYPE, "参照する番号を入力してください。"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(turn(c.mode, {}), KeysRanOut);
        EXPECT_EQ(screen_row(21), padded(c.prompt, 7));
        EXPECT_EQ(screen_row(3).substr(6, 7), "0000001");
        EXPECT_STREQ(msg, std::string(49, ' ').c_str());
    }
}

// The screen is cleared before the command, a line feed follows its output,
// and the key wait after it comes with the function-key row hidden again.
TEST_F(View, TheCommandRunsOnACleanScreenAndAKeyIsAwaitedAfterIt)
{
    std::vector<std::string> seen;
    pc::set_command_stand_in([&seen](std::string_view) {
        for (int y = 1; y <= 25; ++y)
            seen.push_back(screen_row(y));
        pc::text_screen().show_function_row(true);
        iw_printf("output");
        return 0;
    });
    press({'1'});
    EXPECT_THROW(turn(MODE_EXEC, {}), KeysRanOut);
    EXPECT_EQ(seen, std::vector<std::string>(25, std::string(80, ' ')));
    EXPECT_EQ(screen_row(1), padded("output"));
    EXPECT_EQ(pc::text_screen().cursor_y(), 2);
    EXPECT_EQ(pc::text_screen().cursor_x(), 1);
    EXPECT_FALSE(pc::text_screen().function_row_shown());
}

// Nothing brings the start directory back after a launch: a command that
// changes it leaves it changed, and the card file is then the one there.
TEST_F(View, ACommandThatChangesTheDirectoryLeavesItChanged)
{
    std::filesystem::create_directory("sub");
    pc::set_command_stand_in([](std::string_view) {
        std::filesystem::current_path("sub");
        return 0;
    });
    const auto start = std::filesystem::current_path();
    press({'1', ' '});
    turn(MODE_EXEC, {});
    EXPECT_EQ(std::filesystem::current_path(), start / "sub");
    view({'1'});
    EXPECT_TRUE(std::filesystem::exists(start / "sub" / kCardFile));
    EXPECT_EQ(current_card(), record_bytes(blank_record(2)));
}

// --- The mode loop -------------------------------------------------------

TEST_F(View, AFirstStartCreatesTheFileAndShowsBlankCardOne)
{
    std::filesystem::remove(kCardFile);
    std::memset(data_x, 0, sizeof data_x);  // as at the program's start
    EXPECT_THROW(viewmain(), KeysRanOut);
    EXPECT_TRUE(std::filesystem::exists(kCardFile));
    EXPECT_EQ(deck(), "");
    expect_screen("first_start");
    EXPECT_FALSE(pc::text_screen().function_row_shown());
}

// f6 ends the program at once: the screen cleared, the function-key row
// shown again, no key awaited, status 1.
TEST_F(View, F6EndsTheProgramAtOnceWithStatusOne)
{
    for (int key : {int{KEY_F6}, int{'-'}}) {
        press({'1', KEY_F4, KEY_ESC, key, 'x'});
        try {
            viewmain();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        for (int y = 1; y <= 25; ++y)
            EXPECT_EQ(screen_row(y), std::string(80, ' ')) << y;
        EXPECT_TRUE(pc::text_screen().function_row_shown());
        EXPECT_EQ(CARD->CARD_NO, std::string("0000002"));
        EXPECT_EQ(getch(), 'x');
    }
}

TEST_F(View, AModeWithoutAHandlerDoesNothing)
{
    for (int mode : {0, 3, 10, 12, 13, 14, 99}) {
        current_mode = mode;
        EXPECT_EQ(do_action(), 0) << mode;
    }
}

}  // namespace
