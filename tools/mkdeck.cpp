// mkdeck: builds a card file from a readable description, shows a card file
// as such a description, and converts documents to Shift-JIS for the cards
// to show.  The format itself lives in deck.cpp.

#include "tools/deck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: mkdeck DESCRIPTION CARDFILE   build a card file (DESCRIPTION - reads standard input)\n"
    "       mkdeck --dump CARDFILE        print a card file as a description\n"
    "       mkdeck --sjis TEXT OUTFILE    convert a UTF-8 text file to Shift-JIS\n"
    "       mkdeck --help                 show this and the description format\n";

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "mkdeck: " << message << "\n";
    std::exit(1);
}

std::string read_all(const std::string& path)
{
    if (path == "-")
        return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        fail("cannot read " + path + ": " + std::strerror(errno));
    return text.str();
}

bool write_fully(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes through a temporary file beside the target and renames it into
// place, so that a reader sees the old file or the new one, never half of
// one, and a failed build leaves the old file alone.
void write_atomically(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        fail("cannot create a file beside " + path + ": " + std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool ok = write_fully(fd, bytes) && ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = ok ? errno : saved;
        ::unlink(temp.c_str());
        fail("cannot write " + path + ": " + std::strerror(err));
    }
}

std::string where(const std::string& path, const deck::ParseError& e)
{
    return (path == "-" ? std::string("<stdin>") : path) + ":" + std::to_string(e.line) + ": " +
           e.message;
}

int build(const std::string& description_path, const std::string& out_path)
{
    const deck::ParseResult result = deck::parse(read_all(description_path));
    if (result.error)
        fail(where(description_path, *result.error));
    std::string bytes;
    for (const deck::Record& r : result.records)
        bytes.append(r.data(), r.size());
    write_atomically(out_path, bytes);
    return 0;
}

int dump(const std::string& card_file)
{
    std::cout << deck::dump(read_all(card_file));
    return std::cout.flush() ? 0 : 1;
}

int convert(const std::string& in_path, const std::string& out_path)
{
    const deck::ConvertResult result = deck::to_shift_jis(read_all(in_path));
    if (result.error)
        fail(where(in_path, *result.error));
    write_atomically(out_path, result.bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << kUsage << "\n" << deck::usage_text();
        return 0;
    }
    if (argc == 3 && first == "--dump")
        return dump(argv[2]);
    if (argc == 4 && first == "--sjis")
        return convert(argv[2], argv[3]);
    if (argc == 3 && (first.empty() || first[0] != '-' || first == "-"))
        return build(argv[1], argv[2]);
    std::cerr << kUsage;
    return 1;
}
