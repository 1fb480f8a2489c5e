// Whole-file reads and writes for the deck tools.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace deck {

// Reads the open file `fd` (named `path` in the error) to its end and
// closes it; nullopt with `error` set on a read error.
std::optional<std::string> read_and_close(int fd, const std::string& path, std::string& error);

// The whole file; nullopt with `error` set when it cannot be read.
std::optional<std::string> read_file(const std::string& path, std::string& error);

// Makes `path` anew through a temporary file beside it, which `fill` writes
// (open as `fd`, named `temp`) and which is then renamed into place, so that
// a reader sees the old file or the new one, never half of one, and a failed
// write leaves the old file alone.  `fill` and the result give an error
// text, empty on success.
std::string replace_through_temp(const std::string& path,
                                 const std::function<std::string(int fd, const std::string& temp)>& fill);

// Writes `bytes` to `path` through replace_through_temp, synced to the disk
// before the rename.
std::string write_atomically(const std::string& path, const std::string& bytes);

}  // namespace deck
