// cardview's tour as a user takes it: the deck and a document built by the
// test from demo/cardview.txt and demo/view.txt into a directory of its own,
// cardview started there, a choice followed and a document shown.
#include <gtest/gtest.h>

#include <string>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

const std::string kDemo = std::string(SOURCE_DIR) + "/demo/";

class CardviewTourE2E : public ProgramE2E {
protected:
    void SetUp() override
    {
        make_directory("cardview-tour");
        make_deck(read_file(kDemo + "cardview.txt"), "norvask.kun");
        const ProcessResult converted = run_process(
            {MKDECK_BINARY, "--sjis", kDemo + "view.txt", (dir_ / "view.txt").string()}, environment_with({}));
        ASSERT_EQ(converted.status, 0) << converted.output;
        check_terminal_kind();
    }

    // The card screen showing card `number` with `title`.
    Screen wait_for_card(const std::string& number, const std::string& title)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) {
            return s.text(3, 7, 7) == number && shows(s, 3, 25, title);
        });
    }
};

TEST_P(CardviewTourE2E, StartsOnItsWelcomeFollowsAChoiceAndShowsADocument)
{
    start_through_wrapper(CARDVIEW_BINARY);
    Screen welcome = wait_for_card("0000001", "ようこそ　cardview の案内");
    EXPECT_TRUE(at(welcome, 7, 7, "この案内は１を押すと始まります"));
    EXPECT_TRUE(at(welcome, 6, 53, "view.txt"));

    tmux_->keys({"F5"});
    tmux_->wait_for_text("参照する番号を入力してください。");
    tmux_->type("1");
    tmux_->wait_for_text("カードの画面のキー");
    tmux_->type("q");
    tmux_->type(" ");
    wait_for_card("0000001", "ようこそ　cardview の案内");

    tmux_->type("1");
    Screen second = wait_for_card("0000002", "数字キーで移動する");
    EXPECT_TRUE(at(second, 7, 7, "カードへ進みます。行き先は右端の番号。"));

    tmux_->type("-");
    expect_ended_and_cleared(wait_for_wrapper_end(), {"ようこそ", "数字キー"});
}

INSTANTIATE_TEST_SUITE_P(Terminals, CardviewTourE2E, ::testing::Values(Widths::narrow, Widths::wide),
                         [](const ::testing::TestParamInfo<Widths>& info) {
                             return std::string(to_string(info.param));
                         });

}  // namespace
}  // namespace e2e
