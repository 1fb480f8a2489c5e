// The hand-over of the terminal to a launched program, on a pseudo-terminal
// of 80 x 25: a child process opens the host terminal there and walks the
// hand-over through its states, writing down after each step the state and
// whether the terminal reads lines (a launched program's modes) or keys
// (this program's raw modes).  The process above it, which owns the
// terminal's session, writes down the modes it sees while the child is
// stopped.  The test reads both notes and the bytes that reached the
// terminal between the child's step marks.
#include "host/handover.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "host/hostterm.h"

namespace {

const char* name_of(host::Handover h)
{
    switch (h) {
    case host::Handover::held: return "held";
    case host::Handover::lent: return "lent";
    case host::Handover::key_wait: return "key_wait";
    case host::Handover::prompted: return "prompted";
    }
    return "?";
}

const char* modes_of(int fd)
{
    termios t{};
    ::tcgetattr(fd, &t);
    return (t.c_lflag & ICANON) ? "lines" : "keys";
}

void write_text(int fd, const std::string& text) { [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size()); }

// The child's walk.  Each step is marked on the terminal ("<name>") so that
// the test can tell which bytes it wrote, and noted with the state it left.
int walk(int notes)
{
    int draws = 0;
    char32_t key = 0;
    std::string why;
    if (!host::open({[&](host::Frame&) { ++draws; },
                     [&](const host::Decoded& d) {
                         key = d.ch;
                         return true;
                     }},
                    &why)) {
        write_text(notes, "open failed: " + why + "\n");
        return 1;
    }
    const auto step = [&](const std::string& name, auto&& act) {
        write_text(STDOUT_FILENO, "<" + name + ">");
        act();
        write_text(STDOUT_FILENO, "</" + name + ">");
        write_text(notes, name + ": " + name_of(host::handover()) + " " + modes_of(STDIN_FILENO) + "\n");
    };
    step("take back unlent", [] { host::take_back(); });
    step("hold keys unlent", [] { host::hold_keys("never shown"); });
    step("lend", [] { host::lend("$ one"); });
    step("lend again", [] { host::lend("$ two"); });
    step("present lent", [&] {
        host::present();
        host::poll_input(0);
        write_text(STDOUT_FILENO, draws == 0 ? "" : "drawn while lent");
    });
    step("hold keys", [] { host::hold_keys(); });
    step("lend after hold", [] { host::lend("$ three"); });
    step("stop lent", [] { host::stop_while_lent(); });
    step("hold keys with prompt", [] { host::hold_keys("press any key"); });
    step("stop holding keys", [] { host::stop_while_lent(); });
    step("key wait", [&] {
        while (key == 0)
            host::poll_input(1000);
    });
    step("take back", [] { host::take_back(); });
    step("present held", [&] {
        host::present();
        write_text(STDOUT_FILENO, draws == 1 ? "" : "not drawn once");
    });
    write_text(notes, std::string("key: ") + static_cast<char>(key) + "\n");
    host::close();
    return 0;
}

// The session leader of the terminal runs the walk in a process group of
// its own, the way a shell runs a job, so that the walk's stops stop it; it
// notes the terminal's modes at each stop and continues it.
[[noreturn]] void lead_session(int slave, int notes)
{
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    const pid_t walker = ::fork();
    if (walker == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(slave, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        ::setenv("TERM", "handover-test-terminal", 1);  // unknown: xterm's strings
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::_exit(walk(notes));
    }
    ::setpgid(walker, walker);
    int ws = 0;
    while (::waitpid(walker, &ws, WUNTRACED) == walker && WIFSTOPPED(ws)) {
        write_text(notes, std::string("stopped: ") + modes_of(slave) + "\n");
        ::kill(walker, SIGCONT);
    }
    ::_exit(WIFEXITED(ws) ? WEXITSTATUS(ws) : 100 + WTERMSIG(ws));
}

struct Walk {
    int status = -1;
    std::string notes;
    std::string terminal;

    // The bytes that reached the terminal during step `name`.
    std::string during(const std::string& name) const
    {
        const std::size_t from = terminal.find("<" + name + ">");
        const std::size_t to = terminal.find("</" + name + ">");
        if (from == std::string::npos || to == std::string::npos)
            return "(step missing)";
        return terminal.substr(from + name.size() + 2, to - from - name.size() - 2);
    }
};

// Plays the terminal: answers the width probe as a terminal that draws
// ambiguous characters narrow, and types a key once the prompt shows.
Walk run_walk()
{
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    int notes[2];
    EXPECT_EQ(::pipe(notes), 0);
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::close(master);
        ::close(notes[0]);
        lead_session(slave, notes[1]);
    }
    ::close(slave);
    ::close(notes[1]);
    Walk walk;
    bool answered = false, typed = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) {
        walk.terminal.append(buf, static_cast<std::size_t>(n));
        if (!answered && walk.terminal.find("\x1b[6n") != std::string::npos)
            answered = ::write(master, "\x1b[1;2R", 6) == 6;
        if (!typed && walk.terminal.find("press any key") != std::string::npos)
            typed = ::write(master, "k", 1) == 1;
    }
    for (ssize_t n; (n = ::read(notes[0], buf, sizeof buf)) > 0;)
        walk.notes.append(buf, static_cast<std::size_t>(n));
    int ws = 0;
    ::waitpid(leader, &ws, 0);
    walk.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    ::close(master);
    ::close(notes[0]);
    return walk;
}

// One walk serves both tests.
const Walk& the_walk()
{
    static const Walk walk = run_walk();
    return walk;
}

TEST(Handover, EachStepLeavesTheStateAndModesItNames)
{
    const Walk& walk = the_walk();
    ASSERT_EQ(walk.status, 0) << walk.notes;
    // A stop while lent stops the process in the modes found at start and
    // brings back the modes of the moment: a key wait's raw modes survive
    // it.  The key typed at the prompt reaches the key wait.
    EXPECT_EQ(walk.notes,
              "take back unlent: held keys\n"
              "hold keys unlent: held keys\n"
              "lend: lent lines\n"
              "lend again: lent lines\n"
              "present lent: lent lines\n"
              "hold keys: key_wait keys\n"
              "lend after hold: lent lines\n"
              "stopped: lines\n"
              "stop lent: lent lines\n"
              "hold keys with prompt: key_wait keys\n"
              "stopped: lines\n"
              "stop holding keys: key_wait keys\n"
              "key wait: prompted keys\n"
              "take back: held keys\n"
              "present held: held keys\n"
              "key: k\n");
}

TEST(Handover, TheTerminalSeesOnlyWhatEachStepIsFor)
{
    const Walk& walk = the_walk();
    ASSERT_EQ(walk.status, 0) << walk.notes;
    const std::string clear = "\x1b[H\x1b[2J";
    const std::map<std::string, std::string> expected = {
        // Taking back a terminal that was never lent, or holding its keys,
        // writes nothing.
        {"take back unlent", ""},
        {"hold keys unlent", ""},
        // The first lend gives the user's screen back; a second only clears
        // it for the next echo.
        {"lend", "\x1b[0m\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l" + clear + "$ one"},
        {"lend again", clear + "$ two"},
        {"present lent", ""},
        {"lend after hold", clear + "$ three"},
        // The key wait leaves the launched program's output and puts its
        // prompt on the last row, the cursor going back under the output.
        {"key wait", "\x1b" "7\x1b[25;1H\x1b[7mpress any key\x1b[0m\x1b[K\x1b" "8"},
        // Taking back removes the prompt, then takes the alternate screen.
        {"take back", "\x1b" "7\x1b[25;1H\x1b[K\x1b" "8\x1b[?1049h\x1b[?1h\x1b="},
    };
    for (const auto& [step, bytes] : expected)
        EXPECT_EQ(walk.during(step), bytes) << step;
    // Drawn anew after the take-back: the whole screen, cleared first.
    EXPECT_NE(walk.during("present held").find(clear), std::string::npos) << walk.during("present held");
}

}  // namespace
