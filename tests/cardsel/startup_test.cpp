// Start-up: the banner, the user setup and the first card, and the whole
// road from start to end through the mode loop.
#include <cstdlib>
#include <cstring>

#include "console/CGETCH.h"
#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_USER.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SELMAIN.h"
#include "cardsel/SHOW.h"
#include "cards_fixture.h"
#include "golden.h"

namespace {

class Startup : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        use_card_file("");
    }

    int setup()
    {
        disp_screen(MODE_USER_SETUP);
        return input_user(1);
    }
};

TEST_F(Startup, InitFirstSetsThePathsAndEmptyKeys)
{
    EXPECT_EQ(init_first(), MODE_USER_SETUP);
    EXPECT_STREQ(in_path, "a:\\kelmo\\log");
    std::string expected = "A:" + dir_;
    for (char& c : expected)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(std::string(ot_path), expected);
    for (char* key : {find_key_1, find_key_2, find_key_3, log_key_1, log_key_2})
        EXPECT_STREQ(key, "");
    EXPECT_FALSE(pc::text_screen().function_row_shown());
}

TEST_F(Startup, SetupReadsTheNameAndTheEditorThenCardOne)
{
    type("demo");
    press({KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(setup(), MODE_STANDARD);
    EXPECT_EQ(current_mode, MODE_STANDARD);
    EXPECT_STREQ(file_name, "demo.kun");
    EXPECT_STREQ(editer_name, "TYPE");
    EXPECT_EQ(file_bytes("demo.kun"), "");  // created empty
    EXPECT_STREQ(CARD->CARD_NO, "0000001");
    EXPECT_EQ(MSG_CODE, 4);
    expect_screen("user_setup_done");
}

TEST_F(Startup, AnEmptyNameIsAskedForAgain)
{
    press({KEY_ENTER, KEY_ESC});
    type("  ");
    press({KEY_ENTER});
    type("abcdefghij");
    press({KEY_ENTER, KEY_ESC});
    EXPECT_EQ(setup(), MODE_STANDARD);
    EXPECT_STREQ(file_name, "abcdefgh.kun");
}

TEST_F(Startup, ABlankedEditorFieldIsAskedForAgain)
{
    type("demo");
    press({KEY_ENTER});
    type("    ");
    press({KEY_ENTER});
    type("vi");
    press({KEY_ENTER});
    EXPECT_EQ(setup(), MODE_STANDARD);
    EXPECT_STREQ(editer_name, "vi");
}

TEST_F(Startup, F6InEitherFieldEndsTheProgram)
{
    press({KEY_F6});
    EXPECT_EQ(setup(), MODE_EXIT);
    type("demo");
    press({KEY_ENTER, KEY_F6});
    EXPECT_EQ(setup(), MODE_EXIT);
}

TEST_F(Startup, TheFirstViewShowsCardOneAndTheHighestNumber)
{
    std::vector<c_data> cards;
    for (long n = 1; n <= 7; ++n)
        cards.push_back(blank_record(n));
    SET(cards[0], TITLE, "はじめに");
    write_file("demo.kun", deck_bytes(cards));
    type("demo");
    press({KEY_ENTER, KEY_ENTER});
    setup();
    EXPECT_EQ(MAX_CARD_NO, 7);
    EXPECT_STREQ(max_card_no, "0000007");
    EXPECT_STREQ(CARD->TITLE, "はじめに");
    EXPECT_EQ(MSG_CODE, 0);
}

// A second setup in one run chooses a new card file: nothing of the first
// one may stay, neither its highest number nor its card 1, nor its limit
// for new cards.
TEST_F(Startup, ASecondSetupForgetsTheFirstCardFile)
{
    std::vector<c_data> cards;
    for (long n = 1; n <= 60; ++n)
        cards.push_back(blank_record(n));
    SET(cards[0], TITLE, "first deck");
    write_file("first.kun", deck_bytes(cards));
    write_file("small.kun", deck_bytes({blank_record(1), blank_record(2)}));
    struct Case {
        const char* name;
        const char* max_card_no;
        int msg_code;  // of the read of card 1
    } cases[] = {{"first", "0000060", 0}, {"small", "0000002", 0}, {"empty", "0000000", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.name);
        press({KEY_ENTER, KEY_ENTER});
        setup();
        EXPECT_STREQ(max_card_no, c.max_card_no);
        EXPECT_EQ(MAX_CARD_NO, std::atoi(c.max_card_no));
        EXPECT_EQ(MSG_CODE, c.msg_code);
        EXPECT_EQ(record_bytes(*CARD), record_bytes(std::string(c.name) == "first" ? cards[0] : blank_record(1)));
    }
    // The empty file's limit: card 51 is too far beyond its end.
    *CARD = blank_record(51);
    EXPECT_EQ(write_card_data(), 1);
    EXPECT_EQ(MSG_CODE, 5);
}

// The mode loop from the banner to the end: a key, the setup, card 1,
// f6, the banner again and a key.
TEST_F(Startup, FromTheBannerToTheEnd)
{
    press({' '});
    type("demo");
    press({KEY_ENTER, KEY_ENTER, KEY_F6, ' '});
    try {
        selmain();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_TRUE(pc::text_screen().function_row_shown());
    for (int y = 1; y <= 25; ++y)
        EXPECT_EQ(screen_row(y), std::string(80, ' ')) << y;
    EXPECT_STREQ(OLD_NO5, "0000001");
}

// 9, 15 and 16 are not modes of the program, and 12 ends it in the loop
// rather than through a handler; each of them, and any value past the
// table, starts over.
TEST_F(Startup, ModesWithoutAHandlerStartOver)
{
    for (short mode : {9, 12, 15, 16, 18, 99, -1}) {
        current_mode = mode;
        EXPECT_EQ(do_action(), MODE_START) << mode;
    }
}

}  // namespace
