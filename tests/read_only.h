// A card file that can be read but not written, made for real whoever runs
// the test: root writes any file whatever its mode, so for root the file's
// directory is bound onto itself and the binding made read-only; for any
// other user the file loses its write permission.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

// Makes the card file `path` in its own directory `dir` read-only; false,
// with why, when this machine cannot.
inline bool make_read_only(const std::string& dir, const std::string& path, std::string* why)
{
    if (geteuid() != 0) {
        if (chmod(path.c_str(), 0444) == 0)
            return true;
        *why = std::string("cannot take the write permission away: ") + std::strerror(errno);
        return false;
    }
    const std::string at = std::filesystem::absolute(dir);
    if (mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        *why = std::string("cannot bind-mount a directory: ") + std::strerror(errno);
        return false;
    }
    if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        *why = std::string("cannot make a mount read-only: ") + std::strerror(errno);
        umount(at.c_str());
        return false;
    }
    return true;
}

// Detached at once, even while a program that the test started still has
// its current directory there.
inline void unmount_read_only(const std::string& dir)
{
    if (geteuid() == 0)
        umount2(std::filesystem::absolute(dir).c_str(), MNT_DETACH);
}

// The card file `path` in `dir` read-only for the life of the object: made
// so when made() is true, and writable again afterwards, so that the test's
// directory can be removed.
class ReadOnlyCardFile {
public:
    ReadOnlyCardFile(std::string dir, std::string path) : dir_(std::move(dir)), path_(std::move(path))
    {
        made_ = make_read_only(dir_, path_, &why_);
    }
    ~ReadOnlyCardFile()
    {
        if (!made_)
            return;
        unmount_read_only(dir_);
        chmod(path_.c_str(), 0644);
    }
    ReadOnlyCardFile(const ReadOnlyCardFile&) = delete;
    ReadOnlyCardFile& operator=(const ReadOnlyCardFile&) = delete;

    bool made() const { return made_; }
    // Why the file could not be made read-only, for the skip of the test.
    const std::string& why() const { return why_; }

private:
    std::string dir_;
    std::string path_;
    std::string why_;
    bool made_ = false;
};
