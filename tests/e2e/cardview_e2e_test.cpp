// cardview in a real terminal emulator: each test starts the built program
// in a private tmux server, in a directory of its own with a norvask.kun
// built by mkdeck, types keys as a person would, and reads the screen and
// the card file.  Every test runs on a terminal that draws the East Asian
// ambiguous characters narrow and on one that draws them wide.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Card 1 leads to 2 and, through its fifth choice, past the end of the file;
// its title holds an ambiguous-width character and its second line
// half-width katakana, so that the rows' alignment depends on the terminal
// drawing both right.
const char* const kDeck = R"(card 1
title 最初のカードα
date 96/01/02
choice 1 -> 2
  text Go to two
  text ﾊﾝｶｸ ｶﾀｶﾅ
  doc  guide.txt
  exec touch ran
choice 5 -> 40
  text Past the end
card 2
title Second card
choice 1 -> 3
  text On to three
card 3
title Third card
)";

// Shift-JIS of "日本語", typed in the editor.
const char kTypedSjis[] = "\x93\xFA\x96\x7B\x8C\xEA";

// The rows of a golden screen of the unit tests, UTF-8, rows 1 to 24.
std::vector<std::string> golden_rows(const std::string& name)
{
    std::istringstream in(read_file(fs::path(CARDVIEW_GOLDEN_DIR) / (name + ".txt")));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

const std::string kCardLabels = golden_rows("card_screen").at(23);
const std::string kEditorLabels = golden_rows("editor_screen").at(23);

class CardviewE2E : public ProgramE2E {
protected:
    void SetUp() override
    {
        make_directory("cardview-e2e");
        make_deck(kDeck, "norvask.kun");
        original_ = deck();
        ASSERT_EQ(original_.size(), 3u * kRecordSize);
        check_terminal_kind();
    }

    // The program through the wrapper script; `prefix` goes before it on the
    // command line (for example "env TERM=linux").
    Tmux& start_wrapped(const std::string& binary = CARDVIEW_BINARY, int cols = 80, int rows = 25,
                        const std::string& prefix = "")
    {
        return start_through_wrapper(binary, prefix, cols, rows);
    }

    std::string deck() const { return read_file(dir_ / "norvask.kun"); }

    // The card screen (or the editor, with its labels) showing `number`.
    Screen wait_for_card(const std::string& number, const std::string& labels = kCardLabels)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) {
            return s.text(3, 7, 7) == number && shows(s, 24, 1, labels);
        });
    }

    // Card 1 again after a prompt was answered: the prompt shows on card 1's
    // own screen, so the card alone does not tell that the answer was read;
    // the message row cleared does.
    Screen wait_for_prompt_answered()
    {
        return tmux_->wait_for("the prompt answered", [&](const Screen& s) {
            return s.text(3, 7, 7) == "0000001" && shows(s, 24, 1, kCardLabels) &&
                   shows(s, 21, 7, std::string(49, ' '));
        });
    }

    // The frame as the unit tests' golden screen has it, every rule on its
    // columns: the rows without card data whole, the others at their rules.
    void expect_card_frame(const Screen& s, const std::string& golden)
    {
        const std::vector<std::string> rows = golden_rows(golden);
        ASSERT_EQ(rows.size(), 24u);
        for (int row : {1, 2, 4, 5, 8, 11, 14, 17, 20, 22, 23, 24})
            EXPECT_TRUE(at(s, row, 1, rows[static_cast<std::size_t>(row - 1)]));
        EXPECT_TRUE(at(s, 3, 4, "NO"));
        EXPECT_TRUE(at(s, 3, 16, "タイトル"));
        for (int row : {3, 4})
            for (int col : {2, 78})
                EXPECT_TRUE(at(s, row, col, "┃"));
        for (int k = 1; k <= 5; ++k) {
            EXPECT_TRUE(at(s, 3 * k + 3, 5, std::to_string(k)));
            for (int row : {3 * k + 3, 3 * k + 4})
                for (int col : {2, 50, 68, 78})
                    EXPECT_TRUE(at(s, row, col, "┃"));
        }
        for (int row : {1, 23})
            EXPECT_TRUE(s.row_reverse(row)) << "row " << row << noted(s);
        EXPECT_TRUE(s.reverse(24, 78) && !s.reverse(24, 79)) << noted(s);
        EXPECT_FALSE(s.reverse(2, 1)) << noted(s);
    }

    std::string original_;
};

TEST_P(CardviewE2E, StartsOnCardOneInItsOwnFrame)
{
    start_wrapped();
    Screen card = wait_for_card("0000001");
    expect_card_frame(card, "card_screen");
    EXPECT_TRUE(at(card, 3, 25, "最初のカードα"));
    EXPECT_TRUE(at(card, 3, 69, "96/01/02"));
    EXPECT_TRUE(at(card, 6, 7, "Go to two"));
    EXPECT_TRUE(at(card, 7, 7, "ﾊﾝｶｸ ｶﾀｶﾅ"));
    EXPECT_TRUE(at(card, 6, 53, "guide.txt"));
    EXPECT_TRUE(at(card, 7, 53, "touch ran"));
    EXPECT_TRUE(at(card, 6, 70, "0000002"));
    EXPECT_TRUE(at(card, 18, 70, "0000040"));
    EXPECT_TRUE(at(card, 4, 4, std::string(74, ' ')));
    EXPECT_TRUE(at(card, 21, 1, std::string(79, ' ')));
}

TEST_P(CardviewE2E, AFirstStartCreatesTheCardFile)
{
    fs::remove(dir_ / "norvask.kun");
    start_wrapped();
    Screen card = wait_for_card("0000001");
    expect_card_frame(card, "card_screen");
    EXPECT_TRUE(at(card, 21, 7, "未登録です"));
    EXPECT_TRUE(at(card, 3, 69, "00/00/00"));
    EXPECT_TRUE(fs::exists(dir_ / "norvask.kun"));
    EXPECT_EQ(deck(), "");
}

TEST_P(CardviewE2E, FollowsChoicesGoesBackAndStoresPastTheEnd)
{
    start_wrapped();
    wait_for_card("0000001");
    tmux_->type("1");
    EXPECT_TRUE(at(wait_for_card("0000002"), 3, 25, "Second card"));
    tmux_->type("1");
    wait_for_card("0000003");
    tmux_->keys({"F7"});
    wait_for_card("0000002");
    tmux_->keys({"F7"});
    wait_for_card("0000001");

    tmux_->type("5");
    Screen blank = wait_for_card("0000040");
    EXPECT_TRUE(at(blank, 21, 7, "未登録です"));
    EXPECT_TRUE(at(blank, 3, 25, std::string(42, ' ')));
    expect_card_frame(blank, "card_screen");
    EXPECT_EQ(deck(), original_);

    // Stored where it belongs, with the places between left unwritten.
    tmux_->type("*");
    tmux_->wait_for("the message cleared", [](const Screen& s) { return s.text(21, 7, 10) == "          "; });
    std::string file = deck();
    ASSERT_EQ(file.size(), 40u * kRecordSize);
    EXPECT_EQ(file.substr(0, 3 * kRecordSize), original_);
    EXPECT_EQ(file.substr(3 * kRecordSize, 36 * kRecordSize), std::string(36 * kRecordSize, '\0'));
    EXPECT_EQ(record_at(file, 40), blank_record(40));

    tmux_->type("1");
    wait_for_card("0000001");
    tmux_->type("5");
    EXPECT_TRUE(at(wait_for_card("0000040"), 21, 7, std::string(10, ' ')));
}

TEST_P(CardviewE2E, EditorStoresEveryFieldAsTypedTheDateIncluded)
{
    start_wrapped();
    wait_for_card("0000001");
    tmux_->keys({"F3"});
    expect_card_frame(wait_for_card("0000001", kEditorLabels), "editor_screen");
    wait_for_field(3, 7);
    tmux_->type("0000005");
    tmux_->keys({"Tab"});
    wait_for_field(3, 25);
    tmux_->type("日本語");
    tmux_->keys({"Tab"});
    wait_for_field(3, 69);
    tmux_->type("26/12/20");
    tmux_->keys({"Tab"});
    wait_for_field(6, 7);
    tmux_->keys({"Tab"});
    wait_for_field(6, 53);
    tmux_->type("readme.txt");
    tmux_->keys({"Up"});
    wait_for_field(19, 7);
    tmux_->keys({"Down", "F4"});
    wait_for_field(6, 53);  // f4 keeps the editor on its field
    tmux_->keys({"F2"});

    Screen card = wait_for_card("0000005");
    EXPECT_TRUE(at(card, 3, 25, "日本語カードα"));
    EXPECT_TRUE(at(card, 3, 69, "26/12/20"));
    EXPECT_TRUE(at(card, 6, 53, "readme.txt"));
    expect_card_frame(card, "card_screen");

    std::string file = deck();
    ASSERT_EQ(file.size(), 5u * kRecordSize);
    EXPECT_EQ(file.substr(0, 3 * kRecordSize), original_);
    EXPECT_EQ(record_at(file, 4), std::string(kRecordSize, '\0'));
    std::string stored = record_at(file, 5);
    FieldTexts want = field_texts(record_at(original_, 1));
    set_field(want, "CARD_NO", "0000005");
    set_field(want, "TITLE", std::string(kTypedSjis) + want[1].second.substr(6));
    set_field(want, "MOD_YMD", "26/12/20");
    set_field(want, "DOC_NAME01", "readme.txt");
    set_field(want, "TEXT_CARD52", "");  // left on the way: its blanks are trimmed
    EXPECT_EQ(field_texts(stored), want);
    EXPECT_EQ(unterminated_fields(stored), std::vector<std::string>{});
}

// Delete takes the character under the cursor out of a field, a kanji
// whole also from its second byte, and the rest moves left: the card stored
// holds the shortened texts and no byte of the key.
TEST_P(CardviewE2E, DeleteTakesTheCharacterUnderTheCursorOut)
{
    start_wrapped();
    wait_for_card("0000001");
    tmux_->type("+");
    wait_for_field(3, 7);
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->keys({"DC", "Right", "DC", "Down"});
    wait_for_field(3, 69);
    tmux_->keys({"Down"});
    wait_for_field(6, 7);
    tmux_->keys({"Right", "DC", "F2"});
    Screen card = tmux_->wait_for("the shortened card stored", [this](const Screen& s) {
        return shows(s, 3, 25, "のカードα ") && shows(s, 24, 1, kCardLabels);
    });
    EXPECT_TRUE(at(card, 6, 7, "G to two "));

    const std::string stored = record_at(deck(), 1);
    FieldTexts want = field_texts(record_at(original_, 1));
    set_field(want, "TITLE", want[1].second.substr(4));
    set_field(want, "TEXT_CARD11", "G to two");
    EXPECT_EQ(field_texts(stored), want);
    EXPECT_EQ(stored.find('\x7f'), std::string::npos);
}

// What is abandoned in the editor is gone: the card is shown as it was, and
// a store from the card screen writes nothing of it.
TEST_P(CardviewE2E, F6InTheEditorGivesTheCardBackAsItWas)
{
    start_wrapped();
    wait_for_card("0000001");
    type_title_in_the_editor("+", "A changed title");
    tmux_->keys({"Enter"});
    wait_for_field(3, 69);
    tmux_->type("99/99/99");
    tmux_->keys({"F6"});
    Screen card = wait_for_card("0000001");
    EXPECT_TRUE(at(card, 3, 25, "最初のカードα"));
    EXPECT_TRUE(at(card, 3, 69, "96/01/02"));
    tmux_->keys({"F2"});
    tmux_->type("1");
    wait_for_card("0000002");
    EXPECT_EQ(deck(), original_);
}

// A next-card number written by another tool without its leading zeros
// leads to the card it names, which a store then keeps as it is.
TEST_P(CardviewE2E, AShortNextCardNumberLeadsToItsCard)
{
    std::string file = original_;
    file.replace(offsetof(c_data, NEXT_CARD1), 8, std::string("2\0\0\0\0\0\0\0", 8));
    std::ofstream(dir_ / "norvask.kun", std::ios::binary) << file;
    start_wrapped();
    wait_for_card("0000001");
    tmux_->type("1");
    Screen two = wait_for_card("0000002");
    EXPECT_TRUE(at(two, 3, 25, "Second card"));
    EXPECT_TRUE(at(two, 21, 7, std::string(10, ' ')));
    tmux_->type("*");
    tmux_->keys({"F7"});
    wait_for_card("0000001");
    EXPECT_EQ(deck(), file);
}

TEST_P(CardviewE2E, ThePromptsAskForTheChoiceAndRunItsCommand)
{
    start_wrapped();
    wait_for_card("0000001");

    // Esc at the prompt goes back without running anything.
    tmux_->keys({"F4"});
    Screen asked = tmux_->wait_for("the command prompt", [this](const Screen& s) {
        return shows(s, 21, 7, "実行する番号を入力してください。");
    });
    expect_card_frame(asked, "card_screen");
    tmux_->keys({"Escape"});
    wait_for_prompt_answered();
    EXPECT_FALSE(fs::exists(dir_ / "ran"));

    tmux_->keys({"F4"});
    tmux_->wait_for("the command prompt again", [this](const Screen& s) {
        return shows(s, 21, 7, "実行する番号を入力してください。");
    });
    // The screen goes when the terminal is handed over, before the command
    // runs; that the command ran is certain once the key after it has
    // brought the card back.
    tmux_->type("1");
    tmux_->wait_for("the command's screen", [this](const Screen& s) { return !shows(s, 24, 1, kCardLabels); });
    tmux_->keys({"Space"});  // the key after the command
    wait_for_prompt_answered();
    EXPECT_TRUE(fs::exists(dir_ / "ran"));

    // The document prompt: a key other than "1" to "5" shows nothing.
    tmux_->keys({"F5"});
    Screen doc = tmux_->wait_for("the document prompt", [this](const Screen& s) {
        return shows(s, 21, 7, "参照する番号を入力してください。");
    });
    expect_card_frame(doc, "card_screen");
    tmux_->type("9");
    expect_card_frame(wait_for_prompt_answered(), "card_screen");
    EXPECT_EQ(deck(), original_);
}

// The document of choice 1 is paged by the interpreter's own "more": one
// screen of the document, the pager's prompt, the rest after a key, and the
// card again after the key that follows the document.
TEST_P(CardviewE2E, TheDocumentShowsPagedAndAKeyBringsTheCardBack)
{
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += "文書の行 " + std::to_string(i) + "\n";
    std::ofstream(dir_ / "guide.utf8") << lines;
    ProcessResult made = run_process(
        {MKDECK_BINARY, "--sjis", (dir_ / "guide.utf8").string(), (dir_ / "guide.txt").string()},
        environment_with({}));
    ASSERT_EQ(made.status, 0) << made.output;

    start_wrapped();
    wait_for_card("0000001");
    tmux_->keys({"F5"});
    tmux_->wait_for("the document prompt", [this](const Screen& s) {
        return shows(s, 21, 7, "参照する番号を入力してください。");
    });
    tmux_->type("1");
    Screen first = tmux_->wait_for("the document's first page", [](const Screen& s) {
        return s.contains("-- 続く");
    });
    // A terminal of 25 rows: 24 lines of the document, the prompt under them.
    EXPECT_TRUE(at(first, 1, 1, "文書の行 1 "));
    EXPECT_TRUE(at(first, 24, 1, "文書の行 24 "));
    EXPECT_EQ(first.find_row("-- 続く"), 25) << noted(first);
    EXPECT_FALSE(first.contains("文書の行 25")) << noted(first);
    EXPECT_FALSE(shows(first, 24, 1, kCardLabels)) << noted(first);

    tmux_->keys({"Space"});
    Screen rest = tmux_->wait_for("the document's last line", [](const Screen& s) {
        return s.contains("文書の行 30") && !s.contains("-- 続く");
    });
    EXPECT_FALSE(shows(rest, 24, 1, kCardLabels)) << noted(rest);

    tmux_->keys({"Space"});  // the key after the document
    Screen card = wait_for_card("0000001");
    expect_card_frame(card, "card_screen");
    EXPECT_TRUE(at(card, 21, 7, std::string(49, ' ')));
    EXPECT_TRUE(at(card, 3, 25, "最初のカードα"));
    EXPECT_EQ(deck(), original_);
}

TEST_P(CardviewE2E, QuittingClearsAndGivesTheTerminalBackWithStatusOne)
{
    for (const char* key : {"F6", "-"}) {
        SCOPED_TRACE(key);
        start_wrapped();
        wait_for_card("0000001");
        if (std::string(key) == "-")
            tmux_->type(key);
        else
            tmux_->keys({key});
        Screen after = wait_for_wrapper_end();
        EXPECT_EQ(reported_status(after), 1) << noted(after);
        expect_terminal_restored(after);
        EXPECT_EQ(deck(), original_);
    }
}

// The Linux console has no alternate screen: what the program leaves on the
// terminal stays there, so the card must be cleared away when it ends.
TEST_P(CardviewE2E, QuittingWithoutAnAlternateScreenLeavesItClear)
{
    start_wrapped(CARDVIEW_BINARY, 80, 25, "env TERM=linux");
    wait_for_card("0000001");
    tmux_->keys({"F6"});
    expect_ended_and_cleared(wait_for_wrapper_end(), {"ＱＵＩＬＶＡＲ", "最初のカード", "━", "┃"});
}

// A deck stored by one program is read and stored by the other byte for
// byte: cardview's edit read back by cardsel, cardsel's edit by cardview.
TEST_P(CardviewE2E, TheTwoProgramsStoreEachOthersCardsByteForByte)
{
    start_wrapped();
    wait_for_card("0000001");
    tmux_->keys({"F3"});
    wait_for_field(3, 7);
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->type("日本語");
    tmux_->keys({"F2"});
    wait_for_card("0000001");
    tmux_->keys({"F6"});
    wait_for_wrapper_end();
    const std::string by_cardview = deck();
    ASSERT_NE(by_cardview, original_);

    // cardsel on the same file under its registered name: it shows the card
    // and its f2 rewrites it unchanged.  Its editor then stores card 2.
    fs::copy_file(dir_ / "norvask.kun", dir_ / "deck.kun");
    start_wrapped(CARDSEL_BINARY);
    pass_cardsel_start_up("deck");
    Screen in_cardsel = tmux_->wait_for("card 1 in cardsel", [](const Screen& s) {
        return s.text(3, 7, 7) == "0000001" && s.contains("LAST NO");
    });
    EXPECT_TRUE(at(in_cardsel, 3, 25, "日本語カードα"));
    tmux_->keys({"F2"});
    tmux_->type("1");
    tmux_->wait_for("card 2 in cardsel", [](const Screen& s) { return s.text(3, 7, 7) == "0000002"; });
    tmux_->keys({"F3"});
    wait_for_field(3, 7);
    tmux_->keys({"Enter"});
    wait_for_field(3, 25);
    tmux_->type("カード二");
    // The editor shows the typed title too: the store is done once the card
    // view's labels are back.  The status row shows the program's name on
    // every screen, the exit banner alone has no labels.
    tmux_->keys({"F2"});
    tmux_->wait_for("card 2 stored", [this](const Screen& s) {
        return s.text(3, 7, 7) == "0000002" && shows(s, 3, 25, "カード二") && shows(s, 24, 27, "参照");
    });
    tmux_->keys({"F6"});
    tmux_->wait_for("the exit banner", [](const Screen& s) {
        return s.text(1, 3, 14) == "ＱＵＩＬＶＡＲ" && s.row(24) == std::string(80, ' ');
    });
    tmux_->keys({"Space"});
    wait_for_wrapper_end();
    const std::string by_cardsel = read_file(dir_ / "deck.kun");
    EXPECT_EQ(record_at(by_cardsel, 1), record_at(by_cardview, 1));
    EXPECT_EQ(record_at(by_cardsel, 3), record_at(by_cardview, 3));
    ASSERT_NE(record_at(by_cardsel, 2), record_at(by_cardview, 2));

    // cardview reads cardsel's card 2 and stores it again unchanged.
    fs::copy_file(dir_ / "deck.kun", dir_ / "norvask.kun", fs::copy_options::overwrite_existing);
    start_wrapped();
    wait_for_card("0000001");
    tmux_->type("1");
    Screen two = wait_for_card("0000002");
    EXPECT_TRUE(at(two, 3, 25, "カード二"));
    EXPECT_TRUE(at(two, 21, 7, std::string(10, ' ')));
    tmux_->keys({"F2"});
    tmux_->type("-");
    wait_for_wrapper_end();
    EXPECT_EQ(deck(), by_cardsel);
}

TEST_P(CardviewE2E, ACardFileThatCannotBeOpenedIsReportedAndKept)
{
    fs::remove(dir_ / "norvask.kun");
    fs::create_directory(dir_ / "norvask.kun");
    start_wrapped();
    tmux_->wait_for("the open error", [this](const Screen& s) { return s.contains("オープンエラー (norvask.kun)"); });
    tmux_->keys({"Space"});
    Screen after = wait_for_wrapper_end();
    EXPECT_EQ(reported_status(after), 1) << noted(after);
    EXPECT_TRUE(after.contains("オープンエラー (norvask.kun)")) << noted(after);
    expect_terminal_restored(after);
    EXPECT_TRUE(fs::is_directory(dir_ / "norvask.kun"));
}

TEST_P(CardviewE2E, RunsOn80x24AndRefusesSmallerTerminals)
{
    start_wrapped(CARDVIEW_BINARY, 80, 24);
    Screen card = wait_for_card("0000001");
    expect_card_frame(card, "card_screen");
    tmux_->type("-");
    EXPECT_EQ(reported_status(wait_for_wrapper_end()), 1);

    start_wrapped(CARDVIEW_BINARY, 79, 24);
    expect_refused_as_too_small("cardview");
}

TEST_P(CardviewE2E, SignalsRestoreTheTerminalAndChangeNoCard)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + sigabbrev_np(sig));
        start_wrapped();
        wait_for_card("0000001");
        tmux_->keys({"F3"});
        wait_for_field(3, 7);
        tmux_->type("0000009");
        tmux_->wait_for("the number typed", [](const Screen& s) { return s.text(3, 7, 7) == "0000009"; });
        expect_signal_ends_cleanly(sig, CARDVIEW_BINARY);
        EXPECT_EQ(deck(), original_);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CardviewE2E, ::testing::Values(Widths::narrow, Widths::wide),
                         [](const ::testing::TestParamInfo<Widths>& info) {
                             return std::string(to_string(info.param));
                         });

}  // namespace
}  // namespace e2e
