// Whole files on the host: read to the end, written whole, replaced through
// a temporary file.  Every whole-file read and write of the programs and of
// the deck tools goes through here, under one set of rules:
//
// - An open never waits: a FIFO of the name is looked at, not waited on.
// - A read takes a regular file; a stream (a pipe, a FIFO) only where the
//   caller says so; a directory or a device never (a device such as
//   /dev/zero never ends).
// - A write puts every byte on the file or fails, and a file size limit is
//   a failure (EFBIG), not the end of the program.
// - A replacement writes the new bytes beside the file, syncs them and
//   renames them into place, then syncs the directory, so that a reader
//   sees the old file or the new one, never half of one, and a failure
//   leaves the old one.  A symlink is written through, to the file it leads
//   to; a device, a FIFO or a directory is refused; the file replaced keeps
//   its mode and, where the system allows, its owner and group.
// - A file with more than one name (a hard link) is written in place once
//   the whole new text is on the disk beside it, so that every name still
//   shows the one file.  That keeps the link at the price of the atomic
//   swap: a power cut in the middle of the copy may leave a mix, with the
//   whole new text still in the temporary file beside it.
//
// Errors are errno values, 0 for success; ENODEV stands for "not a regular
// file", which error_text says in words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pc {

enum class Source {
    regular,  // an ordinary file only
    stream,   // an ordinary file, a pipe or a FIFO
};

// Opens the file at the host path `path` for reading, without waiting on a
// FIFO, and refuses what `source` does not take (EISDIR for a directory,
// ENODEV for the rest).  A handle in blocking mode, or -1 with errno set.
int open_for_reading(const std::string& path, Source source = Source::regular);

// Writes every byte of `bytes` to `fd`, repeating short writes; 0 or errno.
int write_all(int fd, std::string_view bytes);

// Reads from `fd` until `n` bytes are in `buf` or the file ends; the count,
// or -1 with errno set.
long read_up_to(int fd, char* buf, std::size_t n);

// The same from the place `offset` of the file, leaving the handle's own
// position as it is (pread); the count, or -1 with errno set.
long read_at(int fd, char* buf, std::size_t n, std::uint64_t offset);

// Reads `fd` to its end a block at a time, handing each block to `take`,
// which returns false to stop early; 0 or errno.
int read_blocks(int fd, const std::function<bool(std::string_view block)>& take);

// Reads `fd` to its end into `bytes`; 0 or errno.
int read_all(int fd, std::string* bytes);

// The whole file at `path`; 0 or errno.
int read_whole_file(const std::string& path, std::string* bytes, Source source = Source::regular);

// Puts the directory that holds `path` on the disk, so that a name made or
// renamed there survives a power cut; 0 or errno.
int sync_directory_of(const std::string& path);

// What an error of this module means, in English words.
std::string error_text(int error);

// A file made anew in place of `path`.  The new bytes go to a temporary
// file beside the file (written through `fd()` or by another program that
// is handed `temp_path()`), and commit() puts them in place.  Dropped
// without a commit, the replacement leaves the old file as it was and
// nothing beside it.
class FileReplacement {
public:
    enum class Existing {
        replace,  // whatever file is there is replaced
        keep,     // only a new file is made: a file that has come meanwhile stays (EEXIST)
    };
    explicit FileReplacement(const std::string& path, Existing existing = Existing::replace);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Why the replacement could not begin; 0 when it could.
    int error() const { return error_; }
    // The temporary file, open for writing.
    int fd() const { return fd_; }
    const std::string& temp_path() const { return temp_; }
    // The file that the replacement puts the bytes into: `path`, or the
    // file a symlink of that name leads to.
    const std::string& target() const { return target_; }

    int write(std::string_view bytes);
    // When the new bytes reach the disk: before they are put in place, the
    // directory synced after, or with the rest of a batch of files whose
    // writer syncs them all at once when the last is in place (the rename
    // still shows a reader the old file or the whole new one).
    enum class Sync { now, later };
    // Puts the new bytes in place, syncing them as `sync` says; 0 or errno.
    // Once only.
    int commit(Sync sync = Sync::now);

private:
    void abandon();
    int copy_in_place();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
    bool exists_ = false;
    bool in_place_ = false;
    Existing existing_;
};

// Replaces the file at `path` by `bytes` through a FileReplacement; 0 or errno.
int replace_file(const std::string& path, std::string_view bytes,
                 FileReplacement::Existing existing = FileReplacement::Existing::replace);

}  // namespace pc
