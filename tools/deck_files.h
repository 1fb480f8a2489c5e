// Whole-file reads and writes for the deck tools.
#pragma once

#include <optional>
#include <string>

namespace deck {

// Reads the open file `fd` (named `path` in the error) to its end and
// closes it; nullopt with `error` set on a read error.
std::optional<std::string> read_and_close(int fd, const std::string& path, std::string& error);

// The whole file; nullopt with `error` set when it cannot be read.
std::optional<std::string> read_file(const std::string& path, std::string& error);

// Writes through a temporary file beside the target and renames it into
// place, so that a reader sees the old file or the new one, never half of
// one, and a failed write leaves the old file alone.  The error text is
// empty on success.
std::string write_atomically(const std::string& path, const std::string& bytes);

}  // namespace deck
