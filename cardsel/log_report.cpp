#include "cardsel/log_report.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace log_report {
namespace {

const char kHeaderStart[] = "***　logfile = ";
const char kHeaderEnd[] = " ************************* \n";
using log_matcher::Fault;

constexpr char kDosEof = 0x1A;

// The report's lock for one block.  Another search into the same report
// waits for it, so the end a block is written at is the end it found.
class Locked {
public:
    explicit Locked(int fd) : fd_(fd)
    {
        while ((ok_ = ::flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
        }
    }
    ~Locked()
    {
        if (ok_)
            ::flock(fd_, LOCK_UN);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    int fd_;
    bool ok_ = false;
};

// Writes all of `bytes`; at `at` when that is given (the handle's appending
// is turned off for it), else at the file's end.  False on a failed write.
bool write_all(int fd, std::string_view bytes, off_t at = -1)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (at >= 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0))
        return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = at >= 0 ? ::pwrite(fd, bytes.data(), bytes.size(), at) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            at = at >= 0 ? at + n : at;
        }
    }
    if (at >= 0)
        ::fcntl(fd, F_SETFL, flags);
    return ok;
}

}  // namespace

std::string header(std::string_view name)
{
    std::string line(kHeaderStart);
    line += name;
    line += kHeaderEnd;
    return line;
}

std::string block(std::string_view name, const log_matcher::Window& window)
{
    std::string out = header(name);
    for (std::string_view entry : window)
        out += entry;
    return out;
}

File::~File()
{
    if (fd_ >= 0)
        dos::close(fd_);
}

// An existing report is opened, never replaced: only a missing one is
// created, so a report that cannot be read keeps its blocks.  Another
// program may create it in between: then its report is opened.
Fault File::open()
{
    for (int tries = 0; fd_ < 0 && tries < 2; ++tries) {
        fd_ = dos::open_rw(name_);
        if (fd_ < 0 && errno == ENOENT)
            fd_ = dos::create(name_);
    }
    if (fd_ < 0)
        return Fault::report_open;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_APPEND) != 0)
        return Fault::report_open;
    return Fault::none;
}

Fault File::append(std::string_view block)
{
    if (fd_ < 0)
        if (const Fault fault = open(); fault != Fault::none)
            return fault;
    const Locked lock(fd_);
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return Fault::report_write;
    char last = 0;
    if (st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) != 1)
        return Fault::report_write;
    std::string bytes = st.st_size > 0 ? "\r\n" : "";
    bytes += block;
    const bool written = last == kDosEof ? write_all(fd_, bytes, st.st_size - 1) : write_all(fd_, bytes);
    return written ? Fault::none : Fault::report_write;
}

Fault File::close()
{
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && dos::close(fd) != 0 ? Fault::report_write : Fault::none;
}

}  // namespace log_report
