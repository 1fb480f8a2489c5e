// Both programs in a real terminal on a card file that can be read but not
// written: the user is told at the start, reads and follows cards as ever,
// and every store says that it wrote nothing, while the card file keeps
// every byte.  cardsel's log search still writes its report elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cardfile.h"
#include "program_fixture.h"
#include "read_only.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kStartMessage[] = "読み出し専用です。";
constexpr char kStoreMessage[] = "読み出し専用で記憶できません。";

const char* const kDeck = R"(card 1
title Home card
choice 1 -> 2
  text ERR
card 2
title Second card
card 3
title Third card
)";

// The card file `ro/FILE` in the test's directory, made read-only before
// the program starts.
class ReadOnlyE2E : public E2EFixture<::testing::Test> {
protected:
    void make_read_only_deck(const char* file)
    {
        make_directory("read-only-e2e");
        fs::create_directory(dir_ / "ro");
        make_deck(kDeck, (std::string("ro/") + file).c_str());
        path_ = dir_ / "ro" / file;
        before_ = read_file(path_);
        read_only_ = std::make_unique<ReadOnlyCardFile>((dir_ / "ro").string(), path_.string());
    }

    // The program must be gone before the mount, and the mount before the
    // directory.
    void TearDown() override
    {
        tmux_.reset();
        read_only_.reset();
        E2EFixture::TearDown();
    }

    Screen wait_for_card(const std::string& number)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) { return s.text(3, 7, 7) == number; });
    }

    // A store was refused: the message on row 21 and the file as it was.
    Screen expect_refused_store()
    {
        const Screen refused = tmux_->wait_for_text(kStoreMessage);
        EXPECT_TRUE(at(refused, 21, 7, kStoreMessage));
        EXPECT_EQ(read_file(path_), before_);
        return refused;
    }

    // The end: the status of a regular end and no write error left behind.
    void expect_clean_end()
    {
        const Screen after = wait_for_wrapper_end();
        EXPECT_EQ(reported_status(after), 1) << noted(after);
        EXPECT_FALSE(after.contains("書き込みエラー")) << noted(after);
        EXPECT_EQ(read_file(path_), before_);
    }

    fs::path path_;
    std::string before_;
    std::unique_ptr<ReadOnlyCardFile> read_only_;
};

// The registered name "ro/deck" picks the read-only card file below the
// start-up directory, where the log search's report can still be written.
TEST_F(ReadOnlyE2E, CardselShowsAReadOnlyDeckAndStoresNothing)
{
    make_read_only_deck("deck.kun");
    if (!read_only_->made())
        GTEST_SKIP() << read_only_->why();
    fs::create_directory(dir_ / "logs");
    std::ofstream(dir_ / "logs" / "app.log") << "one\ntwo\nthree\nfour\nERR five\nsix\nseven\neight\nnine\nten\n";
    start_through_wrapper(CARDSEL_BINARY);
    pass_cardsel_start_up("ro/deck");

    const Screen first = wait_for_card("0000001");
    EXPECT_TRUE(at(first, 21, 7, kStartMessage));
    EXPECT_TRUE(first.contains("Home card")) << noted(first);

    tmux_->type("1");
    const Screen second = wait_for_card("0000002");
    EXPECT_TRUE(second.contains("Second card")) << noted(second);
    EXPECT_FALSE(second.contains(kStartMessage)) << noted(second);
    tmux_->keys({"PPage"});
    const Screen third = wait_for_card("0000003");
    EXPECT_TRUE(third.contains("Third card")) << noted(third);

    tmux_->keys({"F2"});
    expect_refused_store();

    type_title_in_the_editor("F3", "Edited");
    tmux_->keys({"F2"});
    const Screen edited = expect_refused_store();
    EXPECT_TRUE(edited.contains("Edited")) << noted(edited);

    // The log search from card 1: the report is written in the start-up
    // directory, the card that would name it as the choice's document is not.
    tmux_->keys({"F7"});
    tmux_->wait_for("card 2 again", [](const Screen& s) { return s.contains("Second card"); });
    tmux_->keys({"F7"});
    tmux_->wait_for("card 1 again", [](const Screen& s) { return s.contains("Home card"); });
    search_the_logs_in("logs");
    const Screen searched = expect_refused_store();
    EXPECT_TRUE(searched.contains("Home card")) << noted(searched);
    EXPECT_NE(read_file(dir_ / "a000001.doc").find("ERR five"), std::string::npos);

    tmux_->keys({"F6"});
    tmux_->wait_for_text("ＱＵＩＬＶＡＲ");
    tmux_->keys({"Space"});
    expect_clean_end();
}

TEST_F(ReadOnlyE2E, CardviewShowsAReadOnlyDeckAndStoresNothing)
{
    make_read_only_deck("norvask.kun");
    if (!read_only_->made())
        GTEST_SKIP() << read_only_->why();
    start("cd ro && exec sh ../run.sh " + quoted(CARDVIEW_BINARY));

    const Screen first = wait_for_card("0000001");
    EXPECT_TRUE(at(first, 21, 7, kStartMessage));

    tmux_->type("1");
    const Screen second = wait_for_card("0000002");
    EXPECT_TRUE(second.contains("Second card")) << noted(second);
    EXPECT_FALSE(second.contains(kStartMessage)) << noted(second);

    tmux_->type("*");
    expect_refused_store();

    type_title_in_the_editor("+", "Edited");
    tmux_->keys({"F2"});
    const Screen edited = expect_refused_store();
    EXPECT_TRUE(edited.contains("Edited")) << noted(edited);

    tmux_->type("-");
    expect_clean_end();
}

}  // namespace
}  // namespace e2e
