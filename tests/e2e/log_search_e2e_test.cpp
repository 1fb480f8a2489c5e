// cardsel's log search in a real terminal while it searches a file far too
// large to be searched to its end: a signal from outside must be acted on
// during the search, not after it.  An ending signal ends the program with
// the terminal given back; a stop gives the terminal to the shell, and fg
// takes it again with the walk's screen redrawn.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const kDeck = R"(card 1
title Search card
choice 1 -> 1
  text ERR
)";

// From the card screen through the dialog: the keys of the starred choice,
// the directory "logs", the report's name as offered.
void search_logs(Tmux& tmux)
{
    tmux.wait_for("the card screen", [](const Screen& s) { return s.contains("LAST NO"); });
    tmux.type("S");
    tmux.wait_for("the key field", [](const Screen& s) { return s.contains("ＬＯＧ") && s.reverse(7, 23); });
    tmux.keys({"Enter", "Enter"});
    tmux.wait_for("the directory field", [](const Screen& s) { return s.reverse(11, 25); });
    tmux.type("logs        ");
    tmux.keys({"Enter", "Enter"});
}

class LogSearchE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        make_directory("log-search-e2e");
        make_deck(kDeck, "deck.kun");
        deck_ = read_file(dir_ / "deck.kun");
        // A terabyte of holes: the search of it would last for many minutes.
        fs::create_directory(dir_ / "logs");
        std::ofstream(dir_ / "logs" / "big.log");
        std::error_code ec;
        fs::resize_file(dir_ / "logs" / "big.log", 1ULL << 40, ec);
        if (ec)
            GTEST_SKIP() << "this file system has no room for a sparse file of 1 TB: " << ec.message();
    }

    // Through the dialog until the walk shows the big file: its search has
    // begun.
    void start_the_search()
    {
        search_logs(*tmux_);
        tmux_->wait_for_text("big.log");
    }

    std::string deck_;
};

TEST_F(LogSearchE2E, AnEndingSignalEndsTheSearchAtOnce)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + sigabbrev_np(sig));
        start_through_wrapper(CARDSEL_BINARY);
        pass_cardsel_start_up("deck");
        start_the_search();
        const int program = tmux_->program_pid(CARDSEL_BINARY);
        ASSERT_NE(program, 0);
        ASSERT_EQ(kill(program, sig), 0);
        const Screen after = wait_for_wrapper_end();
        EXPECT_EQ(reported_status(after), 128 + sig) << noted(after);
        expect_terminal_restored(after);
        EXPECT_EQ(read_file(dir_ / "deck.kun"), deck_);
    }
}

// Under an interactive shell, as job control needs.
TEST_F(LogSearchE2E, AStopGivesTheTerminalBackAndTheSearchGoesOn)
{
    start("PS1='$ ' exec sh -i");
    tmux_->wait_for_text("$");
    tmux_->type(quoted(CARDSEL_BINARY));
    tmux_->keys({"Enter"});
    pass_cardsel_start_up("deck");
    start_the_search();
    const int program = tmux_->program_pid(CARDSEL_BINARY);
    ASSERT_NE(program, 0);

    ASSERT_EQ(kill(program, SIGTSTP), 0);
    const Screen stopped = tmux_->wait_for("the shell after the stop", [this](const Screen& s) {
        return !tmux_->alternate_screen() && s.contains("Stopped");
    });
    EXPECT_EQ(tmux_->line_modes(), "icanon echo") << noted(stopped);

    tmux_->type("fg");
    tmux_->keys({"Enter"});
    tmux_->wait_for("the walk redrawn", [this](const Screen& s) {
        return tmux_->alternate_screen() && s.contains("big.log") && !s.contains("Stopped");
    });
    EXPECT_EQ(tmux_->line_modes(), "-icanon -echo");

    // The search goes on, still heeding signals: one more ends it.
    ASSERT_EQ(kill(program, SIGTERM), 0);
    tmux_->wait_for("the shell after the end", [this](const Screen& s) {
        return !tmux_->alternate_screen() && s.contains("$") && tmux_->program_pid(CARDSEL_BINARY) == 0;
    });
    EXPECT_EQ(tmux_->line_modes(), "icanon echo");
    EXPECT_EQ(read_file(dir_ / "deck.kun"), deck_);
}

// A search that ends: the card screen comes back with what it did on the
// message row.  It starts in a directory whose name holds a blank, as a
// user's often does, and one log has its error on its last line.
class LogSearchCountE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        make_directory("log-search-count-e2e");
        home_ = dir_ / "My Cards";
        fs::create_directories(home_ / "logs");
        make_deck(kDeck, "My Cards/deck.kun");
        std::ofstream(dir_ / "My") << "mine\n";
        std::string hit, miss;
        for (int i = 1; i <= 10; ++i) {
            hit += (i == 5 ? "ERR " : "") + std::string("line ") + std::to_string(i) + "\r\n";
            miss += "line " + std::to_string(i) + "\r\n";
        }
        std::ofstream(home_ / "logs" / "a.log") << hit;
        std::ofstream(home_ / "logs" / "b.txt") << hit;
        std::ofstream(home_ / "logs" / "c.log") << miss;
        std::ofstream(home_ / "logs" / "d.com") << hit;
        std::ofstream(home_ / "logs" / "e.log") << miss << "job failed: ERR 2\r\n";
    }

    fs::path home_;
};

TEST_F(LogSearchCountE2E, TheCardScreenTellsTheFilesSearchedAndTheBlocksWritten)
{
    start_through_wrapper(CARDSEL_BINARY, "env -C 'My Cards'");
    pass_cardsel_start_up("deck");
    search_logs(*tmux_);
    const Screen after = tmux_->wait_for("the card screen after the search", [](const Screen& s) {
        return s.contains("LAST NO") && s.contains("4 ファイル　3 件");
    });
    EXPECT_TRUE(after.contains("a000001.doc")) << after.dump();
    EXPECT_NE(read_file(home_ / "a000001.doc").find("job failed: ERR 2"), std::string::npos);
    EXPECT_EQ(read_file(dir_ / "My"), "mine\n");
}

}  // namespace
}  // namespace e2e
