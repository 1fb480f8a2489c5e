// A second program in the middle of a store, for the tests of both card
// stores: it holds the store's lock, its journal is on the disk and the new
// record is written over the old one, not yet synced.  Whoever opens the
// card file meanwhile must wait for it, not take its journal for a crash's.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "cards/cardfile.h"
#include "platform/dos.h"

struct ReadDuringStore {
    bool waited = false;  // the read did not end while the store went on
    std::string read;     // what the read gave, as the reader's bytes
};

// Runs a store of `card` at place `place` of the card file `file` in one
// child process and `read` in another while the store is half-way; then
// the store finishes (`finished`) or is killed with SIGKILL.
inline ReadDuringStore read_during_store(const char* file, long place, const c_data& card, bool finished,
                                         const std::function<std::string()>& read)
{
    int ready[2], go[2], got[2];
    if (pipe(ready) != 0 || pipe(go) != 0 || pipe(got) != 0)
        return {};
    const pid_t store = fork();
    if (store == 0) {
        const int fd = open_card_file(file);
        store_undo undo;
        const std::int64_t at = record_offset(place);
        if (fd < 0 || !lock_card_file(fd) || !begin_change(fd, file, at, CARD_SIZE, &undo) ||
            dos::seek(fd, at) != at || !write_record(fd, &card))
            _exit(1);
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        char c;
        n = ::read(go[0], &c, 1);
        _exit(finish_change(fd, file, undo) ? 0 : 1);
    }
    char c;
    ReadDuringStore result;
    if (::read(ready[0], &c, 1) != 1)
        return result;
    const pid_t reader = fork();
    if (reader == 0) {
        const std::string bytes = read();
        [[maybe_unused]] ssize_t n = write(got[1], bytes.data(), bytes.size());
        _exit(0);
    }
    close(got[1]);
    pollfd done{got[0], POLLIN, 0};
    result.waited = poll(&done, 1, 300) == 0;
    if (finished) {
        [[maybe_unused]] ssize_t n = write(go[1], "f", 1);
    } else {
        kill(store, SIGKILL);
    }
    waitpid(store, nullptr, 0);
    char buf[4096];
    for (ssize_t n; (n = ::read(got[0], buf, sizeof buf)) > 0;)
        result.read.append(buf, static_cast<std::size_t>(n));
    waitpid(reader, nullptr, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1], got[0]})
        close(fd);
    return result;
}
