// cardsel's other card screens in a real terminal: the double views, the
// title list, the title search and the function key menu, on a deck built
// from the demo's description, on terminals that draw the ambiguous-width
// characters narrow and wide.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string number(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%07d", n);
    return text;
}

class ScreensE2E : public ProgramE2E {
protected:
    void SetUp() override
    {
        make_directory("screens-e2e");
        // The deck is built afresh from the demo's description: the copy in
        // the build's demo directory is the user's to change.
        make_deck(read_file(fs::path(SOURCE_DIR) / "demo" / "demo.txt"), "demo.kun");
        original_ = read_file(dir_ / "demo.kun");
        start("exec " + quoted(CARDSEL_BINARY));
    }

    // The titles of the demo deck that the road passes, as the deck's
    // source has them.
    static std::string title_of(int n)
    {
        switch (n) {
        case 1: return "ようこそ　ＱＵＩＬＶＡＲ　カード案内";
        case 2: return "数字キーで移動する";
        case 3: return "ページ送り（Page Up / Page Down）";
        case 6: return "案内の続き";
        case 7: return "カードの編集（f3）";
        case 13: return "タイトル一覧と検索（L・F）";
        }
        return "";
    }

    Screen wait_for(const std::string& what, int row, int col, const std::string& text)
    {
        return tmux_->wait_for(what, [&](const Screen& s) { return shows(s, row, col, text); });
    }

    // A double view: its cards on their header rows, every rule in place.
    Screen wait_for_pair(int upper, int upper_row, int lower_row, int choices_row)
    {
        Screen s = tmux_->wait_for("cards " + std::to_string(upper) + " and " + std::to_string(upper + 1),
                                   [&](const Screen& s) {
                                       return s.text(upper_row, 7, 7) == number(upper) &&
                                              s.text(lower_row, 7, 7) == number(upper + 1) &&
                                              shows(s, choices_row, 3, "①");
                                   });
        EXPECT_TRUE(at(s, 5, 1, table_rule("├", "┬", "┤")));
        EXPECT_TRUE(at(s, 20, 1, table_rule("└", "┴", "┘")));
        // The choice rows of both cards keep the four rules on their columns.
        for (int first : {choices_row, 15})
            for (int row = first; row < first + 5; ++row)
                for (int col : {1, 51, 67, 79})
                    EXPECT_TRUE(at(s, row, col, "│"));
        return s;
    }

    std::string original_;
};

TEST_P(ScreensE2E, ThroughTheDoubleViewsTheListTheSearchAndTheMenu)
{
    // Start-up on the demo deck.
    pass_cardsel_start_up("demo");
    wait_for("card 1", 3, 7, number(1));

    // The double view: card 1 above, card 2 below; a page moves by two, and
    // "6" follows the first choice of the lower card.
    tmux_->type("D");
    Screen pair = wait_for_pair(1, 3, 12, 6);
    EXPECT_TRUE(at(pair, 3, 25, title_of(1)));
    EXPECT_TRUE(at(pair, 12, 25, title_of(2)));
    EXPECT_TRUE(at(pair, 11, 1, table_rule("├", "┴", "┤")));
    EXPECT_TRUE(at(pair, 15, 3, "⑥"));
    EXPECT_TRUE(at(pair, 6, 7, "カードの移動（数字キー１"));
    EXPECT_TRUE(at(pair, 6, 53, "guide.txt"));
    tmux_->keys({"PPage"});
    wait_for_pair(3, 3, 12, 6);
    tmux_->type("6");  // card 4's first choice leads to card 5
    wait_for_pair(5, 3, 12, 6);

    // The double view with choices: both headers on top, ten choices below.
    tmux_->type("C");
    Screen table = wait_for_pair(5, 3, 7, 10);
    EXPECT_TRUE(at(table, 7, 25, title_of(6)));
    EXPECT_TRUE(at(table, 10, 7, "↑↓で☆印を選択肢から選択肢へ"));
    EXPECT_TRUE(at(table, 15, 3, "⑥"));
    EXPECT_TRUE(at(table, 15, 7, "カードを書き換える（f3 編集）"));
    EXPECT_TRUE(at(table, 19, 3, "⑩"));
    tmux_->keys({"F7"});
    wait_for_pair(3, 3, 7, 10);

    // The title list from card 3: fifteen rows, past the deck's end blank.
    tmux_->type("L");
    Screen list = wait_for("the list from card 3", 5, 7, number(3));
    for (int row = 5; row <= 19; ++row) {
        EXPECT_TRUE(at(list, row, 7, number(row - 2)));
        EXPECT_TRUE(at(list, row, 79, "│"));
    }
    EXPECT_TRUE(at(list, 5, 25, title_of(3)));
    EXPECT_TRUE(at(list, 15, 25, title_of(13)));
    EXPECT_TRUE(at(list, 16, 69, "00/00/00"));

    // The search: "F" on a list without keys opens the dialog; the card
    // found heads the list; "F" searches on until the end of the file.
    tmux_->type("F");
    wait_for("the search dialog", 4, 27, "☆☆☆　検索機能実行　☆☆☆");
    tmux_->type("編集 です");
    tmux_->keys({"Enter", "Enter", "Enter"});
    Screen found = wait_for("card 7 found", 5, 7, number(7));
    EXPECT_TRUE(at(found, 5, 25, title_of(7)));
    tmux_->type("F");
    Screen end = wait_for("the end of the search", 21, 7, "これ以上検索文字列はありません。");
    EXPECT_TRUE(at(end, 5, 7, number(13)));
    tmux_->type("F");
    wait_for("the search dialog again", 4, 27, "☆☆☆　検索機能実行　☆☆☆");
    tmux_->keys({"F6"});
    wait_for("the list on card 13", 5, 7, number(13));

    // The menu switches between the screens on the current card.
    tmux_->keys({"F1"});
    wait_for("the menu", 4, 27, "☆☆☆　機能キー説明　☆☆☆");
    tmux_->type("D");
    wait_for_pair(13, 3, 12, 6);
    tmux_->keys({"F1"});
    wait_for("the menu", 4, 27, "☆☆☆　機能キー説明　☆☆☆");
    tmux_->type("N");
    Screen standard = wait_for("the standard view on card 13", 4, 58, "LAST NO :");
    EXPECT_TRUE(at(standard, 3, 7, number(13)));
    EXPECT_TRUE(at(standard, 3, 25, title_of(13)));

    tmux_->keys({"F6"});
    tmux_->wait_for("the title banner", [](const Screen& s) { return s.row(24) == std::string(80, ' '); });
    tmux_->keys({"Space"});
    EXPECT_EQ(tmux_->wait_for_exit(), 1);
    EXPECT_EQ(read_file(dir_ / "demo.kun"), original_);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreensE2E, ::testing::Values(Widths::narrow, Widths::wide),
                         [](const ::testing::TestParamInfo<Widths>& info) {
                             return std::string(to_string(info.param));
                         });

}  // namespace
}  // namespace e2e
