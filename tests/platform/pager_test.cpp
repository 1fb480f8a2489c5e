// The document display on a terminal of its own: a child process shows a
// document on a pseudo-terminal of 80 x 25, with the keys of the test typed
// ahead, and the test reads what reached the terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/keybios.h"
#include "platform/pager.h"
#include "support.h"

namespace {

const std::string kPrompt = "\x1b[7m-- 続く (キーで次へ, q で終わり) --\x1b[0m";
// What stands between two screens: the end of the last row, the prompt, and
// the prompt erased again after the key.
const std::string kPause = "\r\n" + kPrompt + "\r\x1b[K";

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Shown {
    int status = -1;
    std::string output;
};

// Lets this process map no more than it maps now and `headroom` bytes: a
// document read whole would not fit.  The sanitizers map their shadow
// memory ahead, so under them the limit is left as it is.
void limit_address_space(rlim_t headroom)
{
#if !defined(__SANITIZE_ADDRESS__)
    std::ifstream status("/proc/self/status");
    std::string word;
    rlim_t kilobytes = 0;
    while (status >> word)
        if (word == "VmSize:" && status >> kilobytes)
            break;
    const rlimit limit{kilobytes * 1024 + headroom, kilobytes * 1024 + headroom};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)headroom;
#endif
}

// Shows `name` in a child on a terminal (or with standard output elsewhere
// where `on_terminal` is false), with 256 MB to spare.
Shown show(const std::string& name, const char* keys, bool on_terminal = true)
{
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(on_terminal ? slave : ::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        ::close(slave);
        limit_address_space(256u << 20);
        pc::kb_push_text(keys);
        // Whatever the display throws (a failed allocation, keys that ran
        // out) ends the child, never a test in it.
        try {
            ::_exit(pc::type_file(name));
        } catch (...) {
            ::_exit(134);
        }
    }
    ::close(slave);
    Shown shown;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            shown.output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::waitpid(child, &shown.status, 0);
    ::close(master);
    return shown;
}

bool ended_well(const Shown& s) { return WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0; }

class Pager : public MachineTest {};

// A line longer than a screen goes out a screenful at a time, cut between
// two characters, and a key at each prompt shows the next.
TEST_F(Pager, ALineLongerThanAScreenIsPagedByRows)
{
    const struct {
        const char* what;
        std::string document;
        std::string shown;
    } cases[] = {
        {"single-byte text", std::string(4000, 'x') + "\r\nend\r\n",
         std::string(1920, 'x') + kPause + std::string(1920, 'x') + kPause + std::string(160, 'x') + "\r\nend\r\n"},
        // A double-byte character that would take the last column and the
        // first of the next screen goes onto the next screen whole.
        {"double-byte text", "x" + repeat("\x82\xa0", 2000),
         "x" + repeat("あ", 959) + kPause + repeat("あ", 960) + kPause + repeat("あ", 81) + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("DOC.TXT", c.document);
        const Shown s = show("DOC.TXT", "  ");
        EXPECT_TRUE(ended_well(s)) << s.status;
        EXPECT_EQ(s.output, c.shown);
    }
}

// A document of any size is shown in bounded memory: one far larger than
// this process may map is stopped at the first prompt, or at its end mark,
// having read no more than it showed.
TEST_F(Pager, AHugeDocumentIsShownWithoutReadingItWhole)
{
    constexpr off_t kHuge = 3LL << 30;
    const struct {
        const char* what;
        const char* start;
        bool on_terminal;
        const char* keys;
    } cases[] = {
        {"stopped at the first prompt", "first line\r\n", true, "q"},
        {"ended by its end mark", "all of it\r\n\x1a", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("HUGE.TXT", c.start);
        ASSERT_EQ(::truncate("HUGE.TXT", kHuge), 0);
        const Shown s = show("HUGE.TXT", c.keys, c.on_terminal);
        EXPECT_TRUE(ended_well(s)) << s.status;
        if (c.on_terminal) {
            EXPECT_EQ(s.output, "first line\r\n" + kPause.substr(2));
        }
    }
}

}  // namespace
