// The DOS file services on the host's POSIX calls.
//
// The system above expects DOS semantics from a handful of calls: opening an
// existing file never creates or truncates it, a create never replaces an
// existing file, and a write either puts every byte on the file or fails.
// Interrupted calls are repeated here so that no caller sees EINTR.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "platform/whole_file.h"

namespace dos {
namespace {

// Opens `path` with `flags`, repeating the call when a signal interrupts it.
int open_host(const char* dos_path, int flags, mode_t mode = 0)
{
    const std::string name = host_name(dos_path);
    int fd;
    do
        fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A DOS handle names a regular file: the card store must not mistake a
// directory of the card file's name for an empty card file, nor read a FIFO
// or a device that never ends.  0 when the handle is one, else the errno.
int not_a_regular_file(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISREG(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

std::function<Date()>& test_clock()
{
    static std::function<Date()> clock;
    return clock;
}

// The open does not wait (O_NONBLOCK): opening a FIFO or a terminal of the
// name must not hang before the file's kind has been looked at.  A regular
// file then gets its blocking handle back.
int open_regular(const char* path, int flags)
{
    const int fd = open_host(path, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    const int why = not_a_regular_file(fd);
    if (why != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = why != 0 ? why : EIO;
        return -1;
    }
    return fd;
}

}  // namespace

int open_rw(const char* path) { return open_regular(path, O_RDWR); }

int open_read(const char* path) { return open_regular(path, O_RDONLY); }

int create(const char* path) { return open_host(path, O_RDWR | O_CREAT | O_EXCL, 0666); }

// close() is not repeated on EINTR: on Linux the handle is gone either way,
// and a second close could hit a handle that another open has since reused.
int close(int handle) { return ::close(handle) == 0 ? 0 : -1; }

std::int64_t seek(int handle, std::int64_t offset)
{
    const off_t pos = ::lseek(handle, static_cast<off_t>(offset), SEEK_SET);
    return pos < 0 ? -1 : static_cast<std::int64_t>(pos);
}

std::int64_t position(int handle)
{
    const off_t pos = ::lseek(handle, 0, SEEK_CUR);
    return pos < 0 ? -1 : static_cast<std::int64_t>(pos);
}

int read(int handle, void* buf, unsigned n)
{
    const std::size_t count = n > INT_MAX ? INT_MAX : n;
    ssize_t got;
    do
        got = ::read(handle, buf, count);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

// The whole-file module's write: a short write is followed by another for
// the rest, and a write that then puts nothing more on the file (a full
// disk, a file size limit) fails the whole call, so that the caller never
// takes a partly stored record for a stored one.
int write(int handle, const void* buf, unsigned n)
{
    if (n > INT_MAX) {
        errno = EINVAL;
        return -1;
    }
    const int error = pc::write_all(handle, std::string_view(static_cast<const char*>(buf), n));
    if (error != 0) {
        errno = error;
        return -1;
    }
    return static_cast<int>(n);
}

int commit(int handle)
{
    int rc;
    do
        rc = ::fsync(handle);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

std::int64_t file_size(int handle)
{
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::uint64_t file_serial(int handle)
{
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

int truncate(int handle, std::int64_t size)
{
    int rc;
    do
        rc = ::ftruncate(handle, static_cast<off_t>(size));
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int remove(const char* path) { return ::unlink(host_name(path).c_str()) == 0 ? 0 : -1; }

int commit_directory(const char* path)
{
    const std::string name = host_name(path);
    const std::size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int rc = commit(fd);
    ::close(fd);
    return rc;
}

// flock, not fcntl: its lock belongs to the handle, so closing some other
// handle of the same file in this process does not silently drop it.
int lock(int handle)
{
    int rc;
    do
        rc = ::flock(handle, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

// A handle in append mode: every write goes to the file's end.
int open_append(const char* path)
{
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2; ++tries) {
        fd = open_rw(path);
        if (fd < 0 && errno == ENOENT)
            fd = create(path);
    }
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (fd >= 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The file's exclusive lock for one append, given up at the end of it.
class Locked {
public:
    explicit Locked(int handle) : handle_(handle), ok_(lock(handle) == 0) {}
    ~Locked()
    {
        if (ok_)
            ::flock(handle_, LOCK_UN);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    int handle_;
    bool ok_;
};

// Every byte of `bytes` at `at`, with the handle's append mode off for it.
bool write_all_at(int handle, std::string_view bytes, off_t at)
{
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_APPEND) != 0)
        return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::pwrite(handle, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            at += n;
        }
    }
    ::fcntl(handle, F_SETFL, flags);
    return ok;
}

constexpr char kEndOfFileMark = 0x1A;

}  // namespace

int append_at_end(int handle, std::string_view separator, std::string_view bytes)
{
    const Locked lock(handle);
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return -1;
    char last = 0;
    if (st.st_size > 0 && ::pread(handle, &last, 1, st.st_size - 1) != 1)
        return -1;
    std::string all(st.st_size > 0 ? separator : std::string_view());
    all += bytes;
    if (last == kEndOfFileMark)
        return write_all_at(handle, all, st.st_size - 1) ? 0 : -1;
    return pc::write_all(handle, all) == 0 ? 0 : -1;
}

namespace {

// The host name of a DOS path without its drive prefix.  The path is walked
// character by character because a double-byte character's trail byte may
// be 0x5C, the code of the backslash ("ソ" is 0x83 0x5C): only a backslash
// that stands on its own separates directories.
std::string converted_name(std::string_view path)
{
    std::string sjis_name;
    sjis_name.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char b = path[i];
        if (sjis::is_lead_byte(b) && i + 1 < path.size() && sjis::is_trail_byte(path[i + 1])) {
            sjis_name += path[i];
            sjis_name += path[++i];
        } else {
            sjis_name += b == '\\' ? '/' : path[i];
        }
    }
    return sjis::to_utf8(sjis_name);
}

// A directory whose host name its DOS text cannot bring back: a character
// that Shift-JIS cannot hold ("café", an emoji) is lost from the text, and
// a backslash in a name reads back as a separator.  The text current_directory
// gave for it leads to the directory itself, so that the program finds its
// way back to where it started, and to the files there, whatever the
// directory is called.
struct remembered_directory {
    std::string dos_text;  // without the drive prefix: "\home\caf"
    std::string host;      // "/home/café"
};

std::vector<remembered_directory>& remembered()
{
    static std::vector<remembered_directory> directories;
    return directories;
}

// The first directory that gave a text keeps it: that is the start-up
// directory, which the program means whenever it names that text.
void remember(const std::string& dos_text, const std::string& host)
{
    if (converted_name(dos_text) == host)
        return;
    for (const remembered_directory& d : remembered())
        if (d.dos_text == dos_text)
            return;
    remembered().push_back({dos_text, host});
}

// The remembered directory that `path` names or lies in, with the rest of
// the path after it; nullptr when there is none.
const remembered_directory* remembered_in(std::string_view path, std::string_view* rest)
{
    for (const remembered_directory& d : remembered()) {
        if (path.substr(0, d.dos_text.size()) != d.dos_text)
            continue;
        const std::string_view after = path.substr(d.dos_text.size());
        if (after.empty() || after.front() == '\\') {
            *rest = after;
            return &d;
        }
    }
    return nullptr;
}

}  // namespace

bool has_drive_prefix(std::string_view path)
{
    return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':';
}

std::string host_name(const char* dos_path)
{
    std::string_view path(dos_path);
    if (has_drive_prefix(path))
        path.remove_prefix(2);
    std::string_view rest;
    if (const remembered_directory* d = remembered_in(path, &rest))
        return d->host + converted_name(rest);
    return converted_name(path);
}

// Converted to Shift-JIS first and the separators turned afterwards: the
// slash (0x2F) is never a trail byte, so every slash left is a separator.
std::string current_directory()
{
    std::string here;
    for (std::size_t size = 256; here.empty(); size *= 2) {
        std::string buf(size, '\0');
        if (::getcwd(buf.data(), buf.size()) != nullptr)
            here = buf.c_str();
        else if (errno != ERANGE)
            break;
    }
    std::string dos_path = sjis::from_utf8(here.empty() ? here : here.substr(1));
    for (char& c : dos_path)
        if (c == '/')
            c = '\\';
    if (!here.empty())
        remember("\\" + dos_path, here);
    return "A:\\" + dos_path;
}

Date get_date()
{
    if (test_clock())
        return test_clock()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void set_clock(std::function<Date()> clock) { test_clock() = std::move(clock); }

}  // namespace dos
