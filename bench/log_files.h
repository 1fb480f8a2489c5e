// The files of the end-to-end log search: generated log files with two rare
// keys in them, and a deck of one card whose first choice holds the keys.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cards/card.h"

namespace bench {

inline constexpr char kLogKey1[] = "FATAL-Q9X";
inline constexpr char kLogKey2[] = "PANIC#Z42";
inline constexpr char kLogCardTitle[] = "Log search card";

inline void write_file(const char* program, const std::filesystem::path& file, const std::string& text)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
        fail(program, "cannot write " + file.string());
}

// One card, titled kLogCardTitle, whose first choice holds the two keys.
inline void write_log_deck(const char* program, const std::filesystem::path& file)
{
    c_data card = blank_card_numbered(1);
    const auto set = [](char* field, std::size_t size, const char* text) {
        std::memset(field, 0, size);
        std::snprintf(field, size, "%s", text);
    };
    set(card.TITLE, sizeof card.TITLE, kLogCardTitle);
    set(card.TEXT_CARD11, sizeof card.TEXT_CARD11, kLogKey1);
    set(card.TEXT_CARD12, sizeof card.TEXT_CARD12, kLogKey2);
    write_file(program, file, std::string(reinterpret_cast<const char*>(&card), sizeof card));
}

// Log lines of about 100 bytes; one in about 200,000 holds one of the keys,
// and `every` > 0 puts key 1 on every every-th line as well.
inline std::string log_text(std::size_t bytes, unsigned long long seed, long every = 0)
{
    static const char* const paths[] = {"/api/v1/items", "/api/v1/users", "/static/app.js", "/health", "/login"};
    static const char* const levels[] = {"INFO", "INFO", "INFO", "WARN", "DEBUG"};
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string text;
    text.reserve(bytes + 256);
    char line[256];
    for (long n = 0; text.size() < bytes; ++n) {
        const unsigned long long r = next();
        const char* key = (every > 0 && n % every == every / 2) || r % 200000 == 1 ? kLogKey1
                          : r % 200000 == 2                                       ? kLogKey2
                                                                                  : "";
        std::snprintf(line, sizeof line, "2026-12-20T08:%02ld:%02ld.%03ld %s worker-%llu %s GET %s status=%llu %s took=%llums\n",
                      n / 60000 % 60, n / 1000 % 60, n % 1000, levels[r % 5], r % 16, key, paths[(r >> 8) % 5],
                      200 + (r >> 16) % 4, key[0] ? "retry" : "ok", (r >> 24) % 500);
        text += line;
    }
    return text;
}

// The files of a directory by name.
inline std::vector<std::string> files_of(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace bench
