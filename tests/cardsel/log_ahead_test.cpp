// The searches run ahead of the walk: many files on several threads, each
// file's hits taken in the walk's order and as the scanner gives them, a
// file whose hits outrun the walk, searches dropped untaken, the threads
// started only for searches that can run ahead, and the walk's pauses while
// a huge file is searched.
#include "cardsel/log_ahead.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cardsel/log_matcher.h"
#include "cardsel/log_report.h"
#include "log_reference.h"
#include "support.h"

namespace {

class LogAhead : public MachineTest {
protected:
    // The log `name` holding `text`; its name, for the searches.
    std::string log(const std::string& name, const std::string& text)
    {
        write_file(name, text);
        return name;
    }
};

std::string keyed_lines(int n, int every)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (i % every == 0 ? "KEY line " : "line ") + std::to_string(i) + "\r\n";
    return text;
}

// The hits as the scanner gives them over the text at once, the blocks
// naming `name`.
std::vector<log_ahead::Hit> hits_of(const std::string& text, const std::string& name)
{
    std::vector<log_ahead::Hit> hits;
    scan_text(text, "KEY", "$$$$$$$", [&](const log_matcher::Window& w) {
        hits.push_back({std::string(w[log_matcher::kUnderTest]), log_report::block(name, w)});
    });
    return hits;
}

bool same(const std::vector<log_ahead::Hit>& a, const std::vector<log_ahead::Hit>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].echo != b[i].echo || a[i].block != b[i].block)
            return false;
    return true;
}

// Taken in the order added or in any other (a walk queues the files as the
// directory is read and takes them sorted), every search gives its file's
// hits.  Files 0 to 3 are large and all hits: they outrun the walk, and
// the searches that hold them wait for the walk, on every thread, while the
// walk takes the other files first in the reversed order.
TEST_F(LogAhead, EveryFileGivesItsOwnHitsInItsOwnOrder)
{
    std::vector<std::string> texts;
    for (int f = 0; f < 24; ++f)
        texts.push_back(f < 4 ? keyed_lines(400000, 1) : keyed_lines(200 + 37 * f, 3 + f % 5));
    const auto name = [](std::size_t f) { return "f" + std::to_string(f) + ".log"; };
    for (std::size_t f = 0; f < texts.size(); ++f)
        log(name(f), texts[f]);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as added");
        log_ahead::Searches searches("KEY", "$$$$$$$", 4);
        for (std::size_t f = 0; f < texts.size(); ++f)
            searches.add(name(f), name(f));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t f = reversed ? texts.size() - 1 - i : i;
            SCOPED_TRACE(f);
            std::vector<log_ahead::Hit> got;
            EXPECT_EQ(searches.take(static_cast<int>(f), [&](const log_ahead::Hit& h) { got.push_back(h); }).error,
                      log_matcher::Fault::none);
            const std::vector<log_ahead::Hit> expected = hits_of(texts[f], name(f));
            EXPECT_FALSE(expected.empty());
            EXPECT_TRUE(same(got, expected)) << got.size() << " hits against " << expected.size();
        }
    }
}

// A file smaller than a megabyte is read whole, a larger one mapped; the
// matcher's own buffer holds 256 kB, its reads 64 kB and more.  Every
// length around those bounds gives the hits of its text, the first and
// the last entries too.
TEST_F(LogAhead, FilesAroundTheReadsAndTheMapGiveTheirHits)
{
    constexpr std::size_t kFirst = 64 << 10, kMap = 1 << 20;
    for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, kFirst - 1, kFirst, kFirst + 1, 3 * kFirst, kMap - 1,
                              kMap, kMap + 1}) {
        SCOPED_TRACE(bytes);
        std::string text = bytes > 0 ? "KEY first\n" : "";
        while (text.size() < bytes)
            text += keyed_lines(1, 5);
        text.resize(bytes);
        if (bytes >= 8)
            text.replace(bytes - 8, 8, "\nKEY end");
        const std::string name = log("f.log", text);
        // Two searches, so that a thread runs them beside the walk.
        log_ahead::Searches searches("KEY", "$$$$$$$", 2);
        searches.add(name, name);
        searches.add(name, name);
        for (int n = 0; n < 2; ++n) {
            std::vector<log_ahead::Hit> got;
            const log_ahead::Outcome outcome = searches.take(n, [&](const log_ahead::Hit& h) { got.push_back(h); });
            EXPECT_TRUE(outcome.searched);
            EXPECT_TRUE(same(got, hits_of(text, name))) << got.size() << " hits against " << hits_of(text, name).size();
        }
    }
}

// A walk that ends early (a fatal error on the report) leaves searches
// running, waiting and queued: they end without being taken, also the one
// whose hits the walk was taking when the error came.
TEST_F(LogAhead, SearchesNotTakenEndWithTheWalk)
{
    struct ReportError {};
    const int before = ::open("/dev/null", O_RDONLY);
    ::close(before);
    for (const bool fails_on_a_hit : {false, true}) {
        SCOPED_TRACE(fails_on_a_hit ? "an error in the midst of a file" : "after a file");
        log_ahead::Searches searches("KEY", "$$$$$$$", 2);
        for (int f = 0; f < 6; ++f)
            searches.add(log("f" + std::to_string(f) + ".log", keyed_lines(400000, 1)), "f.log");
        int taken = 0;
        try {
            searches.take(fails_on_a_hit ? 3 : 0, [&](const log_ahead::Hit&) {
                if (fails_on_a_hit && taken == 10)
                    throw ReportError{};
                ++taken;
            });
        } catch (const ReportError&) {
        }
        EXPECT_GT(taken, 0);
    }
    const int after = ::open("/dev/null", O_RDONLY);
    ::close(after);
    EXPECT_EQ(after, before) << "every file the searches were given is closed";
}

// What a thread's handle table holds, as the links of its handles; its
// blocked signals.
std::vector<std::string> handles_of(const std::string& task)
{
    std::vector<std::string> links;
    DIR* fds = ::opendir((task + "/fd").c_str());
    while (const dirent* entry = fds != nullptr ? ::readdir(fds) : nullptr) {
        char link[256];
        const ssize_t n = ::readlink((task + "/fd/" + entry->d_name).c_str(), link, sizeof link);
        if (entry->d_name[0] != '.' && n > 0)
            links.emplace_back(link, static_cast<std::size_t>(n));
    }
    if (fds != nullptr)
        ::closedir(fds);
    return links;
}

unsigned long long blocked_signals_of(const std::string& task)
{
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// The search threads open and close their files in a handle table of their
// own: they hold no copy of the process's other handles (a pipe whose
// reader waits for its end would not see it while they live), and the
// signals meant for the process go to the walk's thread, where the
// handlers' wake-up pipe is.  They are looked at while each waits, its
// file open, for the walk to take the hits it holds.
TEST_F(LogAhead, SearchThreadsKeepTheirHandlesApartAndLeaveTheSignalsToTheWalk)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    char pipe_link[64];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(pipe_ends[1])).c_str(), pipe_link, sizeof pipe_link);
    ASSERT_GT(n, 0);
    const std::string pipe_name(pipe_link, static_cast<std::size_t>(n));
    {
        log_ahead::Searches searches("KEY", "$$$$$$$", 2);
        for (int f = 0; f < 4; ++f)
            searches.add(log("f" + std::to_string(f) + ".log", keyed_lines(400000, 1)), "f.log");
        searches.start();
        const std::string me = "/proc/self/task/" + std::to_string(::gettid());
        std::vector<std::string> searchers;
        const auto holds_a_log = [](const std::string& task) {
            for (const std::string& link : handles_of(task))
                if (link.size() > 4 && link.compare(link.size() - 4, 4, ".log") == 0)
                    return true;
            return false;
        };
        while (searchers.size() < 2) {
            searchers.clear();
            DIR* tasks = ::opendir("/proc/self/task");
            while (const dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr) {
                const std::string task = std::string("/proc/self/task/") + entry->d_name;
                if (entry->d_name[0] != '.' && task != me && holds_a_log(task))
                    searchers.push_back(task);
            }
            if (tasks != nullptr)
                ::closedir(tasks);
            ::usleep(1000);
        }
        for (const std::string& task : searchers) {
            SCOPED_TRACE(task);
            for (const std::string& link : handles_of(task))
                EXPECT_NE(link, pipe_name);
            const unsigned long long blocked = blocked_signals_of(task);
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT})
                EXPECT_TRUE(blocked >> (sig - 1) & 1) << "signal " << sig;
        }
        EXPECT_FALSE(blocked_signals_of(me) >> (SIGINT - 1) & 1);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// The threads of this process, as the system lists them.
int threads_now()
{
    DIR* tasks = ::opendir("/proc/self/task");
    int n = 0;
    while (const dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr)
        n += entry->d_name[0] != '.';
    if (tasks != nullptr)
        ::closedir(tasks);
    return n;
}

// Threads are started for the searches queued, never more than there are:
// a search of one file, the commonest walk of a small directory, runs on
// the walk's own thread, since a thread costs more to start and end than a
// small file costs to search.
TEST_F(LogAhead, ThreadsStartOnlyForTheSearchesQueued)
{
    const std::string text = keyed_lines(300, 7);
    const int alone = threads_now();
    for (int files : {1, 2, 3}) {
        SCOPED_TRACE(files);
        log_ahead::Searches searches("KEY", "$$$$$$$", 8);
        for (int f = 0; f < files; ++f)
            searches.add(log("f" + std::to_string(f) + ".log", text), "f.log");
        int most = 0;
        for (int f = 0; f < files; ++f) {
            std::vector<log_ahead::Hit> got;
            searches.take(f, [&](const log_ahead::Hit& h) {
                got.push_back(h);
                most = std::max(most, threads_now() - alone);
            });
            EXPECT_TRUE(same(got, hits_of(text, "f.log")));
        }
        EXPECT_LE(most, files == 1 ? 0 : files);
    }
}

// A file that grows while it is searched (the report of another search
// into the same directory) is searched up to the length it had when its
// search began: a file read whole and a file mapped, whose growth the walk
// would otherwise read after the map.
TEST_F(LogAhead, AFileThatGrowsWhileSearchedIsSearchedToTheLengthItHad)
{
    for (int lines : {300, 120000}) {
        SCOPED_TRACE(lines);
        const std::string text = keyed_lines(lines, 97);
        const std::string name = log("grows.log", text);
        bool grown = false;
        log_ahead::Searches searches("KEY", "$$$$$$$", 1, [&] {
            if (!grown)
                std::ofstream(name, std::ios::binary | std::ios::app) << keyed_lines(5000, 1);
            grown = true;
        });
        searches.add(name, name);
        std::vector<log_ahead::Hit> got;
        searches.take(0, [&](const log_ahead::Hit& h) { got.push_back(h); });
        EXPECT_TRUE(grown);
        EXPECT_TRUE(same(got, hits_of(text, name))) << got.size() << " hits against " << hits_of(text, name).size();
    }
}

// Makes this process a user's who may start no more processes (or threads).
// Root is no such user: it becomes nobody, for whom the test's directory
// is opened up so that the searches can still open their files.
void limit_processes()
{
    const rlimit none{1, 1};
    if (::getuid() == 0 && (::chmod(".", 0755) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        std::_Exit(2);
    if (::setrlimit(RLIMIT_NPROC, &none) != 0)
        std::_Exit(3);
}

// Searches `fd` as a user who may start no more processes; the exit status
// says whether it gave the expected hits.
[[noreturn]] void search_without_threads(const std::string& file, const std::vector<log_ahead::Hit>& expected)
{
    limit_processes();
    log_ahead::Searches searches("KEY", "$$$$$$$", 4);
    // Two searches: one alone would never ask for a thread.
    searches.add(file, "f.log");
    searches.add(file, "f.log");
    for (int n = 0; n < 2; ++n) {
        std::vector<log_ahead::Hit> got;
        const log_matcher::Fault error = searches.take(n, [&](const log_ahead::Hit& h) { got.push_back(h); }).error;
        if (error != log_matcher::Fault::none || !same(got, expected))
            std::_Exit(1);
    }
    std::_Exit(0);
}

// A search leaves the files' access times as they were, also of a file
// written since it was last read, which the system would otherwise mark
// as read now.  A file the user may read but does not own, for which the
// system refuses that, is searched all the same (as nobody, on a file of
// root's, where the test runs as root).
TEST_F(LogAhead, TheSearchLeavesTheAccessTimesAsTheyWere)
{
    const std::string text = keyed_lines(300, 7);
    const std::string name = log("f.log", text);
    const timespec times[2] = {{1000000000, 0}, {UTIME_NOW, UTIME_NOW}};  // read long before it was written
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    {
        log_ahead::Searches searches("KEY", "$$$$$$$", 1);
        searches.add(name, name);
        std::vector<log_ahead::Hit> got;
        searches.take(0, [&](const log_ahead::Hit& h) { got.push_back(h); });
        EXPECT_TRUE(same(got, hits_of(text, name)));
    }
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

[[noreturn]] void search_as_nobody(const std::string& file, const std::vector<log_ahead::Hit>& expected)
{
    if (::chmod(".", 0755) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        std::_Exit(2);
    log_ahead::Searches searches("KEY", "$$$$$$$", 2);
    for (int n = 0; n < 3; ++n)
        searches.add(file, "f.log");
    for (int n = 0; n < 3; ++n) {
        std::vector<log_ahead::Hit> got;
        const log_ahead::Outcome outcome = searches.take(n, [&](const log_ahead::Hit& h) { got.push_back(h); });
        if (outcome.error != log_matcher::Fault::none || !outcome.searched || !same(got, expected))
            std::_Exit(1);
    }
    std::_Exit(0);
}

TEST_F(LogAhead, AFileOfAnotherOwnerIsSearchedAllTheSame)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs a file of another owner: runs as root";
    const std::string text = keyed_lines(300, 7);
    const std::string name = log("f.log", text);
    ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    const std::vector<log_ahead::Hit> expected = hits_of(text, "f.log");
    EXPECT_EXIT(search_as_nobody(name, expected), ::testing::ExitedWithCode(0), "");
}

// Where the system gives no thread at all (a user at the limit of their
// processes), the walk runs each search itself and misses no hit.
TEST_F(LogAhead, WithoutThreadsTheWalkSearchesItself)
{
    const std::string text = keyed_lines(5000, 7);
    const std::vector<log_ahead::Hit> expected = hits_of(text, "f.log");
    EXPECT_EXIT(search_without_threads(log("f.log", text), expected), ::testing::ExitedWithCode(0), "");
}

// A file of a terabyte of holes, without a line feed or a key: searched to
// its end it would keep the walk for many minutes.  False where the file
// system cannot hold it.
bool make_huge(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, off_t{1} << 40) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

// What a pause throws, as the end of a test program does on an ending
// signal.
struct Ended {};

// The walk pauses this many times, then ends.
log_ahead::Pause ending_at(int* pauses, int last)
{
    return [pauses, last] {
        if (++*pauses == last)
            throw Ended{};
    };
}

// While a huge file is searched the walk pauses again and again (there it
// acts on signals); a pause that ends the walk leaves at once, and the
// searches it leaves behind, the huge ones, stop without reading on.
TEST_F(LogAhead, TheWalkPausesWhileAHugeFileIsSearched)
{
    int pauses = 0;
    {
        log_ahead::Searches searches("KEY", "$$$$$$$", 2, ending_at(&pauses, 5));
        for (const char* name : {"a.log", "b.log"}) {
            if (!make_huge(name))
                GTEST_SKIP() << "no room for a sparse file of a terabyte";
            searches.add(name, name);
        }
        EXPECT_THROW(searches.take(0, [](const log_ahead::Hit&) {}), Ended);
    }
    EXPECT_EQ(pauses, 5);
}

[[noreturn]] void pause_without_threads()
{
    limit_processes();
    int pauses = 0;
    log_ahead::Searches searches("KEY", "$$$$$$$", 4, ending_at(&pauses, 5));
    searches.add("huge.log", "huge.log");
    searches.add("huge.log", "huge.log");
    try {
        searches.take(0, [](const log_ahead::Hit&) {});
    } catch (const Ended&) {
        std::_Exit(0);
    }
    std::_Exit(1);
}

// Where the walk searches a huge file itself, it pauses between the blocks.
TEST_F(LogAhead, WithoutThreadsTheWalkPausesBetweenBlocks)
{
    if (!make_huge("huge.log"))
        GTEST_SKIP() << "no room for a sparse file of a terabyte";
    EXPECT_EXIT(pause_without_threads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
