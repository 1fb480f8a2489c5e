// The function key menu: one key names the next screen; the current card
// stays, but f6 reads it again from the card file.
#include "cardsel/SHOWM.h"
#include "console/CGETCH.h"
#include "views_fixture.h"

namespace {

class FunctionMenu : public ViewsTest {};

TEST_F(FunctionMenu, EveryKey)
{
    const struct {
        // Held as an int, so a failed check prints the key as a number: 'C' shows as 67.
        int key;
        int mode;
    } cases[] = {
        {KEY_F1, MODE_MENU},    {KEY_F6, MODE_STANDARD},     {'C', MODE_DOUBLE_CHOICES},
        {'D', MODE_DOUBLE},     {'E', MODE_EDITOR},          {'F', MODE_TITLE_SEARCH},
        {'L', MODE_TITLE_LIST}, {'N', MODE_STANDARD},        {'S', MODE_LOG_SEARCH},
        {'X', MODE_DOS},
    };
    for (const auto& c : cases) {
        // Set again for each key, so a key that moved the card fails its own check and can't upset
        // the next case.
        go_to_card(3);
        EXPECT_EQ(turn(MODE_MENU, show_m_data, {c.key}), c.mode) << c.key;
        EXPECT_EQ(current(), "0000003") << c.key;
        EXPECT_EQ(history(), HISTORY) << c.key;
        EXPECT_TRUE(pc::text_screen().cursor_shown());
    }
}

TEST_F(FunctionMenu, OtherKeysAreIgnoredAndTheScreenStays)
{
    // The closing 'N' is the one key here that the menu answers, and it ends the turn. Were 'c'
    // taken as 'C', the turn would end early with MODE_DOUBLE_CHOICES.
    EXPECT_EQ(turn(MODE_MENU, show_m_data,
                   {'B', 'c', 'n', 's', '1', '0', KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F7,
                    KEY_F10, KEY_ENTER, KEY_ESC, 'N'}),
              MODE_STANDARD);
    expect_screen("function_menu");
    EXPECT_EQ(current(), "0000001");
}

TEST_F(FunctionMenu, F6ReadsTheCurrentCardAgain)
{
    // Changes the title in memory only, so the stored title can come back only through a fresh
    // read.
    SET(*CARD, TITLE, "not stored");
    EXPECT_EQ(turn(MODE_MENU, show_m_data, {KEY_F6}), MODE_STANDARD);
    EXPECT_STREQ(CARD->TITLE, "ようこそ　カードの森へ");
    EXPECT_EQ(MSG_CODE, 0);
}

}  // namespace
