// cardsel in a real terminal emulator: each test starts the built program in
// a private tmux server, types keys as a person would, and reads the screen
// and the card file.  Every test runs twice, on a terminal that draws the
// East Asian ambiguous characters narrow and on one that draws them wide;
// screens are compared by columns, so the same expectations hold for both.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The page keys of the terminal: ROLL UP shows the next card, ROLL DOWN the
// one before.
const char* const kRollUp = "PPage";
const char* const kRollDown = "NPage";

// Three cards.  Card 1 leads to 2 and 3 and, through its fifth choice, past
// the end of the file; its title holds an ambiguous-width character and its
// second choice half-width katakana, so that the rows' alignment depends on
// the terminal drawing both right.
const char* const kDeck = R"(card 1
title 最初のカードα
date 96/01/02
choice 1 -> 2
  text Go to two
  text second line
choice 2 -> 3
  text Go to three
  text ﾊﾝｶｸ ｶﾀｶﾅ ﾓ ｲﾁﾏｽ ﾆ ｵｻﾏﾙ
choice 5 -> 6
  text Past the end
card 2
title Second card
choice 1 -> 3
  text On to three
card 3
title Third card
)";

// Shift-JIS of the title typed in the editor, "日本語のカード".
const char kTypedTitleSjis[] = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x4A\x81\x5B\x83\x68";

// An 80-column row of the program: each piece at its column, blanks between.
std::string row_of(std::initializer_list<std::pair<int, std::string_view>> pieces)
{
    std::string out;
    int col = 1;
    for (const auto& [at, text] : pieces) {
        out += std::string(static_cast<std::size_t>(at - col), ' ');
        out += text;
        col = at + program_cells(text);
    }
    return out + std::string(static_cast<std::size_t>(81 - col), ' ');
}

// The rows that every templated screen shares.
const std::string kStatusRow = "　ＱＵＩＬＶＡＲ" + repeat("　", 7) + std::string(35, ' ') +
                               "VER 1.4" + std::string(8, ' ');
const std::string kFrameTop = "┌" + repeat("─", 38) + "┐";
const std::string kFrameBottom = "└" + repeat("─", 38) + "┘";
const std::string kMessageRule = " " + repeat("─", 39) + " ";

std::string function_key_numbers()
{
    std::string out;
    for (int k = 1; k <= 10; ++k) {
        char cell[16];
        std::snprintf(cell, sizeof cell, " [f%3d] ", k);
        out += cell;
    }
    return out;
}

const std::string kStandardLabels = row_of({{3, "機能"}, {11, "記憶"}, {19, "編集"},
                                            {27, "参照"}, {35, "実行"}, {43, "終了"},
                                            {51, "戻る"}});
const std::string kEditorLabels = row_of({{11, "記憶"}, {43, "中断"}});

std::string today()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

class CardselE2E : public ProgramE2E {
protected:
    void SetUp() override
    {
        make_directory("cardsel-e2e");
        make_deck(kDeck, "deck.kun");
        original_ = deck();
        ASSERT_EQ(original_.size(), 3u * kRecordSize);
        check_terminal_kind();
    }

    // The program through the wrapper script; `prefix` goes before it on the
    // command line (for example "env LC_ALL=C").
    Tmux& start_wrapped(const std::string& prefix = "", int cols = 80, int rows = 25)
    {
        return start_through_wrapper(CARDSEL_BINARY, prefix, cols, rows);
    }

    std::string deck() const { return read_file(dir_ / "deck.kun"); }

    Screen wait_for_banner()
    {
        return tmux_->wait_for("the title banner", [this](const Screen& s) {
            return s.text(1, 3, 14) == "ＱＵＩＬＶＡＲ" &&
                   s.row(24) == std::string(80, ' ') && s.row_reverse(24) &&
                   s.row(20) == drawn(kFrameBottom, widths());
        });
    }

    // The standard view (or the editor, with its labels) showing `number`.
    Screen wait_for_card(const std::string& number, const std::string& labels = kStandardLabels)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) {
            return s.text(3, 7, 7) == number && s.row(24) == drawn(labels, widths());
        });
    }

    // The start-up road: banner, a key, the registered name "deck" and the
    // editor command kept as it is.
    Screen to_card_one()
    {
        wait_for_banner();
        tmux_->keys({"Space"});
        tmux_->wait_for("the name field", [this](const Screen& s) {
            return shows(s, 11, 9, "登録名") && s.reverse(11, 21);
        });
        tmux_->type("deck");
        tmux_->keys({"Enter"});
        tmux_->wait_for("the editor field", [](const Screen& s) {
            return s.text(14, 21, 4) == "TYPE" && s.reverse(14, 21);
        });
        tmux_->keys({"Enter"});
        return wait_for_card("0000001");
    }

    // The frame of the card screens, every rule on its columns.
    void expect_card_frame(const Screen& s, const std::string& labels)
    {
        EXPECT_TRUE(row_is(s, 1, kStatusRow));
        EXPECT_TRUE(s.row_reverse(1)) << noted(s);
        EXPECT_TRUE(row_is(s, 2, kFrameTop));
        EXPECT_TRUE(at(s, 3, 4, "NO"));
        EXPECT_TRUE(at(s, 3, 15, "タイトル"));
        EXPECT_TRUE(at(s, 4, 58, "LAST NO :"));
        for (int row : {3, 4}) {
            EXPECT_TRUE(at(s, row, 1, "│"));
            EXPECT_TRUE(at(s, row, 79, "│"));
        }
        EXPECT_TRUE(row_is(s, 5, table_rule("├", "┬", "┤")));
        for (int row : {8, 11, 14, 17})
            EXPECT_TRUE(row_is(s, row, table_rule("├", "┼", "┤")));
        EXPECT_TRUE(row_is(s, 20, table_rule("└", "┴", "┘")));
        static const char* const marks[] = {"①", "②", "③", "④", "⑤"};
        for (int k = 1; k <= 5; ++k) {
            EXPECT_TRUE(at(s, 3 * k + 3, 3, marks[k - 1]));
            for (int row : {3 * k + 3, 3 * k + 4})
                for (int col : {1, 51, 67, 79})
                    EXPECT_TRUE(at(s, row, col, "│"));
        }
        EXPECT_TRUE(row_is(s, 22, kMessageRule));
        EXPECT_TRUE(row_is(s, 23, function_key_numbers()));
        EXPECT_TRUE(row_is(s, 24, labels));
        for (int row : {23, 24})
            EXPECT_TRUE(s.row_reverse(row)) << "row " << row << noted(s);
    }

    // f6 on a card, the banner and a key: the end, and what the wrapper
    // printed after it.
    Screen quit_from_a_card()
    {
        tmux_->keys({"F6"});
        wait_for_banner();
        tmux_->keys({"Space"});
        return wait_for_wrapper_end();
    }

    std::string original_;
};

TEST_P(CardselE2E, StartUpShowsBannerSetupAndCardOne)
{
    start_wrapped();
    Screen banner = wait_for_banner();
    EXPECT_TRUE(row_is(banner, 1, kStatusRow));
    EXPECT_TRUE(banner.row_reverse(1)) << noted(banner);
    EXPECT_TRUE(row_is(banner, 2, kFrameTop));
    EXPECT_TRUE(row_is(banner, 20, kFrameBottom));
    for (int row = 3; row <= 19; ++row) {
        EXPECT_TRUE(at(banner, row, 1, "│"));
        EXPECT_TRUE(at(banner, row, 79, "│"));
    }

    tmux_->keys({"Space"});
    Screen setup = tmux_->wait_for("the user setup screen", [this](const Screen& s) {
        return shows(s, 11, 9, "登録名") && s.reverse(11, 21);
    });
    EXPECT_TRUE(at(setup, 4, 27, "☆☆☆　ユーザー設定　☆☆☆"));
    EXPECT_TRUE(at(setup, 11, 37, "（拡張子は省略すること）"));
    EXPECT_TRUE(at(setup, 14, 7, "利用エディタ："));
    EXPECT_TRUE(row_is(setup, 24, row_of({{43, "終了"}})));

    tmux_->type("deck");
    tmux_->keys({"Enter"});
    Screen editor = tmux_->wait_for("the editor field", [](const Screen& s) {
        return s.text(14, 21, 4) == "TYPE" && s.reverse(14, 21);
    });
    EXPECT_TRUE(at(editor, 11, 21, "deck    "));

    tmux_->keys({"Enter"});
    Screen card = wait_for_card("0000001");
    expect_card_frame(card, kStandardLabels);
    EXPECT_TRUE(at(card, 3, 25, "最初のカードα"));
    EXPECT_TRUE(at(card, 3, 69, "96/01/02"));
    EXPECT_TRUE(at(card, 4, 70, "0000003"));
    EXPECT_TRUE(at(card, 6, 7, "Go to two"));
    EXPECT_TRUE(at(card, 7, 7, "second line"));
    EXPECT_TRUE(at(card, 10, 7, "ﾊﾝｶｸ ｶﾀｶﾅ ﾓ ｲﾁﾏｽ ﾆ ｵｻﾏﾙ"));
    EXPECT_TRUE(at(card, 6, 70, "0000002"));
    EXPECT_TRUE(at(card, 9, 70, "0000003"));
    EXPECT_TRUE(at(card, 18, 70, "0000006"));
    EXPECT_TRUE(at(card, 7, 3, "☆"));
    EXPECT_TRUE(at(card, 21, 1, std::string(38, ' ')));
}

TEST_P(CardselE2E, FollowsChoicesHistoryPagesAndTheStar)
{
    start_wrapped();
    to_card_one();

    tmux_->type("1");
    EXPECT_TRUE(at(wait_for_card("0000002"), 3, 25, "Second card"));
    tmux_->type("1");
    EXPECT_TRUE(at(wait_for_card("0000003"), 3, 25, "Third card"));
    tmux_->keys({"F7"});
    wait_for_card("0000002");
    tmux_->keys({"F7"});
    wait_for_card("0000001");

    // Paging runs on past the highest card into blank cards.
    tmux_->keys({kRollUp});
    wait_for_card("0000002");
    tmux_->keys({kRollUp});
    wait_for_card("0000003");
    tmux_->keys({kRollUp});
    Screen blank = wait_for_card("0000004");
    EXPECT_TRUE(at(blank, 21, 7, "未登録です。"));
    EXPECT_TRUE(at(blank, 3, 25, std::string(42, ' ')));
    EXPECT_TRUE(at(blank, 3, 69, "00/00/00"));
    EXPECT_TRUE(at(blank, 4, 70, "0000003"));
    expect_card_frame(blank, kStandardLabels);
    tmux_->keys({kRollDown});
    EXPECT_TRUE(at(wait_for_card("0000003"), 21, 7, std::string(32, ' ')));

    // Paging down stops at card 1: one more page up then shows card 2.
    tmux_->keys({kRollDown});
    wait_for_card("0000002");
    tmux_->keys({kRollDown});
    wait_for_card("0000001");
    tmux_->keys({kRollDown});
    wait_for_card("0000001");
    tmux_->keys({kRollUp});
    wait_for_card("0000002");
    tmux_->keys({kRollDown});
    wait_for_card("0000001");

    // The star wraps from choice 1 to choice 5 and back.
    tmux_->keys({"Up"});
    Screen five = tmux_->wait_for("the star on choice 5", [this](const Screen& s) {
        return shows(s, 19, 3, "☆");
    });
    EXPECT_TRUE(at(five, 7, 3, "  "));
    tmux_->keys({"Down"});
    tmux_->wait_for("the star on choice 1", [this](const Screen& s) {
        return shows(s, 7, 3, "☆") && shows(s, 19, 3, "  ");
    });
    tmux_->keys({"Down"});
    Screen two = tmux_->wait_for("the star on choice 2", [this](const Screen& s) {
        return shows(s, 10, 3, "☆");
    });
    EXPECT_TRUE(at(two, 7, 3, "  "));
    expect_card_frame(two, kStandardLabels);
    EXPECT_EQ(deck(), original_);
}

TEST_P(CardselE2E, StoringABlankCardPastTheEndFillsTheGap)
{
    start_wrapped();
    to_card_one();
    tmux_->type("5");
    EXPECT_TRUE(at(wait_for_card("0000006"), 21, 7, "未登録です。"));

    tmux_->keys({"F2"});
    Screen stored = tmux_->wait_for("card 6 stored", [this](const Screen& s) {
        return s.text(3, 7, 7) == "0000006" && shows(s, 4, 70, "0000006");
    });
    EXPECT_TRUE(at(stored, 21, 7, std::string(32, ' ')));

    std::string file = deck();
    ASSERT_EQ(file.size(), 6u * kRecordSize);
    EXPECT_EQ(file.substr(0, 3 * kRecordSize), original_);
    for (int n = 4; n <= 6; ++n)
        EXPECT_EQ(record_at(file, n), blank_record(n)) << "record " << n;
}

TEST_P(CardselE2E, EditorStoresTypedFieldsAsShiftJisUnderANewNumber)
{
    start_wrapped();
    to_card_one();
    tmux_->keys({"F3"});
    wait_for_card("0000001", kEditorLabels);
    wait_for_field(3, 7);

    tmux_->type("0000006");
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->type("日本語のカード");
    tmux_->keys({"Tab"});
    wait_for_field(6, 7);
    tmux_->type("Hello world");
    tmux_->keys({"Tab"});
    wait_for_field(6, 53);
    tmux_->type("readme.txt");
    tmux_->keys({"Tab"});
    wait_for_field(6, 70);
    tmux_->type("0000003");
    tmux_->keys({"Up"});
    wait_for_field(19, 53);
    tmux_->type("run.sh");
    std::string date_before = today();
    tmux_->keys({"F2"});

    Screen card = wait_for_card("0000006");
    std::string date_after = today();
    EXPECT_TRUE(at(card, 3, 25, "日本語のカード"));
    EXPECT_TRUE(at(card, 4, 70, "0000006"));
    EXPECT_TRUE(at(card, 6, 7, "Hello world"));
    EXPECT_TRUE(at(card, 6, 53, "readme.txt"));
    EXPECT_TRUE(at(card, 6, 70, "0000003"));
    EXPECT_TRUE(at(card, 19, 53, "run.sh"));
    std::string shown_date = card.text(3, 69, 8);
    EXPECT_TRUE(shown_date == date_before || shown_date == date_after) << noted(card);
    expect_card_frame(card, kStandardLabels);

    // Card 6 holds card 1 with the edits; 4 and 5 are blank; card 1 is as it was.
    std::string file = deck();
    ASSERT_EQ(file.size(), 6u * kRecordSize);
    EXPECT_EQ(file.substr(0, 3 * kRecordSize), original_);
    EXPECT_EQ(record_at(file, 4), blank_record(4));
    EXPECT_EQ(record_at(file, 5), blank_record(5));
    std::string stored = record_at(file, 6);
    FieldTexts want = field_texts(record_at(original_, 1));
    set_field(want, "CARD_NO", "0000006");
    set_field(want, "TITLE", kTypedTitleSjis);
    set_field(want, "MOD_YMD", shown_date);
    set_field(want, "TEXT_CARD11", "Hello world");
    set_field(want, "DOC_NAME01", "readme.txt");
    set_field(want, "NEXT_CARD1", "0000003");
    set_field(want, "EXE_NAME05", "run.sh");
    EXPECT_EQ(field_texts(stored), want);
    EXPECT_EQ(unterminated_fields(stored), std::vector<std::string>{});
}

// Delete takes the character under the cursor out of a field, a kanji
// whole, and the rest moves left: the card stored holds the shortened texts
// and no byte of the key.
TEST_P(CardselE2E, DeleteTakesTheCharacterUnderTheCursorOut)
{
    start_wrapped();
    to_card_one();
    tmux_->keys({"F3"});
    wait_for_field(3, 7);
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->keys({"DC", "DC", "Tab"});
    wait_for_field(6, 7);
    tmux_->keys({"Right", "DC", "F2"});
    Screen card = tmux_->wait_for("the shortened card stored", [this](const Screen& s) {
        return shows(s, 3, 25, "のカードα ") && s.row(24) == drawn(kStandardLabels, widths());
    });
    EXPECT_TRUE(at(card, 6, 7, "G to two "));

    const std::string stored = record_at(deck(), 1);
    FieldTexts want = field_texts(record_at(original_, 1));
    set_field(want, "TITLE", want[1].second.substr(4));
    set_field(want, "MOD_YMD", card.text(3, 69, 8));
    set_field(want, "TEXT_CARD11", "G to two");
    EXPECT_EQ(field_texts(stored), want);
    EXPECT_EQ(stored.find('\x7f'), std::string::npos);
}

TEST_P(CardselE2E, EditorRefusesANumberAbove500AndAbandonsWithF6)
{
    start_wrapped();
    to_card_one();
    tmux_->keys({"F3"});
    wait_for_field(3, 7);
    tmux_->type("0000600");
    tmux_->keys({"F2"});
    Screen refused = wait_for_card("0000600");
    EXPECT_TRUE(at(refused, 21, 7, "入力番号が大きいです。"));
    EXPECT_TRUE(at(refused, 4, 70, "0000003"));
    EXPECT_EQ(deck(), original_);

    // The title is taken into the card when its field is left; f6 in the
    // next field abandons the editing and gives back the card the editor
    // was entered with: the refused card, which f2 cannot store either.
    tmux_->keys({"F3"});
    wait_for_field(3, 7);
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->type("A changed title");
    tmux_->keys({"Enter"});
    wait_for_field(6, 7);
    tmux_->keys({"F6"});
    Screen abandoned = wait_for_card("0000600");
    EXPECT_TRUE(at(abandoned, 3, 25, "最初のカードα"));
    EXPECT_TRUE(at(abandoned, 21, 7, std::string(32, ' ')));
    expect_card_frame(abandoned, kStandardLabels);
    tmux_->keys({"F2"});
    EXPECT_TRUE(at(tmux_->wait_for_text("入力番号が大きいです。"), 3, 25, "最初のカードα"));
    EXPECT_EQ(deck(), original_);
}

// What is abandoned in the editor is gone: the card is shown as it was, and
// a store from the card screen writes nothing of it.
TEST_P(CardselE2E, AnAbandonedEditIsNeitherShownNorStored)
{
    start_wrapped();
    to_card_one();
    type_title_in_the_editor("F3", "ABANDONED");
    tmux_->keys({"Enter"});
    wait_for_field(6, 7);
    tmux_->keys({"F6"});
    EXPECT_TRUE(at(wait_for_card("0000001"), 3, 25, "最初のカードα"));
    tmux_->keys({"F2"});
    tmux_->type("1");
    wait_for_card("0000002");
    EXPECT_EQ(deck(), original_);
}

// A next-card number written by another tool without its leading zeros
// leads to the card it names, which a store then keeps as it is.
TEST_P(CardselE2E, AShortNextCardNumberLeadsToItsCard)
{
    std::string file = original_;
    file.replace(offsetof(c_data, NEXT_CARD1), 8, std::string("2\0\0\0\0\0\0\0", 8));
    std::ofstream(dir_ / "deck.kun", std::ios::binary) << file;
    start_wrapped();
    to_card_one();
    tmux_->type("1");
    Screen two = wait_for_card("0000002");
    EXPECT_TRUE(at(two, 3, 25, "Second card"));
    EXPECT_TRUE(at(two, 21, 7, std::string(32, ' ')));
    tmux_->keys({"F2"});
    tmux_->keys({"F7"});
    wait_for_card("0000001");
    EXPECT_EQ(deck(), file);
}

// The title search: its dialog opens on an empty message row also from a
// list paged onto unregistered cards; a key is found only where a character
// starts ("j" is the second byte of the "カ" in card 1's title); f6 in the
// second field leaves no keys behind, so that "F" on the list asks again.
TEST_P(CardselE2E, TheTitleSearchFindsWhatWasAsked)
{
    start_wrapped();
    to_card_one();
    auto list_at = [&](const std::string& top) {
        return tmux_->wait_for("the list at " + top, [&](const Screen& s) {
            return s.text(5, 7, 7) == top && shows(s, 3, 20, "◇◇◇　カード・タイトル一覧表示　◇◇◇");
        });
    };
    tmux_->type("L");
    list_at("0000001");
    tmux_->keys({kRollUp});
    EXPECT_TRUE(at(list_at("0000016"), 21, 7, "未登録です。"));
    tmux_->type("F");
    EXPECT_TRUE(at(wait_for_field(7, 23), 21, 7, std::string(32, ' ')));

    tmux_->type("j");
    tmux_->keys({"Enter", "Enter", "Enter"});
    Screen none = tmux_->wait_for_text("これ以上検索文字列はありません。");
    EXPECT_TRUE(at(none, 5, 7, "0000003")) << "the list stands on the last card examined";

    tmux_->type("F");
    wait_for_field(7, 23);
    tmux_->type("card");
    tmux_->keys({"Enter"});
    wait_for_field(8, 23);
    tmux_->keys({"F6"});
    list_at("0000003");
    tmux_->type("F");
    wait_for_field(7, 23);
    EXPECT_EQ(deck(), original_);
}

// A title search that ends on a place never written (the card file's last
// record is NUL bytes) leaves the list and the card view on that place's
// card, with the search's message and no positioning error.
TEST_P(CardselE2E, ATitleSearchEndingOnAnUnwrittenPlaceStaysThere)
{
    const std::string file = original_ + std::string(kRecordSize, '\0');
    std::ofstream(dir_ / "deck.kun", std::ios::binary) << file;
    start_wrapped();
    to_card_one();
    tmux_->type("F");
    wait_for_field(7, 23);
    tmux_->type("nowhere");
    tmux_->keys({"Enter", "Enter", "Enter"});
    Screen none = tmux_->wait_for_text("これ以上検索文字列はありません。");
    EXPECT_TRUE(at(none, 5, 7, "0000004"));
    tmux_->keys({"F6"});
    Screen card = wait_for_card("0000004");
    EXPECT_TRUE(at(card, 21, 7, "未登録です。"));
    EXPECT_FALSE(card.contains("SEEK")) << noted(card);
    EXPECT_EQ(deck(), file);
}

TEST_P(CardselE2E, QuittingShowsTheBannerAndGivesTheTerminalBack)
{
    start_wrapped();
    to_card_one();
    Screen after = quit_from_a_card();
    EXPECT_EQ(reported_status(after), 1) << noted(after);
    expect_terminal_restored(after);

    // f6 in the name field ends the program the same way; the pane's own
    // exit status is the program's.
    start(quoted(CARDSEL_BINARY));
    wait_for_banner();
    tmux_->keys({"Space"});
    wait_for_field(11, 21);
    tmux_->keys({"F6"});
    wait_for_banner();
    tmux_->keys({"Space"});
    EXPECT_EQ(tmux_->wait_for_exit(), 1);
    EXPECT_EQ(deck(), original_);
}

// The Linux console has no alternate screen: what the program leaves on the
// terminal stays there, so the banner must be cleared away when it ends.
TEST_P(CardselE2E, QuittingWithoutAnAlternateScreenLeavesItClear)
{
    start_wrapped("env TERM=linux");
    to_card_one();
    expect_ended_and_cleared(quit_from_a_card(), {"ＱＵＩＬＶＡＲ", "VER 1.4", "─", "│"});
}

TEST_P(CardselE2E, TerminalSmallerThan80x24IsRefusedAndAResizeRedraws)
{
    start_wrapped("", 60, 20);
    expect_refused_as_too_small("cardsel");

    start_wrapped();
    to_card_one();
    tmux_->resize(60, 20);
    tmux_->wait_for_text("80x24");
    tmux_->resize(80, 25);
    Screen redrawn = tmux_->wait_for("the card redrawn", [this](const Screen& s) {
        return s.text(3, 7, 7) == "0000001" && s.row(24) == drawn(kStandardLabels, widths()) &&
               s.row(2) == drawn(kFrameTop, widths());
    });
    expect_card_frame(redrawn, kStandardLabels);
    EXPECT_TRUE(at(redrawn, 3, 25, "最初のカードα"));
    EXPECT_TRUE(at(redrawn, 7, 3, "☆"));
    EXPECT_FALSE(tmux_->exit_status().has_value());
}

TEST_P(CardselE2E, SignalsRestoreTheTerminalAndChangeNoCard)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + sigabbrev_np(sig));
        start_wrapped();
        to_card_one();
        tmux_->keys({"F3"});
        wait_for_field(3, 7);
        tmux_->type("0000009");
        tmux_->wait_for("the number typed", [](const Screen& s) { return s.text(3, 7, 7) == "0000009"; });

        expect_signal_ends_cleanly(sig, CARDSEL_BINARY);
        EXPECT_EQ(deck(), original_);
    }
}

// A stop from outside (SIGTSTP) gives the terminal back to the shell while
// the program is stopped; fg takes it again and redraws the card.  The
// program runs under an interactive shell, as job control needs.
TEST_P(CardselE2E, AStopGivesTheTerminalBackAndContinuingRedraws)
{
    start("PS1='$ ' exec sh -i");
    tmux_->wait_for_text("$");
    tmux_->type(quoted(CARDSEL_BINARY));
    tmux_->keys({"Enter"});
    to_card_one();
    const int program = tmux_->program_pid(CARDSEL_BINARY);
    ASSERT_NE(program, 0);

    ASSERT_EQ(kill(program, SIGTSTP), 0);
    Screen stopped = tmux_->wait_for("the shell after the stop", [this](const Screen& s) {
        return !tmux_->alternate_screen() && s.contains("Stopped");
    });
    EXPECT_EQ(tmux_->line_modes(), "icanon echo") << noted(stopped);

    tmux_->type("fg");
    tmux_->keys({"Enter"});
    Screen redrawn = tmux_->wait_for("the card redrawn", [this](const Screen& s) {
        return tmux_->alternate_screen() && s.text(3, 7, 7) == "0000001" &&
               s.row(2) == drawn(kFrameTop, widths());
    });
    expect_card_frame(redrawn, kStandardLabels);
    EXPECT_TRUE(at(redrawn, 3, 25, "最初のカードα"));
    EXPECT_EQ(tmux_->line_modes(), "-icanon -echo");

    tmux_->type("2");
    EXPECT_TRUE(at(wait_for_card("0000003"), 3, 25, "Third card"));
    EXPECT_EQ(deck(), original_);
}

TEST_P(CardselE2E, LocaleWithoutUtf8IsRefusedAndTheTerminalUntouched)
{
    start_wrapped("env LANG=C LC_ALL=C");
    Screen s = wait_for_wrapper_end();
    EXPECT_NE(reported_status(s), 0) << noted(s);
    EXPECT_EQ(s.find_row("cardsel: "), 2) << noted(s);
    EXPECT_EQ(s.row(1).substr(0, 7), "BEFORE ") << noted(s);
    EXPECT_TRUE(s.contains("MODES=icanon echo")) << noted(s);
    EXPECT_EQ(deck(), original_);
}

// A session cleans up after itself: no server socket is left behind.
TEST(TmuxSession, LeavesNoSocketBehind)
{
    fs::path socket;
    {
        Tmux session(SessionOptions{Widths::narrow, 80, 25, fs::temp_directory_path(), "exec sleep 1000", {}});
        socket = session.socket_path();
        EXPECT_TRUE(fs::exists(socket)) << socket;
    }
    EXPECT_FALSE(fs::exists(socket)) << socket;
}

INSTANTIATE_TEST_SUITE_P(Terminals, CardselE2E, ::testing::Values(Widths::narrow, Widths::wide),
                         [](const ::testing::TestParamInfo<Widths>& info) {
                             return std::string(to_string(info.param));
                         });

}  // namespace
}  // namespace e2e
