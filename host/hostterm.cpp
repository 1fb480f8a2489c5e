#include "host/hostterm.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/keydecode.h"
#include "host/locale_check.h"
#include "host/term_caps.h"
#include "host/term_output.h"
#include "host/term_signals.h"
#include "host/two_columns.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;
// How long the terminal may take to answer the width probe; a terminal that
// does not answer cursor position requests at all costs this once at start.
constexpr int kProbeTimeoutMs = 300;
// An Esc with nothing after it for this long is the Esc key, not the start
// of a key sequence: terminals send a sequence in one write.
constexpr int kEscTimeoutMs = 50;

// ---------------------------------------------------------------------------
// The terminal

struct Size {
    int rows = 0, cols = 0;
    bool big_enough() const { return rows >= kMinRows && cols >= kMinColumns; }
};

// A terminal that does not tell its size is taken to be of the frame's size.
Size terminal_size()
{
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return {kRows, kColumns};
    return {ws.ws_row, ws.ws_col};
}

void write_all(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return;  // the terminal is gone; the next read says so
    }
}

termios raw_modes(termios t)
{
    // No echo, no line editing, and no character is special: Ctrl+C, Ctrl+S,
    // Ctrl+Q and Ctrl+Z reach the program as keys.  Enter arrives as a line
    // feed: keys typed ahead stay in the terminal's queue as they arrived
    // until a reader takes them, and a launched program that reads lines
    // must find its line ended there.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | IXON | IXOFF);
    t.c_iflag |= ICRNL;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // Reads never wait: poll decides when there is something to read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
}

struct State {
    bool open = false;
    bool suspended = false;
    bool keys_while_lent = false;  // suspended, but in raw modes for a key wait
    bool too_small = false;
    bool ambiguous_wide = false;  // as the probe at open found the terminal
    Hooks hooks;
    termios saved{};
    Capabilities caps;
    std::unique_ptr<TermOutput> output;
    std::unique_ptr<KeyDecoder> decoder;
    std::string pending;  // bytes read that make no complete key yet
    std::string key_prompt;  // shown at the next key wait while lent
    bool key_prompt_shown = false;  // on the lent terminal's last row now
    Clock::time_point last_byte;
    Frame frame;
    std::string bytes;  // the update of the frame, written in one go
};

// Never destroyed: close() runs from atexit, after static destructors may
// have begun.
State& state()
{
    static State* s = new State;
    return *s;
}

// What leaves the terminal in normal video, with the cursor shown, the
// keypad in its usual mode and the user's own screen back.
std::string give_back_bytes(const Capabilities& c)
{
    return c.strings.sgr0 + c.strings.cnorm + c.rmkx + c.rmcup;
}

void take_terminal()
{
    State& s = state();
    const termios raw = raw_modes(s.saved);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    write_all(s.caps.smcup + s.caps.smkx);
    arm_crash_restore();
}

void give_back_terminal()
{
    State& s = state();
    disarm_crash_restore();
    write_all(give_back_bytes(s.caps));
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
}

// Ends the program as the signal would have, once the terminal is given
// back; the handlers only noted it, so this runs between two key reads.
[[noreturn]] void end_by_signal(int sig)
{
    close();
    raise_default(sig);
    std::_Exit(128 + sig);
}

int ms_until(Clock::time_point t)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// Reads one byte of what the terminal has sent, and no more: the bytes of
// keys the program has not asked for yet stay in the terminal's own input
// queue, where whoever reads next finds them, a launched program as well as
// this one.  A read of nothing from a terminal that poll called readable, or
// an I/O error, means the terminal hung up.
void read_terminal()
{
    State& s = state();
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n > 0) {
        s.pending += byte;
        s.last_byte = Clock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        end_by_signal(SIGHUP);
    }
}

// Waits up to timeout_ms for the terminal or a signal.
void wait_for_terminal(int timeout_ms)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0)
        return;
    if (fds[1].revents & POLLIN)
        drain_wake_pipe();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        read_terminal();
}

// ---------------------------------------------------------------------------
// The width probe

// Writes an ambiguous-width character at the top left and asks where the
// cursor went.  Keys typed meanwhile are kept for the keyboard.
bool probe_ambiguous_wide()
{
    State& s = state();
    write_all(s.caps.strings.cup(0, 0) + "\u2500" + "\x1b[6n");
    const auto deadline = Clock::now() + std::chrono::milliseconds(kProbeTimeoutMs);
    std::string bytes;
    PositionReply reply;
    for (;;) {
        reply = find_position_reply(bytes);
        const int left = ms_until(deadline);
        if (reply.found || left == 0)
            break;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, left) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0)
            bytes.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            break;  // the hang-up shows again on the first key read
    }
    s.pending += reply.others;
    s.last_byte = Clock::now();
    return ambiguous_is_wide(reply);
}

// ---------------------------------------------------------------------------
// Resizing

std::string centred(const std::string& text, int width, int row, int cols)
{
    return state().caps.strings.cup(std::max(0, row), std::max(0, (cols - width) / 2)) + text;
}

// On a terminal too small for the screen, the screen is not drawn at all:
// half a card would be misleading.  A plain request to enlarge it stands
// there instead.
void show_too_small(Size size)
{
    const TermStrings& t = state().caps.strings;
    const std::string japanese = "端末を 80×24 以上に広げてください";  // 33 columns
    const std::string english = "please enlarge the terminal to at least 80x24 (now " + std::to_string(size.cols) +
                                "x" + std::to_string(size.rows) + ")";
    const int top = size.rows / 2 - 1;
    write_all(t.sgr0 + t.civis + t.clear + centred(japanese, 33, top, size.cols) +
              centred(english, static_cast<int>(english.size()), top + 1, size.cols));
}

// Fits the output to the terminal's present size.  Whatever the terminal
// showed may have been reflowed by the resize, so the next present() draws
// every cell.
void fit_to_size()
{
    State& s = state();
    const Size size = terminal_size();
    s.too_small = !size.big_enough();
    if (s.too_small) {
        show_too_small(size);
        return;
    }
    s.output->set_rows(std::min(kRows, size.rows));
    s.output->invalidate();
}

void handle_resize()
{
    if (state().suspended)
        return;  // resume() fits the screen to the size it finds then
    fit_to_size();
    present();
}

// After a stop the shell has had the terminal: its modes and screen may be
// anything, so the terminal is taken afresh and the screen drawn whole.
void take_terminal_again()
{
    State& s = state();
    if (s.suspended) {
        // Lent to a launched program's output: only the modes of the key
        // wait come back, the screen stays the program's until resume().
        if (s.keys_while_lent) {
            const termios raw = raw_modes(s.saved);
            ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
        }
        return;
    }
    take_terminal();
    fit_to_size();
    present();
}

// A stop from outside gives the terminal back to the shell for as long as
// the program is stopped.
void stop_and_continue()
{
    give_back_terminal();
    stop_now();
    take_continued();
    take_terminal_again();
}

void take_signals()
{
    if (const int sig = ending_signal())
        end_by_signal(sig);
    if (take_stop_request())
        stop_and_continue();
    else if (take_continued())
        take_terminal_again();  // stopped by a SIGSTOP, which cannot be caught
    if (take_resize())
        handle_resize();
}

// ---------------------------------------------------------------------------
// Keys

// Hands a key to the key hook; says whether it made any key.  While the
// terminal is too small the user cannot see what a key would do, so keys
// are dropped.
bool deliver(const Decoded& key)
{
    State& s = state();
    return !s.too_small && s.hooks.key(key);
}

// Hands the first complete key among the bytes read to the key hook; says
// whether it made a key.  Bytes that make none (an unknown sequence) are
// passed over.
bool deliver_next()
{
    State& s = state();
    while (!s.pending.empty()) {
        Decoded key;
        const std::size_t n = s.decoder->decode(reinterpret_cast<const unsigned char*>(s.pending.data()),
                                                s.pending.size(), &key);
        if (n == 0)
            return false;
        s.pending.erase(0, n);
        if (deliver(key))
            return true;
    }
    return false;
}

// The last row of the lent terminal with `text` on it, the cursor going
// back to where the launched program's output left it, where the terminal
// can do that.
void write_last_row(const std::string& text)
{
    const State& s = state();
    const TermStrings& t = s.caps.strings;
    const bool back = !s.caps.sc.empty() && !s.caps.rc.empty();
    write_all((back ? s.caps.sc : "") + t.cup(terminal_size().rows - 1, 0) + text + t.el + (back ? s.caps.rc : ""));
}

// The prompt of a key wait on the lent terminal, once, on its last row: the
// launched program's output stays above it.
void show_key_prompt()
{
    State& s = state();
    if (!s.suspended || s.key_prompt.empty())
        return;
    const TermStrings& t = s.caps.strings;
    write_last_row(t.rev + s.key_prompt + t.sgr0);
    s.key_prompt.clear();
    s.key_prompt_shown = true;
}

// The prompt belongs to the key wait: once its key is read, the normal
// screen, which the shell shows again at the end, keeps the launched
// program's output without it.
void take_key_prompt_away()
{
    State& s = state();
    if (s.key_prompt_shown)
        write_last_row("");
    s.key_prompt_shown = false;
}

std::string locale_problem()
{
    std::setlocale(LC_ALL, "");
    // Numbers are always written the C way, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8")
        return {};
    return locale_advice(codeset, locale_variables(), installed_utf8_locales());
}

}  // namespace

bool open(Hooks hooks, std::string* why)
{
    State& s = state();
    if (s.open)
        return true;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        *why = "standard input and output must be a terminal";
        return false;
    }
    if (std::string problem = locale_problem(); !problem.empty()) {
        *why = problem;
        return false;
    }
    if (!load_terminal_description(why))
        return false;
    if (const Size size = terminal_size(); !size.big_enough()) {
        *why = "端末が " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
               " しかありません。80x24 以上にしてください / the terminal is " + std::to_string(size.cols) +
               "x" + std::to_string(size.rows) + "; it must be at least 80x24";
        return false;
    }
    if (::tcgetattr(STDIN_FILENO, &s.saved) != 0) {
        *why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    if (!install_signal_handlers(why))
        return false;

    s.hooks = std::move(hooks);
    s.caps = read_capabilities();
    s.decoder = std::make_unique<KeyDecoder>(terminal_keys());
    prepare_crash_restore(give_back_bytes(s.caps), s.saved);
    take_terminal();
    s.open = true;
    static const bool restore_at_exit = (std::atexit([] { close(); }), true);
    (void)restore_at_exit;

    s.ambiguous_wide = probe_ambiguous_wide();
    write_all(s.caps.strings.clear);
    s.output = std::make_unique<TermOutput>(s.caps.strings, s.ambiguous_wide, std::min(kRows, terminal_size().rows));
    return true;
}

void present()
{
    State& s = state();
    if (!s.open || s.suspended || s.too_small)
        return;
    s.hooks.draw(s.frame);
    s.bytes.clear();
    s.output->update(s.frame, s.bytes);
    write_all(s.bytes);
}

void poll_input(int timeout_ms)
{
    State& s = state();
    if (!s.open || (s.suspended && !s.keys_while_lent))
        return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        take_signals();
        show_key_prompt();
        if (deliver_next())
            return;
        int wait = ms_until(deadline);
        if (!s.pending.empty()) {
            // An unfinished sequence: more may follow at once, or the user
            // pressed Esc.
            const auto esc_due = s.last_byte + std::chrono::milliseconds(kEscTimeoutMs);
            if (Clock::now() >= esc_due) {
                s.pending.erase(0, 1);
                if (deliver(KeyDecoder::lone_esc()))
                    return;
                continue;
            }
            wait = ms_until(esc_due);
        } else if (wait == 0) {
            return;
        }
        wait_for_terminal(wait);
    }
}

std::string line_for_terminal(std::string_view utf8_line)
{
    const State& s = state();
    return s.open ? in_two_columns(utf8_line, s.ambiguous_wide) : std::string(utf8_line);
}

void handle_signals()
{
    State& s = state();
    if (s.open && (!s.suspended || s.keys_while_lent))
        take_signals();
}

void close()
{
    State& s = state();
    if (!s.open)
        return;
    // The screen's last state is shown first: the program's own last words
    // (the final clear at the end) must reach a terminal that has no
    // alternate screen to take them away with.
    if (!s.suspended) {
        present();
        give_back_terminal();
    } else if (s.keys_while_lent) {
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
    }
    s.open = false;
    s.suspended = false;
    s.keys_while_lent = false;
}

void suspend()
{
    State& s = state();
    if (!s.open || s.suspended)
        return;
    give_back_terminal();
    s.suspended = true;
}

void resume()
{
    State& s = state();
    if (!s.open || !s.suspended)
        return;
    // Ctrl+C and Ctrl+\ typed while the launched program ran were meant for
    // it, not for us.
    forget_interrupts();
    take_key_prompt_away();
    s.suspended = false;
    s.keys_while_lent = false;
    s.key_prompt.clear();
    take_terminal();
    // The user may have resized the terminal meanwhile; fitting to its
    // present size covers any resize that arrived.
    take_resize();
    fit_to_size();
}

void lend(const std::string& utf8_text)
{
    State& s = state();
    if (!s.open)
        return;
    if (!s.suspended)
        suspend();
    else if (s.keys_while_lent)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
    s.keys_while_lent = false;
    s.key_prompt.clear();
    s.key_prompt_shown = false;  // the clear takes it away
    write_all(s.caps.strings.clear + utf8_text);
}

void hold_keys(const std::string& utf8_prompt)
{
    State& s = state();
    if (!s.open || !s.suspended)
        return;
    forget_interrupts();
    // The launched program may have left its own modes behind; the key wait
    // needs ours, taken from the modes saved at start.
    const termios raw = raw_modes(s.saved);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    // Bytes read before the terminal was lent stay: they are keys typed
    // ahead, and the key wait is the next reader.
    s.keys_while_lent = true;
    s.key_prompt = utf8_prompt;
}

void stop_while_lent()
{
    State& s = state();
    if (!s.open)
        return;
    termios lent{};
    const bool known = ::tcgetattr(STDIN_FILENO, &lent) == 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
    stop_now();
    take_continued();
    if (known)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &lent);
}

}  // namespace host
