// The searches run ahead of the walk: many files on several threads, each
// file's hits taken in the walk's order and as the scanner gives them, a
// file whose hits outrun the walk, and searches dropped untaken.
#include "cardsel/log_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cardsel/log_matcher.h"
#include "support.h"

namespace {

class LogAhead : public MachineTest {
protected:
    int open_log(const std::string& name, const std::string& text)
    {
        write_file(name, text);
        return ::open(name.c_str(), O_RDONLY);
    }
};

std::string keyed_lines(int n, int every)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (i % every == 0 ? "KEY line " : "line ") + std::to_string(i) + "\r\n";
    return text;
}

// The hits as the scanner gives them over the text at once.
std::vector<log_ahead::Hit> hits_of(const std::string& text)
{
    std::vector<log_ahead::Hit> hits;
    log_matcher::scan(text, "KEY", "$$$$$$$", [&](const log_matcher::Window& w) {
        log_ahead::Hit hit{std::string(w[log_matcher::kUnderTest]), ""};
        for (std::string_view e : w)
            hit.entries += e;
        hits.push_back(hit);
    });
    return hits;
}

bool same(const std::vector<log_ahead::Hit>& a, const std::vector<log_ahead::Hit>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].echo != b[i].echo || a[i].entries != b[i].entries)
            return false;
    return true;
}

TEST_F(LogAhead, EveryFileGivesItsOwnHitsInItsOwnOrder)
{
    // File 3 is large and all hits: they outrun the walk and its search has
    // to wait for the walk to take them.
    std::vector<std::string> texts;
    for (int f = 0; f < 24; ++f)
        texts.push_back(f == 3 ? keyed_lines(400000, 1) : keyed_lines(200 + 37 * f, 3 + f % 5));
    log_ahead::Searches searches("KEY", "$$$$$$$", 4);
    for (std::size_t f = 0; f < texts.size(); ++f)
        searches.add(open_log("f" + std::to_string(f) + ".log", texts[f]));
    for (std::size_t f = 0; f < texts.size(); ++f) {
        SCOPED_TRACE(f);
        std::vector<log_ahead::Hit> got;
        EXPECT_EQ(searches.take(static_cast<int>(f), [&](const log_ahead::Hit& h) { got.push_back(h); }), nullptr);
        const std::vector<log_ahead::Hit> expected = hits_of(texts[f]);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(same(got, expected)) << got.size() << " hits against " << expected.size();
    }
}

// A walk that ends early (a fatal error on the report) leaves searches
// running, waiting and queued: they end without being taken.
TEST_F(LogAhead, SearchesNotTakenEndWithTheWalk)
{
    const int before = ::open("/dev/null", O_RDONLY);
    ::close(before);
    {
        log_ahead::Searches searches("KEY", "$$$$$$$", 2);
        for (int f = 0; f < 6; ++f)
            searches.add(open_log("f" + std::to_string(f) + ".log", keyed_lines(400000, 1)));
        int taken = 0;
        searches.take(0, [&](const log_ahead::Hit&) { ++taken; });
        EXPECT_GT(taken, 0);
    }
    const int after = ::open("/dev/null", O_RDONLY);
    ::close(after);
    EXPECT_EQ(after, before) << "every file the searches were given is closed";
}

// Searches `fd` as a user who may start no more processes; the exit status
// says whether it gave the expected hits.
[[noreturn]] void search_without_threads(int fd, const std::vector<log_ahead::Hit>& expected)
{
    const rlimit none{1, 1};
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        std::_Exit(2);
    if (::setrlimit(RLIMIT_NPROC, &none) != 0)
        std::_Exit(3);
    log_ahead::Searches searches("KEY", "$$$$$$$", 4);
    searches.add(fd);
    std::vector<log_ahead::Hit> got;
    const char* error = searches.take(0, [&](const log_ahead::Hit& h) { got.push_back(h); });
    std::_Exit(error == nullptr && same(got, expected) ? 0 : 1);
}

// Where the system gives no thread at all (a user at the limit of their
// processes), the walk runs each search itself and misses no hit.
TEST_F(LogAhead, WithoutThreadsTheWalkSearchesItself)
{
    const std::string text = keyed_lines(5000, 7);
    const int fd = open_log("f.log", text);
    const std::vector<log_ahead::Hit> expected = hits_of(text);
    EXPECT_EXIT(search_without_threads(fd, expected), ::testing::ExitedWithCode(0), "");
    ::close(fd);
}

}  // namespace
