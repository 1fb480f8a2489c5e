#include "tools/deck_check.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/deck.h"

namespace deck {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The offset of the first byte that starts no Shift-JIS character, or kNone.
// Most bytes of a deck are blanks and ASCII, so a text of printable ASCII
// alone is passed in one branchless sweep before any lookup.
std::size_t first_bad_byte(std::string_view text)
{
    unsigned outside = 0;
    for (const char c : text)
        outside |= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20) > 0x5E;
    if (outside == 0)
        return kNone;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b >= 0x20 && b <= 0x7E)
            continue;
        if (sjis::is_lead_byte(b)) {
            if (i + 1 == text.size() || !sjis::is_trail_byte(static_cast<std::uint8_t>(text[i + 1])) ||
                sjis::to_unicode(static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[i + 1]))) == 0)
                return i;
            ++i;
            continue;
        }
        if (b < 0xA1 || b > 0xDF || sjis::to_unicode(b) == 0)
            return i;
    }
    return kNone;
}

std::string hex_bytes(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

class Checker {
public:
    Checker(const CardFile& deck, const std::string& documents_dir)
        : deck_(deck), documents_(documents_dir), reached_(deck.reachable())
    {
    }

    std::vector<Finding> run()
    {
        for (long n = 1; n <= deck_.places(); ++n)
            check_place(n);
        return std::move(findings_);
    }

private:
    void add(long n, const char* kind, std::string detail, std::optional<int> choice = {},
             std::optional<std::string> target = {})
    {
        findings_.push_back({n, kind, std::move(detail), choice, std::move(target)});
    }

    void check_place(long n)
    {
        switch (deck_.place(n)) {
        case Place::empty:
        case Place::blank:
            return;
        case Place::tail:
            add(n, "tail", "the file ends " + std::to_string(deck_.tail_length()) +
                               " bytes into this record, short of its " + std::to_string(CARD_SIZE));
            return;
        case Place::damaged:
            add(n, "damaged", "the number " + shown(deck_.text(n, CARD_FIELDS[0])) +
                                  " is not seven digits");
            return;
        case Place::misplaced:
            add(n, "misplaced", "the record holds card " + std::string(deck_.text(n, CARD_FIELDS[0])));
            check_fields(n);
            return;
        case Place::card:
            check_fields(n);
            for (int k = 1; k <= 5; ++k)
                if (deck_.is_link(n, k))
                    check_link(n, k);
            if (!reached_[n - 1])
                add(n, "unreachable", "\"" + utf8_text(deck_.text(n, CARD_FIELDS[1])) +
                                          "\" cannot be reached from card 0000001");
            return;
        }
    }

    void check_fields(long n)
    {
        for (const card_field& f : CARD_FIELDS) {
            if (!deck_.terminated(n, f))
                add(n, "unterminated", std::string(f.name) + " has no NUL within its " +
                                           std::to_string(f.width) + " bytes");
            const std::string_view text = deck_.text(n, f);
            if (const std::size_t at = first_bad_byte(text); at != kNone)
                add(n, "encoding", std::string(f.name) + " is not Shift-JIS from byte " +
                                       std::to_string(at) + " (" +
                                       hex_bytes(text.substr(at, 2)) + ")");
        }
    }

    void check_link(long n, int k)
    {
        const std::string_view next = deck_.text(n, next_card_field(k));
        const std::string target = shown(next);
        const std::string choice = "choice " + std::to_string(k);
        if (!deck_.target(n, k)) {
            const auto to = seven_digit_number(next);
            const char* why = !to                               ? "not a card number"
                              : deck_.place(*to) == Place::blank ? "a blank card"
                                                                 : "no card is stored there";
            add(n, "dangling", choice + " -> " + target + ": " + why, k, target);
        }
        const std::string_view doc = trimmed(deck_.text(n, doc_name_field(k)));
        if (!doc.empty() && !document_exists(doc))
            add(n, "document", choice + ": " + shown(doc) + " is not in " + documents_, k, target);
    }

    bool document_exists(std::string_view doc) const
    {
        const std::string name = dos::host_name(std::string(doc).c_str());
        const std::string path = !name.empty() && name.front() == '/' ? name : documents_ + "/" + name;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }

    const CardFile& deck_;
    std::string documents_;
    std::vector<bool> reached_;
    std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> check(const CardFile& deck, const std::string& documents_dir)
{
    return Checker(deck, documents_dir).run();
}

std::string finding_line(const Finding& f)
{
    return "card " + number_text(f.card) + ": " + f.kind + ": " + f.detail;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t u = sjis::next_utf8(text, pos);
        if (u == sjis::kBadUtf8) {
            out += "\\uFFFD";
        } else if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
            out += buf;
        } else {
            out.append(text, start, pos - start);
        }
    }
    return out + "\"";
}

std::string finding_json(const Finding& f)
{
    std::string out = "{\"card\":" + std::to_string(f.card) + ",\"kind\":" + json_string(f.kind) +
                      ",\"detail\":" + json_string(f.detail);
    if (f.choice)
        out += ",\"choice\":" + std::to_string(*f.choice);
    if (f.target)
        out += ",\"target\":" + json_string(*f.target);
    return out + "}";
}

}  // namespace deck
