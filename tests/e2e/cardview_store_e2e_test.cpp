// cardview's card store in a real terminal when its card file stops taking
// stores: the user is told on the message row and keeps the edited card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class CardviewStoreE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        make_directory("cardview-store-e2e");
        make_deck("card 1\ntitle Home card\n", "norvask.kun");
    }
};

// The card file is replaced by a directory while the user edits a card: the
// store is a write error on the message row, the edited card stays on the
// screen, the program goes on, and the reason is on the terminal at the end.
TEST_F(CardviewStoreE2E, AStoreOnACardFileThatBecameUnwritableIsAWriteError)
{
    start_through_wrapper(CARDVIEW_BINARY);
    tmux_->wait_for("card 1", [](const Screen& s) { return s.text(3, 7, 7) == "0000001"; });
    fs::remove(dir_ / "norvask.kun");
    fs::create_directory(dir_ / "norvask.kun");
    type_title_in_the_editor("+", "Edited");
    tmux_->keys({"F2"});
    const Screen failed = tmux_->wait_for_text("書き込みエラーです。");
    EXPECT_TRUE(failed.contains("Edited")) << failed.dump();
    EXPECT_FALSE(tmux_->exit_status().has_value());
    tmux_->type("-");
    const Screen after = wait_for_wrapper_end();
    EXPECT_TRUE(after.contains("書き込みエラー (norvask.kun) : Is a directory")) << after.dump();
    EXPECT_TRUE(after.contains("STATUS=1")) << after.dump();
}

}  // namespace
}  // namespace e2e
