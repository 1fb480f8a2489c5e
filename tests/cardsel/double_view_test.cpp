// The two double views: the pair painted into each frame, the current card
// kept across the painting, and every key of their shared table.
#include <filesystem>

#include "cardsel/SHOW2.h"
#include "cardsel/SHOW2C.h"
#include "console/CGETCH.h"
#include "views_fixture.h"

namespace {

struct View {
    int mode;
    int (*handler)();
    int (*painter)(int mode, c_data* conf);
    const char* name;
};
const View views[] = {
    {MODE_DOUBLE, show_2_data, flash_datas2, "double_view"},
    {MODE_DOUBLE_CHOICES, show_2c_data, flash_datas2c, "double_choices"},
};

class DoubleViews : public ViewsTest {};

TEST_F(DoubleViews, PaintTheCardAndTheNextOneIntoTheirFrames)
{
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        go_to_card(1);
        const c_data before = *CARD;
        EXPECT_EQ(turn(v.mode, v.handler, {KEY_F6}), MODE_EXIT);
        expect_screen(std::string(v.name) + "_pair");
        expect_template_attributes();
        EXPECT_EQ(record_bytes(*CARD), record_bytes(before));
        EXPECT_STREQ(aaa, "0000001");
        EXPECT_EQ(MSG_CODE, 0);
    }
}

// Each view's painter is what the view paints with: mode 30 paints the
// pair as the view shows it, any other mode nothing.
TEST_F(DoubleViews, TheirPaintersPaintThePairOnlyForTheWholeCard)
{
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        disp_screen(v.mode);
        go_to_card(1);
        const std::string frame = screen_as_utf8();
        for (int mode : {0, 1, 27, 29, 31})
            v.painter(mode, CARD);
        EXPECT_EQ(screen_as_utf8(), frame);
        v.painter(PAINT_WHOLE_CARD, CARD);
        expect_screen(std::string(v.name) + "_pair");
        EXPECT_EQ(current(), "0000001");
    }
}

TEST_F(DoubleViews, TheLastCardHasTheBlankCardAfterItBelow)
{
    go_to_card(5);
    EXPECT_EQ(turn(MODE_DOUBLE, show_2_data, {KEY_F6}), MODE_EXIT);
    EXPECT_EQ(screen_row(12).substr(6, 7), "0000006");
    EXPECT_EQ(screen_row(12).substr(24, 42), std::string(42, ' '));
    EXPECT_EQ(screen_row(12).substr(68, 8), "00/00/00");
    EXPECT_EQ(screen_row(15).substr(69, 7), "0000001");
    EXPECT_EQ(current(), "0000005");
    EXPECT_EQ(MSG_CODE, 0);
}

// Card 9999999 has no card after it: the lower rows stay as the frame has
// them, and nothing is read for them.
TEST_F(DoubleViews, TheHighestCardNumberHasNoLowerCard)
{
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        press({' '});
        disp_screen(v.mode);
        const std::string frame = screen_as_utf8();
        go_to_card(9999999);
        EXPECT_EQ(turn(v.mode, v.handler, {KEY_F6}), MODE_EXIT);
        const int lower_header = v.mode == MODE_DOUBLE ? 12 : 7;
        std::istringstream rows(frame);
        std::string row;
        for (int y = 1; std::getline(rows, row); ++y)
            if (y == lower_header || y >= 15) {
                EXPECT_EQ(sjis::to_utf8(screen_row(y)), row) << y;
            }
        EXPECT_EQ(current(), "9999999");
    }
}

TEST_F(DoubleViews, TheCurrentCardSurvivesACardFileThatWentAway)
{
    const c_data before = *CARD;
    std::filesystem::remove("deck.kun");
    EXPECT_EQ(turn(MODE_DOUBLE_CHOICES, show_2c_data, {KEY_F6}), MODE_EXIT);
    EXPECT_EQ(record_bytes(*CARD), record_bytes(before));
    EXPECT_EQ(screen_row(7).substr(6, 7), "0000002");
    EXPECT_EQ(screen_row(7).substr(24, 42), std::string(42, ' '));
}

constexpr int OWN = -2;   // the view's own mode
constexpr int ANY = -3;   // a message that is not looked at

TEST_F(DoubleViews, EveryKey)
{
    const struct {
        long start;
        std::initializer_list<int> keys;
        int mode;
        const char* card;
        std::string history;
        int message;
    } cases[] = {
        {1, {KEY_ROLL_UP}, OWN, "0000003", pushed("0000001"), 0},
        {5, {KEY_ROLL_UP}, OWN, "0000007", pushed("0000005"), 4},
        {1, {KEY_ROLL_DOWN}, OWN, "0000001", pushed("0000001"), ANY},
        {2, {KEY_ROLL_DOWN}, OWN, "0000001", pushed("0000002"), 0},
        {3, {KEY_ROLL_DOWN}, OWN, "0000001", pushed("0000003"), 0},
        {4, {KEY_ROLL_DOWN}, OWN, "0000002", pushed("0000004"), 0},
        {1, {KEY_F1}, MODE_MENU, "0000001", HISTORY, ANY},
        {1, {KEY_F2}, MODE_STANDARD, "0000001", HISTORY, 0},
        {1, {KEY_F3}, MODE_CARD_EDIT, "0000001", HISTORY, ANY},
        {1, {KEY_F4}, MODE_TYPE, "0000001", HISTORY, ANY},
        {1, {KEY_F6}, MODE_EXIT, "0000001", HISTORY, ANY},
        {1, {KEY_F7}, OWN, "0000009", "0000008 0000007 0000006 0000005 0000005", 4},
        {1, {'1'}, OWN, "0000003", pushed("0000001"), 0},
        {1, {'5'}, OWN, "0000005", pushed("0000001"), 0},
        {1, {'6'}, OWN, "0000004", pushed("0000001"), 0},
        {1, {'0'}, OWN, "0000003", pushed("0000001"), 0},
        // The blank card 6 leads to card 1 by its first choice.
        {5, {'6'}, OWN, "0000001", pushed("0000005"), 0},
        {1, {'N'}, MODE_STANDARD, "0000001", HISTORY, ANY},
        {1, {'D'}, MODE_DOUBLE, "0000001", HISTORY, ANY},
        {1, {'C'}, MODE_DOUBLE_CHOICES, "0000001", HISTORY, ANY},
        {1, {'L'}, MODE_TITLE_LIST, "0000001", HISTORY, ANY},
        {1, {'F'}, MODE_TITLE_SEARCH, "0000001", HISTORY, ANY},
        {1, {KEY_F5, KEY_UP, KEY_DOWN, 'E', 'S', 'X', 'n', 'd', 'c', 'l', 'f', KEY_F8, KEY_ENTER, KEY_F6},
         MODE_EXIT, "0000001", HISTORY, ANY},
        // Paging never passes the highest card number; the page key still
        // records the card.
        {9999998, {KEY_ROLL_UP}, OWN, "9999998", pushed("9999998"), ANY},
        // Past the positioning limit the card store reports the seek as
        // it does for the standard view, and waits for a key.
        {9999997, {KEY_ROLL_UP, ' '}, OWN, "9999999", pushed("9999997"), ANY},
        {9999999, {'6', '0', KEY_F6}, MODE_EXIT, "9999999", HISTORY, ANY},
    };
    for (const View& v : views) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(v.name) + " from " + std::to_string(c.start) + " key " +
                         std::to_string(*c.keys.begin()));
            go_to_card(c.start);
            set_history(HISTORY);
            const std::string deck = file_bytes("deck.kun");
            EXPECT_EQ(turn(v.mode, v.handler, c.keys), c.mode == OWN ? v.mode : c.mode);
            EXPECT_EQ(current(), c.card);
            EXPECT_STREQ(aaa, c.card);
            EXPECT_EQ(history(), c.history);
            if (c.message != ANY) {
                EXPECT_EQ(MSG_CODE, c.message);
            }
            EXPECT_EQ(file_bytes("deck.kun"), deck);
            EXPECT_TRUE(pc::text_screen().cursor_shown());
        }
    }
}

}  // namespace
