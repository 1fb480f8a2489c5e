// The upper layers' sources are compiled for Shift-JIS texts one by one:
// a source whose narrow string literals (or those of a header it includes)
// hold anything but ASCII must get -fexec-charset=CP932, or its texts reach
// the screen and the files as UTF-8; a source without such texts must not,
// or it cannot use <chrono>.  The build lists every source with whether it
// gets the flag; this test reads the sources themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool identifier_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The identifier or number that ends just before `at`.
std::string word_before(const std::string& text, std::size_t at)
{
    std::size_t begin = at;
    while (begin > 0 && identifier_char(text[begin - 1]))
        --begin;
    return text.substr(begin, at - begin);
}

// Whether the text of a C++ source holds a narrow string or character
// literal with a byte outside ASCII or a universal character name in it:
// what the execution character set changes.  Comments do not count, nor do
// u8, u, U and L literals, whose encoding the flag does not choose.
bool has_narrow_texts(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? end : end + 2;
            continue;
        }
        const char quote = s[i];
        if (quote != '"' && quote != '\'') {
            ++i;
            continue;
        }
        std::string prefix = word_before(s, i);
        const bool raw = quote == '"' && !prefix.empty() && prefix.back() == 'R';
        if (raw)
            prefix.pop_back();
        const bool encoded = prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
        if (quote == '\'' && !prefix.empty() && !encoded) {
            ++i;  // a digit separator, as in 1'000
            continue;
        }
        const bool narrow = !encoded;
        std::string body;
        if (raw) {
            const std::size_t open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
            const std::size_t end = s.find(close, open);
            body = s.substr(open + 1, end - open - 1);
            i = end + close.size();
        } else {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != quote) {
                if (s[j] == '\\' && j + 1 < s.size()) {
                    if (s[j + 1] == 'u' || s[j + 1] == 'U')
                        body += '\x80';  // a universal character name
                    ++j;
                }
                body += s[j];
                ++j;
            }
            i = j + 1;
        }
        if (narrow)
            for (unsigned char c : body)
                if (c >= 0x80)
                    return true;
    }
    return false;
}

// The headers of the tree a source includes, found as the compiler finds
// them: beside the including file, from the top of the tree, or from tests/.
std::vector<fs::path> included(const fs::path& file)
{
    std::vector<fs::path> found;
    std::istringstream lines(read_file(file));
    const fs::path bases[] = {file.parent_path(), SOURCE_DIR, fs::path(SOURCE_DIR) / "tests"};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 1, "#") != 0)
            continue;
        const std::size_t open = line.find("include \"");
        if (open == std::string::npos)
            continue;
        const std::size_t name = open + 9;
        const std::string header = line.substr(name, line.find('"', name) - name);
        for (const fs::path& base : bases)
            if (fs::exists(base / header)) {
                found.push_back(fs::weakly_canonical(base / header));
                break;
            }
    }
    return found;
}

// The file of the source or header with texts that a source compiles in,
// or nothing.
std::string texts_in(const fs::path& file, std::set<fs::path>& seen)
{
    if (!seen.insert(file).second)
        return {};
    if (has_narrow_texts(read_file(file)))
        return file.string();
    for (const fs::path& header : included(file))
        if (std::string where = texts_in(header, seen); !where.empty())
            return where;
    return {};
}

TEST(ShiftJisTexts, literals_that_the_flag_changes_are_told_from_the_rest)
{
    const struct {
        const char* source;
        bool texts;
    } cases[] = {
        {"const char* s = \"ASCII only\";", false},
        {"const char* s = \"\xe3\x82\xab\";", true},
        {"const char c = '\xe2\x98\x86';", true},
        {"// \xe3\x82\xab in a comment\nint x;", false},
        {"/* \"\xe3\x82\xab\" */ int x;", false},
        {"const char* s = u8\"\xe3\x82\xab\";", false},
        {"const wchar_t* s = L\"\xe3\x82\xab\";", false},
        {"const char* s = \"\\u3000\";", true},
        {"const char* s = \"\\x83\\x4a\";", false},
        {"const char* s = R\"(\xe3\x82\xab)\";", true},
        {"const char* s = \"a \\\" quote\"; // \xe3\x82\xab", false},
        {"int n = 1'000; const char* s = \"\xe3\x82\xab\";", true},
        {"int n = 1'000'000; // \xe3\x82\xab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_narrow_texts(c.source), c.texts) << c.source;
}

TEST(ShiftJisTexts, exactly_the_sources_with_texts_are_compiled_to_cp932)
{
    std::ifstream manifest(SJIS_MANIFEST);
    ASSERT_TRUE(manifest) << SJIS_MANIFEST;
    int sources = 0;
    for (std::string line; std::getline(manifest, line);) {
        if (line.size() < 3)
            continue;
        ++sources;
        const bool flagged = line[0] == '1';
        const fs::path source = line.substr(2);
        std::set<fs::path> seen;
        const std::string where = texts_in(fs::weakly_canonical(source), seen);
        if (!where.empty())
            EXPECT_TRUE(flagged) << source << " holds Shift-JIS texts (in " << where
                                 << ") but is not in SJIS_SOURCES of CMakeLists.txt";
        else
            EXPECT_FALSE(flagged) << source << " holds no Shift-JIS texts but is in SJIS_SOURCES";
    }
    EXPECT_GT(sources, 0) << "the build listed no sources";
}

}  // namespace
