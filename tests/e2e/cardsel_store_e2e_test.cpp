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
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Starts the program with the command's prefix, then reports its exit
// status and the terminal modes it left, and keeps the pane.
const char* const kWrapper = R"sh("$@"
echo "STATUS=$?"
echo "MODES=$(stty -a | tr ' ;' '\n\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\n' ' ')"
exec sleep 1000
)sh";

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

class CardselStoreE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "cardsel-store-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        std::ofstream(dir_ / "run.sh") << kWrapper;
    }

    void TearDown() override
    {
        tmux_.reset();
        fs::remove_all(dir_);
    }

    void make_deck(const std::string& description)
    {
        std::ofstream(dir_ / "deck.txt") << description;
        const ProcessResult made = run_process(
            {MKDECK_BINARY, (dir_ / "deck.txt").string(), (dir_ / "deck.kun").string()},
            environment_with({}));
        ASSERT_EQ(made.status, 0) << made.output;
    }

    Tmux& start(const std::string& prefix)
    {
        tmux_ = std::make_unique<Tmux>(SessionOptions{
            Widths::narrow, 80, 25, dir_,
            "exec sh ./run.sh " + prefix + " '" + std::string(CARDSEL_BINARY) + "'", {}});
        return *tmux_;
    }

    // The banner, a key, the name "deck" and the editor command as it is.
    void set_up_deck()
    {
        tmux_->wait_for_text("ＱＵＩＬＶＡＲ");
        tmux_->keys({"Space"});
        tmux_->wait_for("the name field", [](const Screen& s) { return s.reverse(11, 21); });
        tmux_->type("deck");
        tmux_->keys({"Enter"});
        tmux_->wait_for("the editor field",
                        [](const Screen& s) { return s.text(14, 21, 4) == "TYPE" && s.reverse(14, 21); });
        tmux_->keys({"Enter"});
    }

    Screen wait_for_card(const std::string& number)
    {
        return tmux_->wait_for("card " + number, [&](const Screen& s) { return s.text(3, 7, 7) == number; });
    }

    Screen wait_for_wrapper_end()
    {
        return tmux_->wait_for("the wrapper's report", [](const Screen& s) {
            return s.contains("STATUS=") && s.contains("MODES=");
        });
    }

    std::string deck() const { return read_file(dir_ / "deck.kun"); }

    fs::path dir_;
    std::unique_ptr<Tmux> tmux_;
};

// Card 2 does not fit under a limit of 1000 bytes: the store is a write
// error on the screen, the program goes on and the file keeps its one card.
TEST_F(CardselStoreE2E, AFileSizeLimitIsAWriteError)
{
    make_deck("card 1\ntitle the only card\n");
    const std::string before = deck();
    start("prlimit --fsize=1000");
    set_up_deck();
    wait_for_card("0000001");
    tmux_->keys({"PPage"});
    wait_for_card("0000002");
    tmux_->keys({"F2"});
    const Screen refused = tmux_->wait_for_text("書き込みエラーです。");
    EXPECT_EQ(refused.text(21, 7, 20), "書き込みエラーです。") << refused.dump();
    EXPECT_FALSE(tmux_->exit_status().has_value());
    EXPECT_EQ(deck(), before);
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
    start("");
    set_up_deck();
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

}  // namespace
}  // namespace e2e
