// cardsel's card store in a real terminal when the machine gets in its way:
// a file size limit, and a card file so large that its scan would last for
// ever.  Both must leave the program in the user's hands: a write error on
// the screen, or an end on a signal with the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// How many bytes the process has read so far, from /proc.
long long bytes_read(int pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

class CardselStoreE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override { make_directory("cardsel-store-e2e"); }

    Screen wait_for_card(const std::string& number)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) { return s.text(3, 7, 7) == number; });
    }

    std::string deck() const { return read_file(dir_ / "deck.kun"); }
};

// Card 2 does not fit under a limit of 1000 bytes: the store is a write
// error on the screen, the program goes on and the file keeps its one card.
TEST_F(CardselStoreE2E, AFileSizeLimitIsAWriteError)
{
    make_deck("card 1\ntitle the only card\n", "deck.kun");
    const std::string before = deck();
    start_through_wrapper(CARDSEL_BINARY, "prlimit --fsize=1000");
    pass_cardsel_start_up("deck");
    wait_for_card("0000001");
    tmux_->keys({"PPage"});
    wait_for_card("0000002");
    tmux_->keys({"F2"});
    const Screen refused = tmux_->wait_for_text("書き込みエラーです。");
    EXPECT_EQ(refused.text(21, 7, 20), "書き込みエラーです。") << refused.dump();
    EXPECT_FALSE(tmux_->exit_status().has_value());
    EXPECT_EQ(deck(), before);
}

// The card file is replaced by a directory while the user edits a card: the
// store is a write error on the message row, the edited card stays on the
// screen, the program goes on, and the reason is on the terminal at the end.
TEST_F(CardselStoreE2E, AStoreOnACardFileThatBecameUnwritableIsAWriteError)
{
    make_deck("card 1\ntitle Home card\n", "deck.kun");
    start_through_wrapper(CARDSEL_BINARY);
    pass_cardsel_start_up("deck");
    wait_for_card("0000001");
    fs::remove(dir_ / "deck.kun");
    fs::create_directory(dir_ / "deck.kun");
    type_title_in_the_editor("F3", "Edited");
    tmux_->keys({"F2"});
    const Screen failed = tmux_->wait_for_text("書き込みエラーです。");
    EXPECT_EQ(failed.text(21, 7, 20), "書き込みエラーです。") << failed.dump();
    EXPECT_TRUE(failed.contains("Edited")) << failed.dump();
    EXPECT_FALSE(tmux_->exit_status().has_value());
    tmux_->keys({"F6"});
    tmux_->wait_for_text("ＱＵＩＬＶＡＲ");
    tmux_->keys({"Space"});
    const Screen after = wait_for_wrapper_end();
    EXPECT_TRUE(after.contains("書き込みエラー (deck.kun) : Is a directory")) << after.dump();
    EXPECT_TRUE(after.contains("STATUS=1")) << after.dump();
}

// A sparse card file of four terabytes takes far longer to scan than any
// user waits; a termination signal during the scan ends the program at once,
// with the terminal given back.
TEST_F(CardselStoreE2E, ASignalEndsALongScan)
{
    {
        std::ofstream(dir_ / "deck.kun");
    }
    std::error_code ec;
    fs::resize_file(dir_ / "deck.kun", 4ULL << 40, ec);
    if (ec)
        GTEST_SKIP() << "this file system has no room for a sparse file of 4 TB: " << ec.message();
    start_through_wrapper(CARDSEL_BINARY);
    pass_cardsel_start_up("deck");
    int program = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline &&
           ((program = tmux_->program_pid(CARDSEL_BINARY)) == 0 || bytes_read(program) < (64LL << 20)))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(program, 0);
    ASSERT_GE(bytes_read(program), 64LL << 20) << "the scan did not start";

    ASSERT_EQ(kill(program, SIGTERM), 0);
    const Screen after = wait_for_wrapper_end();
    EXPECT_TRUE(after.contains("STATUS=143")) << after.dump();
    EXPECT_TRUE(after.contains("MODES=icanon echo")) << after.dump();
}

// A start-up directory whose name Shift-JIS cannot hold, or that holds a
// backslash: the log search enters another directory and comes back to it,
// the report and the store land there, and the next read finds the cards.
TEST_F(CardselStoreE2E, TheLogSearchComesBackToAStartUpDirectoryOfAnyName)
{
    for (const char* name : {"café", "back\\slash"}) {
        SCOPED_TRACE(name);
        const fs::path home = dir_ / name;
        fs::create_directories(home / "logs");
        make_deck("card 1\ntitle Home card\nchoice 1 -> 2\n  text ERR\ncard 2\ntitle Second card\n",
                  (fs::path(name) / "deck.kun").c_str());
        std::ofstream(home / "logs" / "app.log") << "one\ntwo\nthree\nfour\nERR five\nsix\nseven\neight\nnine\nten\n";
        start("cd " + quoted(name) + " && exec sh ../run.sh " + quoted(CARDSEL_BINARY));
        pass_cardsel_start_up("deck");
        wait_for_card("0000001");
        search_the_logs_in("logs");
        wait_for_card("0000001");
        tmux_->keys({"PPage"});
        const Screen second = wait_for_card("0000002");
        EXPECT_TRUE(second.contains("Second card")) << second.dump();
        EXPECT_FALSE(second.contains("未登録です。")) << second.dump();

        EXPECT_NE(read_file(home / "a000001.doc").find("ERR five"), std::string::npos);
        bool named = false;
        for (const auto& [field, text] : field_texts(record_at(read_file(home / "deck.kun"), 1)))
            named = named || (field == "DOC_NAME01" && text == "a000001.doc");
        EXPECT_TRUE(named) << "the report is not the choice's document";
        EXPECT_FALSE(fs::exists(home / "logs" / "deck.kun"));
        tmux_.reset();
    }
}

}  // namespace
}  // namespace e2e
