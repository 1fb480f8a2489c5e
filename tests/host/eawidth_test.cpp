// East Asian width of the characters the screen shows, and the generated
// table checked against Unicode's own data where the machine has it.
#include "host/eawidth.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using host::Width;

// Puts a width into words, so that a failed check prints "wide" or "ambiguous" instead of a bare
// enum value.
const char* name(Width w)
{
    switch (w) {
    case Width::narrow: return "narrow";
    case Width::wide: return "wide";
    case Width::ambiguous: return "ambiguous";
    }
    return "?";
}

TEST(EastAsianWidth, ClassifiesTheScreensCharacters)
{
    const struct {
        char32_t u;
        Width w;
    } cases[] = {
        {U'A', Width::narrow},     {U'ｱ', Width::narrow},     {0x1100, Width::wide},
        {U'亜', Width::wide},      {U'あ', Width::wide},      {U'Ａ', Width::wide},
        {U'～', Width::wide},      {U'😀', Width::wide},      {U'─', Width::ambiguous},
        {U'┼', Width::ambiguous},  {U'☆', Width::ambiguous},  {U'①', Width::ambiguous},
        {U'α', Width::ambiguous},  {U'Ж', Width::ambiguous},  {U'\uE000', Width::ambiguous},
        {U'¡', Width::ambiguous},  {U'¢', Width::narrow},     {0x10FFFF, Width::narrow},
    };
    // The character goes out as a hexadecimal number, since a terminal may be unable to draw it.
    for (const auto& c : cases)
        EXPECT_STREQ(name(host::east_asian_width(c.u)), name(c.w)) << "U+" << std::hex << unsigned(c.u);
}

// Walks every line of EastAsianWidth.txt and reports only the code points
// whose class the table gets wrong.
TEST(EastAsianWidth, AgreesWithUnicodeData)
{
    std::ifstream in("/usr/share/unicode/EastAsianWidth.txt");
    // Without the data file the test counts as skipped, not failed.
    if (!in)
        GTEST_SKIP() << "no /usr/share/unicode/EastAsianWidth.txt (Debian package unicode-data)";
    int mismatches = 0;
    std::string line;
    while (std::getline(in, line)) {
        // With no '#' in the line, find gives npos and substr keeps the whole line; a line that is
        // all comment leaves no semicolon and is passed over below.
        const std::string data = line.substr(0, line.find('#'));
        const auto semi = data.find(';');
        if (semi == std::string::npos)
            continue;
        std::string cps = data.substr(0, semi), cls;
        // Reading with >> drops the blanks around the class, which would otherwise spoil the
        // comparisons below.
        std::istringstream(data.substr(semi + 1)) >> cls;
        const auto dots = cps.find("..");
        // A line holds one code point or a range: "3041..3096" gives first 0x3041 and last 0x3096,
        // while "00A1" gives 0xA1 for both. stoul stops at a blank after the digits.
        const char32_t first = std::stoul(cps.substr(0, dots), nullptr, 16);
        const char32_t last = dots == std::string::npos ? first : std::stoul(cps.substr(dots + 2), nullptr, 16);
        const Width want = cls == "W" || cls == "F" ? Width::wide
                         : cls == "A"               ? Width::ambiguous
                                                    : Width::narrow;
        for (char32_t u = first; u <= last; ++u) {
            const Width got = host::east_asian_width(u);
            // The count rises only on a mismatch and goes on past 20, but just the first 20 are
            // printed.
            if (got != want && ++mismatches <= 20)
                ADD_FAILURE() << "U+" << std::hex << unsigned(u) << " is " << cls << ", table says " << name(got);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
