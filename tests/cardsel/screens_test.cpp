// The fixed screens: every template as a whole screen, the function-key
// rows, the message row, and the title banner's key wait.
#include "cards/FILE4.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SELMAIN.h"
#include "cards_fixture.h"
#include "golden.h"

namespace {

// Paints screens through disp_screen and checks the resulting text screen against named golden
// screens or by single rows and cells. MSG_CODE is shared global state: it picks the text of row
// 21 and is back at zero after the paint, so a test sets it just before the call it concerns, and
// the fixture clears it first. Painting the banner reads a key, so one has to be queued
// beforehand. The last test drives set_screen_mode on its own.
class Screens : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        MSG_CODE = 0;
    }
};

TEST_F(Screens, EveryTemplate)
{
    const struct {
        int mode;
        const char* name;
    } screens[] = {
        {MODE_START, "title_banner"},       {MODE_CARD_EDIT, "card_editor"},
        {MODE_STANDARD, "standard_frame"},  {MODE_TITLE_LIST, "title_list"},
        {MODE_DOUBLE, "double_view"},       {MODE_DOUBLE_CHOICES, "double_choices"},
        {MODE_TITLE_SEARCH, "title_search"}, {MODE_LOG_SEARCH, "log_search"},
        {MODE_USER_SETUP, "user_setup"},    {MODE_MENU, "function_menu"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        // The banner would throw KeysRanOut without this key, so it is queued ahead of each
        // template.
        press({' '});
        disp_screen(s.mode);
        expect_screen(s.name);
        expect_template_attributes();
        // A two-column character needs both its cells; a lone half would mean a neighbouring write
        // had cut one in two.
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x)
                ASSERT_NE(pc::text_screen().at(x, y).half, pc::Half::lone) << x << "," << y;
    }
}

TEST_F(Screens, TheExitBannerIsTheTitleBanner)
{
    press({' '});
    disp_screen(MODE_START);
    const std::string start = screen_as_utf8();
    press({' '});
    disp_screen(MODE_EXIT);
    EXPECT_EQ(screen_as_utf8(), start);
}

TEST_F(Screens, TheBannerWaitsForAKeyWithTheKeyRowHidden)
{
    // With no key queued the wait itself throws, which leaves the screen as it stood during the
    // wait for the next check.
    EXPECT_THROW(disp_screen(MODE_START), KeysRanOut);
    EXPECT_FALSE(pc::text_screen().function_row_shown());
}

TEST_F(Screens, AMessageIsShownOnceAtColumnSevenOfRowTwentyOne)
{
    MSG_CODE = 4;
    disp_screen(MODE_STANDARD);
    EXPECT_EQ(screen_row(21), padded("未登録です。                    ", 7));
    EXPECT_EQ(MSG_CODE, 0);
    disp_screen(MODE_STANDARD);
    EXPECT_EQ(screen_row(21), std::string(80, ' '));
}

TEST_F(Screens, EveryMessageIsThirtyTwoBytes)
{
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 99}) {
        MSG_CODE = code;
        disp_screen(MODE_STANDARD);
        const std::string row = screen_row(21);
        EXPECT_EQ(row.substr(0, 6), std::string(6, ' ')) << code;
        // The message fills columns 7 to 38: 6 blanks, 32 bytes and 42 blanks make the 80 columns.
        EXPECT_EQ(row.substr(38), std::string(42, ' ')) << code;
        // A lead half in column 38 would be a character whose second half falls outside the 32
        // bytes.
        EXPECT_NE(pc::text_screen().at(38, 21).half, pc::Half::lead) << code;
    }
}

// The launchers' modes and unknown modes have no template: only the
// message row is written on the cleared screen.
TEST_F(Screens, ModesWithoutATemplateShowOnlyTheMessage)
{
    for (int mode : {int{MODE_EDITOR}, int{MODE_DOS}, int{MODE_EXEC}, int{MODE_TYPE}, 9, 15, 16, 99}) {
        // Set again on each pass, because painting uses the code up.
        MSG_CODE = 2;
        disp_screen(mode);
        for (int y = 1; y <= 25; ++y)
            EXPECT_EQ(screen_row(y), y == 21 ? padded("書き込みエラーです。            ", 7)
                                             : std::string(80, ' '))
                << "mode " << mode << " row " << y;
    }
}

// Mode 1 hides the key row and mode 0 shows it, from either state; any
// other mode leaves the row as it was, shown or hidden.
TEST_F(Screens, FullScreenModeHidesTheKeyRowAndNormalModeShowsIt)
{
    const struct {
        bool shown_before;
        int mode;
        bool shown_after;
    } cases[] = {
        {true, 1, false}, {false, 1, false}, {false, 0, true}, {true, 0, true},
        {true, 2, true},  {false, 2, false}, {true, -1, true}, {false, 99, false},
    };
    pc::TextScreen& s = pc::text_screen();
    for (const auto& c : cases) {
        // The starting state is forced, so no case depends on the one before it.
        s.show_function_row(c.shown_before);
        EXPECT_EQ(set_screen_mode(c.mode), 0);
        EXPECT_EQ(s.function_row_shown(), c.shown_after) << "mode " << c.mode << " from "
                                                         << (c.shown_before ? "shown" : "hidden");
    }
}

}  // namespace
