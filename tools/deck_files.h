// Whole-file reads and writes for the deck tools, through the machine's
// whole-file module (platform/whole_file.h), with the deck tools' error texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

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
// give an error text, empty on success.
std::string replace_through_temp(const std::string& path,
                                 const std::function<std::string(int fd, const std::string& temp)>& fill);

// Writes `bytes` to `path` through replace_through_temp.
std::string write_atomically(const std::string& path, const std::string& bytes);

}  // namespace deck
