// The fixed screens of cardview as whole screens, and how they sit on the
// 24 rows the program uses.
#include "cardview/MODES.h"
#include "cardview/SCREEN.h"
#include "console/IW.h"
#include "golden.h"
#include "view_fixture.h"

namespace {

class ViewScreens : public ViewTest {};

// Rows 1 and 23 in reverse video over 80 columns, row 24 over its 78, every
// other row in normal video.
void expect_view_attributes()
{
    for (int y = 1; y <= 25; ++y) {
        const std::string want = y == 1 || y == 23 ? std::string(80, 'R')
                                 : y == 24         ? std::string(78, 'R') + "NN"
                                                   : std::string(80, 'N');
        EXPECT_EQ(screen_attrs(y), want) << "row " << y;
    }
}

TEST_F(ViewScreens, EveryTemplate)
{
    const struct {
        int mode;
        const char* name;
    } screens[] = {
        {MODE_STANDARD, "card_screen"}, {MODE_EXEC, "card_screen"},
        {MODE_TYPE, "card_screen"},     {MODE_CARD_EDIT, "editor_screen"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.mode);
        disp_screen(s.mode);
        expect_screen(s.name);
        expect_view_attributes();
        EXPECT_EQ(screen_row(25), std::string(80, ' '));
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x)
                ASSERT_NE(pc::text_screen().at(x, y).half, pc::Half::lone) << x << "," << y;
        // The label row ends at column 78, so the cursor stays on row 24.
        EXPECT_EQ(pc::text_screen().cursor_y(), 24);
        EXPECT_EQ(pc::text_screen().cursor_x(), 79);
        EXPECT_EQ(pc::text_screen().attr(), pc::Attr::normal);
    }
}

// The frame is drawn with the heavy ruled lines of JIS X 0208, never with
// the PC-9801's own codes, which the PC/AT cannot show.
TEST_F(ViewScreens, TheFrameUsesTheHeavyRuledLines)
{
    disp_screen(MODE_STANDARD);
    EXPECT_EQ(screen_row(2).substr(1, 4), "\x84\xac\x84\xaa");
    EXPECT_EQ(screen_row(20).substr(1, 2), "\x84\xaf");
    EXPECT_EQ(screen_row(8).substr(49, 2), "\x84\xb4");
    for (int y = 1; y <= 24; ++y)
        EXPECT_EQ(screen_row(y).find('\x86'), std::string::npos) << y;
}

TEST_F(ViewScreens, OtherModesLeaveTheScreenClear)
{
    for (int mode : {0, 3, 10, 12, 13, 14, 99}) {
        iw_gotoxy(5, 5);
        iw_printf("left over");
        disp_screen(mode);
        for (int y = 1; y <= 25; ++y)
            EXPECT_EQ(screen_row(y), std::string(80, ' ')) << "mode " << mode << " row " << y;
    }
}

TEST_F(ViewScreens, FullScreenModeHidesTheKeyRowAndNormalModeShowsIt)
{
    set_screen_mode(1);
    EXPECT_FALSE(pc::text_screen().function_row_shown());
    set_screen_mode(2);
    EXPECT_FALSE(pc::text_screen().function_row_shown());
    set_screen_mode(0);
    EXPECT_TRUE(pc::text_screen().function_row_shown());
}

}  // namespace
