// Whole-file reads and writes for the deck tools, through the machine's
// whole-file module (platform/whole_file.h), with the deck tools' error texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/whole_file.h"

namespace deck {

// Reads the open file `fd` (named `path` in the error) to its end and
// closes it; nullopt with `error` set on a read error.
std::optional<std::string> read_and_close(int fd, const std::string& path, std::string& error);

// The whole file; nullopt with `error` set when it cannot be read.  Only a
// regular file is read, unless `source` takes a pipe or a FIFO as well.
std::optional<std::string> read_file(const std::string& path, std::string& error,
                                     pc::Source source = pc::Source::regular);

// Makes `path` anew through a temporary file beside it, which `fill` writes
// (open as `fd`, named `temp`) and which then takes the file's place (see
// pc::FileReplacement: a reader sees the old file or the new one, a failed
// write leaves the old file alone, a symlink is written through, a device
// or a FIFO is refused, the mode and owner stay).  `fill` and the result
// give an error text, empty on success.  An interrupt removes the
// temporary file (see deck_interrupt.h).  With Sync::later the new bytes
// are put in place unsynced, and the path they went to (the file a
// symlink leads to) is in `written`.
using Fill = std::function<std::string(int fd, const std::string& temp)>;
std::string replace_through_temp(const std::string& path, const Fill& fill,
                                 pc::FileReplacement::Sync sync = pc::FileReplacement::Sync::now,
                                 std::string* written = nullptr);

// Writes `bytes` to `path` through replace_through_temp.
std::string write_atomically(const std::string& path, const std::string& bytes);

// Many files of one directory, each put in place by rename as above, and
// all synced at once at the end, with one sync of the directory's file
// system instead of two syncs for every file.
class FileBatch {
public:
    explicit FileBatch(std::string dir) : dir_(std::move(dir)) {}
    std::string write(const std::string& name, const std::string& bytes);
    std::string replace(const std::string& name, const Fill& fill);
    // Puts every file written so far, and the names in the directory, on
    // the disk; the error text is empty on success.
    std::string sync();

private:
    std::string dir_;
    std::vector<std::string> elsewhere_;  // files that a symlink led out of the directory
};

}  // namespace deck
