// What the tests of the deck tools share: decks built from a description and
// patched byte by byte, a temporary directory, and a run of mkdeck itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/card.h"

namespace tools_test {

// The card file of a description (mkdeck's own format).
std::string deck_bytes(const std::string& description);

// Puts `bytes` into the record at `place` (from 1) at `offset`, as they are.
void patch(std::string& file, long place, std::size_t offset, const std::string& bytes);
// Puts a field's text at its place with NULs after it to the field's end.
void set_field(std::string& file, long place, const card_field& f, const std::string& text);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct Run {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs a program (argv[0] looked up in PATH unless it holds a slash), its
// standard input from /dev/null, with `env` as its environment when given.
Run run(const std::vector<std::string>& argv, const std::vector<std::string>* env = nullptr);
Run mkdeck(const std::vector<std::string>& args);

// The Debian programs some tests drive; empty when they are not installed.
std::string find_program(const std::string& name);

}  // namespace tools_test
