// The title list: fifteen rows from the page top, the page top kept across
// the painting, paging by fifteen and the search going on from the list.
#include "cardsel/SHOWL.h"
#include "console/CGETCH.h"
#include "views_fixture.h"

namespace {

class TitleList : public ViewsTest {
protected:
    int list(std::initializer_list<int> keys) { return turn(MODE_TITLE_LIST, show_l_data, keys); }
};

TEST_F(TitleList, FifteenRowsFromThePageTop)
{
    go_to_card(2);
    const c_data before = *CARD;
    EXPECT_EQ(list({KEY_F6}), MODE_STANDARD);
    // f6 reads the page top again: the screen is what the painter left.
    expect_screen("title_list_page");
    expect_template_attributes();
    EXPECT_EQ(record_bytes(*CARD), record_bytes(before));
}

// Rows past the highest card number stay as the frame has them, and the
// cards past the positioning limit are painted without a trip to the file.
TEST_F(TitleList, RowsStopAtTheHighestCardNumber)
{
    go_to_card(9999990);
    EXPECT_EQ(list({KEY_F1}), MODE_MENU);
    EXPECT_EQ(screen_row(14).substr(6, 7), "9999999");
    EXPECT_EQ(screen_row(15).substr(6, 7), std::string(7, ' '));
    EXPECT_EQ(screen_row(15).substr(24, 54), std::string(54, ' '));
    EXPECT_EQ(current(), "9999990");
    EXPECT_EQ(file_bytes("deck.kun").size(), 5 * CARD_SIZE);
}

TEST_F(TitleList, EveryKey)
{
    const struct {
        long start;
        std::initializer_list<int> keys;
        int mode;
        const char* card;
        std::string history;
    } cases[] = {
        {1, {KEY_ROLL_UP}, MODE_TITLE_LIST, "0000016", pushed("0000001")},
        {1, {KEY_ROLL_DOWN}, MODE_TITLE_LIST, "0000001", pushed("0000001")},
        {16, {KEY_ROLL_DOWN}, MODE_TITLE_LIST, "0000001", pushed("0000016")},
        {17, {KEY_ROLL_DOWN}, MODE_TITLE_LIST, "0000002", pushed("0000017")},
        {9999985, {KEY_ROLL_UP}, MODE_TITLE_LIST, "9999985", pushed("9999985")},
        {1, {KEY_F1}, MODE_MENU, "0000001", HISTORY},
        {3, {KEY_F3}, MODE_CARD_EDIT, "0000003", HISTORY},
        {3, {KEY_F6}, MODE_STANDARD, "0000003", HISTORY},
        {1, {'C'}, MODE_DOUBLE_CHOICES, "0000001", HISTORY},
        {1, {'D'}, MODE_DOUBLE, "0000001", HISTORY},
        {1, {'L'}, MODE_TITLE_LIST, "0000001", HISTORY},
        {3, {'N'}, MODE_STANDARD, "0000003", HISTORY},
        {1, {'F'}, MODE_TITLE_SEARCH, "0000001", HISTORY},
        {1, {KEY_F2, KEY_F4, KEY_F5, KEY_F7, '1', '6', KEY_UP, KEY_DOWN, 'E', 'S', 'X', 'l', 'f', KEY_F1},
         MODE_MENU, "0000001", HISTORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " key " + std::to_string(*c.keys.begin()));
        go_to_card(c.start);
        set_history(HISTORY);
        const std::string deck = file_bytes("deck.kun");
        EXPECT_EQ(list(c.keys), c.mode);
        EXPECT_EQ(current(), c.card);
        EXPECT_STREQ(aaa, c.card);
        EXPECT_EQ(history(), c.history);
        EXPECT_EQ(file_bytes("deck.kun"), deck);
        EXPECT_TRUE(pc::text_screen().cursor_shown());
    }
}

TEST_F(TitleList, F6EmptiesTheKeysSoThatFOpensTheDialog)
{
    std::strcpy(find_key_1, "LAST");
    std::strcpy(find_key_2, "$$$$$$");
    EXPECT_EQ(list({KEY_F6}), MODE_STANDARD);
    EXPECT_STREQ(find_key_1, "");
    EXPECT_STREQ(find_key_2, "");
    EXPECT_EQ(list({'F'}), MODE_TITLE_SEARCH);
}

// "F" searches on from the card after the page top; the card found becomes
// the page top; at the end of the file the keys are emptied, the message
// tells it, and the next "F" opens the dialog.
TEST_F(TitleList, FSearchesOnUntilTheEndOfTheFile)
{
    std::strcpy(find_key_1, "枚目");
    std::strcpy(find_key_2, "$$$$$$");
    std::strcpy(find_key_3, "$$$$$$");
    EXPECT_EQ(list({'F'}), MODE_TITLE_LIST);
    EXPECT_EQ(current(), "0000003");
    EXPECT_STREQ(aaa, "0000003");
    EXPECT_EQ(MSG_CODE, MSG_FOUND);
    EXPECT_FALSE(pc::text_screen().cursor_shown());
    EXPECT_EQ(history(), HISTORY);
    EXPECT_EQ(list({'F'}), MODE_TITLE_LIST);
    EXPECT_EQ(current(), "0000005");
    EXPECT_EQ(list({'F'}), MODE_TITLE_LIST);
    EXPECT_EQ(MSG_CODE, MSG_NOTHING_MORE_FOUND);
    EXPECT_STREQ(find_key_1, "");
    EXPECT_EQ(current(), "0000005");
    EXPECT_EQ(list({'F'}), MODE_TITLE_SEARCH);
    EXPECT_EQ(screen_row(21), padded("これ以上検索文字列はありません。", 7));
}

}  // namespace
