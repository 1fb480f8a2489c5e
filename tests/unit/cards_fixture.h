// Card files for tests, built record by record.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cards/FILE4.h"
#include "cardsel/MSGOUT.h"

// A blank card numbered n, as the store writes one.
inline c_data blank_record(long n) { return blank_card_numbered(n); }

inline void set_text(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::snprintf(field, width, "%s", text);
}
#define SET(card, field, text) set_text((card).field, sizeof((card).field), text)

// A blank card numbered n with a title.
inline c_data titled_card(long n, const char* title)
{
    c_data c = blank_record(n);
    SET(c, TITLE, title);
    return c;
}

inline std::string record_bytes(const c_data& card)
{
    return std::string(reinterpret_cast<const char*>(&card), sizeof card);
}

inline std::string deck_bytes(const std::vector<c_data>& cards)
{
    std::string bytes;
    for (const c_data& c : cards)
        bytes += record_bytes(c);
    return bytes;
}

// Points the card store at `name` in the current directory, as the user
// setup does, with the store's state as at start.
inline void use_card_file(const char* name)
{
    std::snprintf(file_name, sizeof file_name, "%s", name);
    std::memset(data_x, 0, sizeof data_x);
    CARD = data_x;
    MAX_CARD_NO = 0;
    std::strcpy(max_card_no, "0000000");
    std::strcpy(aaa, "0000001");
    MSG_CODE = 0;
}

// Lowers the file size limit of this process, with SIGXFSZ ignored as the
// machine ignores it, so that a write beyond the limit fails with EFBIG as
// it would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
};
