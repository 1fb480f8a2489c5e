#include "tools/deck_files.h"

#include <unistd.h>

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

std::string replace_through_temp(const std::string& path,
                                 const std::function<std::string(int fd, const std::string& temp)>& fill)
{
    pc::FileReplacement file(path);
    if (file.error() != 0)
        return cannot("write", path, file.error());
    std::string error = fill(file.fd(), file.temp_path());
    if (const int commit_error = error.empty() ? file.commit() : 0; commit_error != 0)
        error = cannot("write", path, commit_error);
    return error;
}

std::string write_atomically(const std::string& path, const std::string& bytes)
{
    return replace_through_temp(path, [&](int fd, const std::string&) {
        const int error = pc::write_all(fd, bytes);
        return error == 0 ? std::string() : cannot("write", path, error);
    });
}

}  // namespace deck
