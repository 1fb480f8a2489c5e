#include "host/width_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/keydecode.h"
#include "host/term_state.h"

namespace host {
namespace {

// How long the terminal may take to answer the width probe; a terminal that
// does not answer cursor position requests at all costs this once at start.
constexpr int kProbeTimeoutMs = 300;

}  // namespace

bool probe_ambiguous_wide()
{
    TermState& s = term_state();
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

}  // namespace host
