// mkdeck as a command on what it is handed: a card file that is no file at
// all, a card file that a store changes while it is read, an output that
// cannot be written, and a call that names an option twice.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/deck.h"
#include "tools/deck_dump.h"
#include "tools_support.h"

namespace {

const char kPair[] =
    "card 1\ntitle start\nchoice 1 -> 2\n  text on\n"
    "card 2\ntitle second\nchoice 1 -> 1\n  text back\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A device or a FIFO hands out bytes without end: each is refused before a
// byte of it is read.  The run has a memory limit, so that reading one
// would end in an abort instead of filling the machine (not under the
// address sanitizer, whose shadow memory needs more than any such limit).
TEST(CardFileInput, OnlyARegularFileIsRead)
{
    tools_test::TempDir dir;
    const std::string fifo = dir / "deck.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v 1000000; ";
#endif
    for (const std::string verb : {"--check", "--dump", "--map", "--html"}) {
        for (const std::string& input : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
            // `yes` writes into the FIFO for as long as it is read.
            const std::string writer = input == fifo ? "yes >\"$1\" & y=$!; " : "y=; ";
            const std::string script = writer + limit + "\"$0\" " + verb + " \"$1\" " +
                                       (verb == "--html" ? "\"$2\"" : "") + "; s=$?; kill $y 2>/dev/null; exit $s";
            const tools_test::Run run =
                tools_test::run({"sh", "-c", script, MKDECK_BINARY, input, dir / "site"});
            EXPECT_EQ(run.status, 2) << verb << " " << input << ": " << run.err;
            EXPECT_TRUE(has(run.err, "not a regular file")) << verb << " " << input << ": " << run.err;
            EXPECT_EQ(run.out, "") << verb << " " << input;
        }
    }
}

// A store holds the card file's lock for its whole work.  Here a second
// process plays the store: it takes the lock, and once mkdeck waits for it,
// cuts the file to one card and stores that card anew (an undo and a
// store), then lets go.  mkdeck must show the file as it is after the
// store, whole: never the old text, a mix, or a signal for a file that
// shrank under it.
TEST(CardFileInput, IsReadUnderTheStoresLockAndAsAWhole)
{
    tools_test::TempDir dir;
    const std::string path = dir / "deck.kun";
    const std::string before = tools_test::deck_bytes(kPair);
    const std::string after = tools_test::deck_bytes("card 1\ntitle stored anew\n");
    const struct {
        const char* verb;
        std::string out;
    } kVerbs[] = {
        {"--dump", deck::dump(after)},
        {"--check", "1 cards, 0 findings\n"},
    };
    for (const auto& v : kVerbs) {
        tools_test::write_file(path, before);
        const int store = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // not held by mkdeck
        ASSERT_GE(store, 0);
        ASSERT_EQ(::flock(store, LOCK_EX), 0);
        const std::string out = dir / "out";
        const pid_t reader = ::fork();
        if (reader == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            ::execl(MKDECK_BINARY, MKDECK_BINARY, v.verb, path.c_str(), nullptr);
            ::_exit(127);
        }
        // Waits until mkdeck is blocked on the lock, as /proc/locks lists a
        // waiter: "N: -> FLOCK  ADVISORY  READ  PID ...".
        bool waits = false, ended = false;
        int status = 0;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !waits && !ended && std::chrono::steady_clock::now() < deadline;) {
            std::ifstream locks("/proc/locks");
            for (std::string line; std::getline(locks, line);)
                waits = waits || (has(line, "->") && has(line, " " + std::to_string(reader) + " "));
            ended = ::waitpid(reader, &status, WNOHANG) == reader;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(waits) << v.verb << (ended ? " read the card file without waiting for the store" : " never waited");
        ASSERT_EQ(::ftruncate(store, CARD_SIZE), 0);
        ASSERT_EQ(::pwrite(store, after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
        ::close(store);  // the lock goes with the handle
        if (!ended) {
            ASSERT_EQ(::waitpid(reader, &status, 0), reader);
        }
        ASSERT_TRUE(WIFEXITED(status)) << v.verb << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << v.verb;
        EXPECT_EQ(tools_test::read_file(out), v.out) << v.verb;
    }
}

// Every output that cannot be written is said, with status 1 (2 for the
// check, whose 1 means findings); a full disk is /dev/full.
TEST(CommandOutput, AWriteErrorIsSaidAndFails)
{
    tools_test::TempDir dir;
    tools_test::write_file(dir / "deck.kun", tools_test::deck_bytes(kPair));
    const struct {
        std::vector<std::string> args;
        int status;
    } kCalls[] = {
        {{"--help"}, 1},
        {{"--dump", dir / "deck.kun"}, 1},
        {{"--map", dir / "deck.kun"}, 1},
        {{"--check", dir / "deck.kun"}, 2},
    };
    for (const auto& call : kCalls) {
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" >/dev/full", MKDECK_BINARY};
        argv.insert(argv.end(), call.args.begin(), call.args.end());
        const tools_test::Run run = tools_test::run(argv);
        EXPECT_EQ(run.status, call.status) << call.args[0] << ": " << run.err;
        EXPECT_TRUE(has(run.err, "mkdeck: cannot write")) << call.args[0] << ": " << run.err;
        EXPECT_TRUE(has(run.err, "No space left on device")) << call.args[0] << ": " << run.err;
    }
}

// An option named twice is a wrong call like any other: status 2, the
// usage, and nothing written.
TEST(CommandArguments, AnOptionGivenTwiceIsRefused)
{
    tools_test::TempDir dir;
    const std::string deck = dir / "deck.kun", docs = dir.path().string();
    tools_test::write_file(deck, tools_test::deck_bytes(kPair));
    const std::vector<std::string> kCalls[] = {
        {"--check", deck, "--documents", docs, "--documents", docs},
        {"--check", deck, "--json", "--json"},
        {"--map", deck, "--svg", dir / "a.svg", "--svg", dir / "b.svg"},
        {"--html", deck, dir / "site", "--documents", docs, "--documents", docs},
        {"--map", deck, dir / "extra"},
        {"--nonsense"},
    };
    for (const auto& args : kCalls) {
        const tools_test::Run run = tools_test::mkdeck(args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args.back() << ": " << run.err;
        EXPECT_TRUE(has(run.err, "usage:")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only deck.kun is there";
}

}  // namespace
