// Whole-screen comparisons against readable files: the screen's rows 1 to
// 24 turned into UTF-8, one line each.  Run the tests with UPDATE_GOLDEN=1
// to write the files anew, then read the difference before keeping it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sjis.h"
#include "support.h"

inline std::string screen_as_utf8()
{
    std::string text;
    for (int y = 1; y <= 24; ++y)
        text += sjis::to_utf8(screen_row(y)) + "\n";
    return text;
}

inline void expect_screen(const std::string& name)
{
    const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".txt";
    const std::string actual = screen_as_utf8();
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::string expected = file_bytes(path);
    if (actual == expected)
        return;
    // Only the rows that differ, numbered as on the screen.
    std::istringstream a(actual), e(expected);
    std::string la, le, report;
    for (int y = 1; y <= 24; ++y) {
        std::getline(a, la);
        std::getline(e, le);
        if (la != le)
            report += "row " + std::to_string(y) + "\n  got:  [" + la + "]\n  want: [" + le + "]\n";
    }
    ADD_FAILURE() << "screen " << name << " differs from " << path << "\n" << report;
}

// Rows 1, 23 and 24 in reverse video, every other row in normal video.
inline void expect_template_attributes()
{
    for (int y = 1; y <= 24; ++y) {
        const char a = (y == 1 || y == 23 || y == 24) ? 'R' : 'N';
        EXPECT_EQ(screen_attrs(y), std::string(80, a)) << "row " << y;
    }
}
