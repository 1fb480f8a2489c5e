// Reading the terminal: one key at a time, handed to the key hook.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/signal_actions.h"
#include "host/term_signals.h"
#include "host/term_state.h"

namespace host {
namespace {

// An Esc with nothing after it for this long is the Esc key, not the start
// of a key sequence: terminals send a sequence in one write.
constexpr int kEscTimeoutMs = 50;

// Reads one byte of what the terminal has sent, and no more: the bytes of
// keys the program has not asked for yet stay in the terminal's own input
// queue, where whoever reads next finds them, a launched program as well as
// this one.  A read of nothing from a terminal that poll called readable, or
// an I/O error, means the terminal hung up.
void read_terminal()
{
    TermState& s = term_state();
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

// Hands a key to the key hook; says whether it made any key.  While the
// terminal is too small the user cannot see what a key would do, so keys
// are dropped.
bool deliver(const Decoded& key)
{
    TermState& s = term_state();
    return !s.too_small && s.hooks.key(key);
}

// Hands the first complete key among the bytes read to the key hook; says
// whether it made a key.  Bytes that make none (an unknown sequence) are
// passed over.
bool deliver_next()
{
    TermState& s = term_state();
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

}  // namespace

void poll_input(int timeout_ms)
{
    TermState& s = term_state();
    if (!s.open || s.handover == Handover::lent)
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

}  // namespace host
