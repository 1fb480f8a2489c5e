// The log matcher read the plain way, for checking the real one: fgets reads
// of at most 80 bytes, a window of ten entries, the fifth under test, a block
// per hit, the window blanked after it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

inline std::string log_block_header(const std::string& name)
{
    return "***\x81\x40logfile = " + name + " ************************* \n";
}

// The report after searching `path` (named `name` in the headers), appended
// to `report`.
inline std::string reference_log_report(const std::string& path, const std::string& name, const std::string& k1,
                                        const std::string& k2, std::string report)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return report;
    char buf[10][81];
    bool more = true;
    for (auto& b : buf)
        if (std::fgets(b, sizeof b, in) == nullptr)
            more = false;
    const int size_n = static_cast<int>(std::max(k1.size(), k2.size()));
    while (more) {
        const int chk_n = static_cast<int>(std::strlen(buf[4])) - size_n;
        bool hit = false;
        for (int i = 0; i <= chk_n && !hit; ++i)
            hit = std::memcmp(buf[4] + i, k1.data(), k1.size()) == 0 ||
                  std::memcmp(buf[4] + i, k2.data(), k2.size()) == 0;
        if (hit) {
            if (!report.empty()) {
                if (report.back() == '\x1a')
                    report.pop_back();
                report += "\r\n";
            }
            report += log_block_header(name);
            for (auto& b : buf) {
                report += b;
                std::strcpy(b, " ");
            }
        }
        for (int i = 0; i < 9; ++i)
            std::memcpy(buf[i], buf[i + 1], sizeof buf[i]);
        if (std::fgets(buf[9], sizeof buf[9], in) == nullptr)
            more = false;
    }
    std::fclose(in);
    return report;
}
