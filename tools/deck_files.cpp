/*
 * Reads whole files, and replaces them without showing a half-written state. A write goes from
 * write_atomically() to replace_through_temp(), which makes the temporary file, calls back to have
 * it filled, then closes and renames it. Errors travel as texts built from errno, so they are made
 * before another call can change it.
 */
#include "tools/deck_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace deck {
namespace {

bool write_fully(int fd, const std::string& bytes)
{
    // write() may take part of the bytes, so the rest is offered again from `done`. A result of 0
    // counts as a failure, or the loop could spin.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string cannot_write(const std::string& path) { return "cannot write " + path + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> read_and_close(int fd, const std::string& path, std::string& error)
{
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Made before close(), which may change errno.
            error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> read_file(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return read_and_close(fd, path, error);
}

std::string replace_through_temp(const std::string& path,
                                 const std::function<std::string(int fd, const std::string& temp)>& fill)
{
    // A name in the target's own directory keeps the rename within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // not open in a program `fill` starts
    if (fd < 0)
        return "cannot create a file beside " + path + ": " + std::strerror(errno);
    // mkostemp makes the file for its owner alone; the file in place gets the
    // mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 the mode becomes 0644.
    std::string error = ::fchmod(fd, 0666 & ~mask) == 0 ? fill(fd, temp) : cannot_write(path);
    if (::close(fd) != 0 && error.empty())
        error = cannot_write(path);
    // An earlier error skips the rename, and the temporary file is then removed.
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0)
        error = cannot_write(path);
    if (!error.empty())
        ::unlink(temp.c_str());
    return error;
}

std::string write_atomically(const std::string& path, const std::string& bytes)
{
    return replace_through_temp(path, [&](int fd, const std::string&) {
        // && stops at the first failure, so errno still belongs to that call.
        return write_fully(fd, bytes) && ::fsync(fd) == 0 ? std::string() : cannot_write(path);
    });
}

}  // namespace deck
