// Whole-file reads, writes and replacements on the host's POSIX calls.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstring>

namespace pc {
namespace {

constexpr std::size_t kBlock = 1 << 16;

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What kind of file `st` is, for one that is to be read or replaced: 0 for
// a regular file (or a stream where streams are taken), else the errno.
int refusal(const struct stat& st, Source source)
{
    if (S_ISREG(st.st_mode) || (source == Source::stream && S_ISFIFO(st.st_mode)))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

int open_retrying(const std::string& path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Renames `temp` to `target`; with `keep`, never over a file of that name.
int put_in_place(const std::string& temp, const std::string& target, bool keep)
{
    if (!keep)
        return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without the flag: the window between the look and the
    // rename is left open there.
    if (::access(target.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int open_for_reading(const std::string& path, Source source)
{
    // O_NONBLOCK makes the open of a FIFO return at once, so that its kind
    // can be looked at before anything waits on it.
    int fd = open_retrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    int why = ::fstat(fd, &st) == 0 ? refusal(st, source) : errno;
    if (why == 0 && S_ISFIFO(st.st_mode)) {
        // A FIFO the caller takes is opened again the ordinary way, which
        // waits for its writer as the caller asked.
        ::close(fd);
        return open_retrying(path, O_RDONLY);
    }
    if (why == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = errno;
    if (why != 0) {
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

int write_all(int fd, std::string_view bytes)
{
    // Past a file size limit the system would end the program with SIGXFSZ;
    // ignored, the write fails with EFBIG like any other full disk.
    static const bool limit_is_an_error = (::signal(SIGXFSZ, SIG_IGN), true);
    (void)limit_is_an_error;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), INT_MAX));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put == 0 ? EIO : errno;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

namespace {

// Repeats `read_once(got)`, which reads into the buffer from its byte
// `got`, until `n` bytes are there, the file ends or a read fails.
template <typename ReadOnce>
long read_fully(std::size_t n, const ReadOnce& read_once)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = read_once(got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long>(got);
}

}  // namespace

long read_up_to(int fd, char* buf, std::size_t n)
{
    return read_fully(n, [&](std::size_t got) { return ::read(fd, buf + got, n - got); });
}

long read_at(int fd, char* buf, std::size_t n, std::uint64_t offset)
{
    return read_fully(n, [&](std::size_t got) {
        return ::pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
    });
}

int read_blocks(int fd, const std::function<bool(std::string_view)>& take)
{
    char buf[kBlock];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 || !take(std::string_view(buf, static_cast<std::size_t>(n))))
            return 0;
    }
}

int read_all(int fd, std::string* bytes)
{
    bytes->clear();
    return read_blocks(fd, [bytes](std::string_view block) {
        bytes->append(block);
        return true;
    });
}

int read_whole_file(const std::string& path, std::string* bytes, Source source)
{
    const int fd = open_for_reading(path, source);
    if (fd < 0)
        return errno;
    const int error = read_all(fd, bytes);
    ::close(fd);
    return error;
}

int sync_directory_of(const std::string& path)
{
    const int fd = open_retrying(directory_of(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return errno;
    // A file system that cannot sync a directory (EINVAL) keeps its names
    // its own way.
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

std::string error_text(int error) { return error == ENODEV ? "not a regular file" : std::strerror(error); }

FileReplacement::FileReplacement(const std::string& path, Existing existing) : target_(path), existing_(existing)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        error_ = errno == ENOENT ? 0 : errno;
    } else {
        exists_ = true;
        if (S_ISLNK(st.st_mode)) {
            // Written through: the file the link leads to is replaced, and
            // the link stays.  A link that leads nowhere is no file to write.
            char real[PATH_MAX];
            if (::realpath(path.c_str(), real) == nullptr || ::stat(real, &st) != 0)
                error_ = errno;
            else
                target_ = real;
        }
    }
    if (error_ == 0 && exists_)
        error_ = existing_ == Existing::keep ? EEXIST : refusal(st, Source::regular);
    // A file the user may not write stays as it is, as it would for any
    // program that wrote it itself.
    if (error_ == 0 && exists_ && ::access(target_.c_str(), W_OK) != 0)
        error_ = errno;
    if (error_ != 0)
        return;
    in_place_ = exists_ && st.st_nlink > 1;
    temp_ = directory_of(target_) + "/." + base_name(target_) + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        temp_.clear();
        return;
    }
    // The owner and group stay where the system lets them be given (root,
    // or a group of the user's own); elsewhere the file becomes the user's,
    // as a file written anew would.  The mode comes after: a change of
    // owner clears the set-id bits.
    if (exists_) {
        [[maybe_unused]] const int owner_kept = ::fchown(fd_, st.st_uid, st.st_gid);
    }
    if (::fchmod(fd_, exists_ ? st.st_mode & 07777 : new_file_mode()) != 0) {
        error_ = errno;
        abandon();
    }
}

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

int FileReplacement::write(std::string_view bytes) { return fd_ < 0 ? EBADF : write_all(fd_, bytes); }

int FileReplacement::commit(Sync sync)
{
    if (fd_ < 0)
        return error_ != 0 ? error_ : EBADF;
    int error = sync == Sync::later || ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0)
        error = in_place_ ? copy_in_place() : put_in_place(temp_, target_, existing_ == Existing::keep);
    if (error == 0 && !in_place_)
        temp_.clear();
    if (error == 0 && sync == Sync::now)
        error = sync_directory_of(target_);
    abandon();
    return error;
}

// The new text, whole and synced in the temporary file, copied over the
// file itself.  The disk space is taken first, so that a full disk or a
// file size limit refuses the copy before a byte of the file has changed.
int FileReplacement::copy_in_place()
{
    const int from = open_retrying(temp_, O_RDONLY);
    if (from < 0)
        return errno;
    const int to = open_retrying(target_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st{}, file{};
    int error = to < 0 ? errno : ::fstat(from, &st) != 0 || ::fstat(to, &file) != 0 ? errno
                                                                                       : refusal(file, Source::regular);
    if (error == 0 && st.st_size > file.st_size) {
        error = ::posix_fallocate(to, 0, st.st_size);
        if (error == EOPNOTSUPP || error == EINVAL)
            error = 0;  // a file system that cannot reserve: the writes find out
    }
    if (error == 0) {
        int written = 0;
        error = read_blocks(from, [&](std::string_view block) { return (written = write_all(to, block)) == 0; });
        if (error == 0)
            error = written;
    }
    if (error == 0 && ::ftruncate(to, st.st_size) != 0)
        error = errno;
    if (error == 0 && ::fsync(to) != 0)
        error = errno;
    if (to >= 0 && ::close(to) != 0 && error == 0)
        error = errno;
    ::close(from);
    return error;
}

int replace_file(const std::string& path, std::string_view bytes, FileReplacement::Existing existing)
{
    FileReplacement file(path, existing);
    if (file.error() != 0)
        return file.error();
    const int error = file.write(bytes);
    return error != 0 ? error : file.commit();
}

}  // namespace pc
