#include "host/term_state.h"

#include <unistd.h>

#include <cerrno>

namespace host {

TermState& term_state()
{
    static TermState* s = new TermState;
    return *s;
}

void write_all(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return;
    }
}

}  // namespace host
