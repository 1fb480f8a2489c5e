/*
 * Reads whole files and replaces files through a temporary one, returning failures as readable
 * error texts. The writes here end up in replace_through_temp, which makes the temporary file,
 * lets a callback fill it and then commits it. FileBatch asks it to put off syncing, so its caller
 * must finish with sync() before relying on the bytes being on the disk.
 */
#include "tools/deck_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/deck_interrupt.h"

namespace deck {
namespace {

std::string cannot(const char* what, const std::string& path, int error)
{
    return std::string("cannot ") + what + " " + path + ": " + pc::error_text(error);
}

}  // namespace

std::optional<std::string> read_and_close(int fd, const std::string& path, std::string& error)
{
    std::string bytes;
    // The result is kept before the close, so the descriptor is closed on failure too and the
    // close cannot disturb the error.
    const int read_error = pc::read_all(fd, &bytes);
    ::close(fd);
    if (read_error != 0) {
        error = cannot("read", path, read_error);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> read_file(const std::string& path, std::string& error, pc::Source source)
{
    std::string bytes;
    if (const int read_error = pc::read_whole_file(path, &bytes, source); read_error != 0) {
        error = cannot("read", path, read_error);
        return std::nullopt;
    }
    return bytes;
}

std::string replace_through_temp(const std::string& path, const Fill& fill, pc::FileReplacement::Sync sync,
                                 std::string* written)
{
    // The hold outlives the replacement, which removes its temporary file
    // when it fails.
    TemporaryHeld held;
    std::optional<pc::FileReplacement> file;
    {
        // A signal arriving between the creation of the temporary file and its registration in
        // held would leave a file that the interrupt handling does not know of. The optional lets
        // the replacement be built inside this block and outlive it.
        SignalsHeldBack signals;
        file.emplace(path);
        if (!file->temp_path().empty())
            held.hold(file->temp_path());
    }
    if (file->error() != 0)
        return cannot("write", path, file->error());
    std::string error = fill(file->fd(), file->temp_path());
    // A fill that reports an error skips the commit, and its own text is what the caller gets.
    if (const int commit_error = error.empty() ? file->commit(sync) : 0; commit_error != 0)
        error = cannot("write", path, commit_error);
    if (written != nullptr)
        *written = file->target();
    return error;
}

std::string write_atomically(const std::string& path, const std::string& bytes)
{
    return replace_through_temp(path, [&](int fd, const std::string&) {
        const int error = pc::write_all(fd, bytes);
        return error == 0 ? std::string() : cannot("write", path, error);
    });
}

std::string FileBatch::write(const std::string& name, const std::string& bytes)
{
    return replace(name, [&](int fd, const std::string&) {
        const int error = pc::write_all(fd, bytes);
        return error == 0 ? std::string() : cannot("write", dir_ + "/" + name, error);
    });
}

std::string FileBatch::replace(const std::string& name, const Fill& fill)
{
    const std::string path = dir_ + "/" + name;
    std::string written;
    std::string error = replace_through_temp(path, fill, pc::FileReplacement::Sync::later, &written);
    // A symlink may lead to another file system, which syncing dir_ would miss, so the real target
    // is noted for sync().
    if (error.empty() && written != path)
        elsewhere_.push_back(written);
    return error;
}

namespace {

int sync_file(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    // errno is taken before close can change it.
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

std::string FileBatch::sync()
{
    // A file system is synced whole by one call: the directory's own, and
    // that of every file a symlink led to.
    if (const int error = sync_file(dir_, O_DIRECTORY); error != 0)
        return cannot("sync", dir_, error);
    for (const std::string& path : elsewhere_)
        if (const int error = sync_file(path, 0); error != 0)
            return cannot("sync", path, error);
    // An early return above leaves the list as it was, so a repeated call tries the same paths
    // again.
    elsewhere_.clear();
    return {};
}

}  // namespace deck
