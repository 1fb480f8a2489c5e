// The log matcher read the plain way, for checking the real one: fgets reads
// of at most 80 bytes make the entries; each entry is tested at every byte
// of its text, a key running on into the rest of its line; a block per hit
// holds the entries from four before it to five after it, with a blank for
// each entry the file does not have or an earlier block wrote.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cardsel/log_matcher.h"

// A sink that hands every hit to `on_hit` and never stops the scan.
template <typename OnHit>
struct EveryHit : log_matcher::Sink {
    explicit EveryHit(OnHit f) : on_hit(f) {}
    bool hit(const log_matcher::Window& window) override
    {
        on_hit(window);
        return true;
    }
    OnHit on_hit;
};

// Scans `text` in memory, read `chunk` bytes at a time, each hit to `on_hit`.
template <typename OnHit>
void scan_text(std::string_view text, std::string_view k1, std::string_view k2, OnHit on_hit,
               std::size_t chunk = log_matcher::kChunkBytes)
{
    log_matcher::TextSource source(text);
    EveryHit<OnHit> sink(on_hit);
    log_matcher::scan(source, k1, k2, sink, chunk);
}

inline std::string log_block_header(const std::string& name)
{
    return "***\x81\x40logfile = " + name + " ************************* \n";
}

// Whether `key` starts at byte `at` of the file's bytes and ends within the
// line it starts in.
inline bool log_key_at(const std::string& bytes, std::size_t at, const std::string& key)
{
    return bytes.compare(at, key.size(), key) == 0 && bytes.substr(at, key.size() - 1).find('\n') == std::string::npos;
}

// The report after searching `path` (named `name` in the headers), appended
// to `report`.
inline std::string reference_log_report(const std::string& path, const std::string& name, const std::string& k1,
                                        const std::string& k2, std::string report)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return report;
    struct Entry {
        std::string text;  // up to the first NUL, as fgets leaves it
        long at;           // where the entry starts in the file
    };
    std::vector<Entry> entries;
    std::string bytes;
    for (char buf[81];;) {
        const long at = std::ftell(in);
        if (std::fgets(buf, sizeof buf, in) == nullptr)
            break;
        entries.push_back({buf, at});
    }
    std::fseek(in, 0, SEEK_SET);
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.append(chunk, got);
    std::fclose(in);

    const int n = static_cast<int>(entries.size());
    std::vector<bool> written(entries.size(), false);
    for (int i = 0; i < n; ++i) {
        bool hit = false;
        for (std::size_t p = 0; p < entries[i].text.size() && !hit && !written[i]; ++p) {
            const std::size_t at = static_cast<std::size_t>(entries[i].at) + p;
            hit = log_key_at(bytes, at, k1) || log_key_at(bytes, at, k2);
        }
        if (!hit)
            continue;
        if (!report.empty()) {
            if (report.back() == '\x1a')
                report.pop_back();
            report += "\r\n";
        }
        report += log_block_header(name);
        for (int j = i - 4; j <= i + 5; ++j) {
            const bool there = j >= 0 && j < n && !written[j];
            report += there ? entries[j].text : " ";
            if (j >= 0 && j < n)
                written[j] = true;
        }
    }
    return report;
}
