#include "tools/deck_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "cards/journal.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/deck_codec.h"

namespace deck {
namespace {

class Checker {
public:
    Checker(const CardFile& deck, const Documents& documents)
        : deck_(deck), documents_(documents), reached_(deck.reachable())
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
             std::optional<long> target = {})
    {
        findings_.push_back({n, kind, std::move(detail), choice, target});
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
            add(n, "misplaced", "the record holds card " + shown(deck_.text(n, CARD_FIELDS[0])));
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
        const std::uint32_t unterminated = deck_.unterminated_fields(n);
        const std::uint32_t misencoded = deck_.misencoded_fields(n);
        if ((unterminated | misencoded) == 0)
            return;
        for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
            const card_field& f = CARD_FIELDS[i];
            if (unterminated >> i & 1)
                add(n, "unterminated", std::string(f.name) + " has no NUL within its " +
                                           std::to_string(f.width) + " bytes");
            if (misencoded >> i & 1) {
                const std::string_view text = deck_.text(n, f);
                const std::size_t at = first_bad_byte(text);
                add(n, "encoding", std::string(f.name) + " is not Shift-JIS from byte " +
                                       std::to_string(at) + " (" + hex_bytes(text.substr(at, 2)) + ")");
            }
        }
    }

    // The texts of a finding are made only when there is one: a deck of a
    // million cards has five million choices to pass.
    void check_link(long n, int k)
    {
        const bool dangling = !deck_.target(n, k);
        const Documents::Status document = deck_.names_document(n, k)
                                               ? document_status(trimmed(deck_.text(n, doc_name_field(k))))
                                               : Documents::Status::found;
        if (!dangling && document == Documents::Status::found)
            return;
        const std::string_view next = deck_.text(n, next_card_field(k));
        const auto to = seven_digit_number(next);
        const std::string choice = "choice " + std::to_string(k);
        if (dangling) {
            const char* why = !to                               ? "not a card number"
                              : deck_.place(*to) == Place::blank ? "a blank card"
                                                                 : "no card is stored there";
            add(n, "dangling", choice + " -> " + shown(next) + ": " + why, k, to);
        }
        if (document != Documents::Status::found)
            add(n, "document", choice + ": " + shown(trimmed(deck_.text(n, doc_name_field(k)))) + " " +
                                   Documents::why_not(document) + " " + documents_.dir(), k, to);
    }

    // Each name is looked up once, however many cards name it.
    Documents::Status document_status(std::string_view doc)
    {
        const auto [it, fresh] = documents_seen_.try_emplace(std::string(doc), Documents::Status::found);
        if (fresh) {
            const Documents::Lookup found = documents_.find(doc);
            if (found.fd >= 0)
                ::close(found.fd);
            it->second = found.status;
        }
        return it->second;
    }

    const CardFile& deck_;
    const Documents& documents_;
    std::vector<bool> reached_;
    std::vector<Finding> findings_;
    std::unordered_map<std::string, Documents::Status> documents_seen_;
};

}  // namespace

std::vector<Finding> check(const CardFile& deck, const Documents& documents)
{
    return Checker(deck, documents).run();
}

std::optional<Finding> journal_finding(const std::string& path)
{
    const std::string name = path + JOURNAL_SUFFIX;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    store_undo undo;
    struct stat st {};
    if (!parse_journal(bytes, &undo))
        return Finding{0, "journal", name + " was cut short before the card file was touched; "
                                            "the programs remove it", {}, {}};
    if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_ino) != undo.file)
        return Finding{0, "journal", name + " belongs to a card file since replaced; the programs remove it", {}, {}};
    return Finding{undo.offset / static_cast<long>(CARD_SIZE) + 1, "journal",
                   "a store was cut short here; " + name + " holds the cards before it, "
                   "which the programs put back when they next open the file", {}, {}};
}

std::string finding_line(const Finding& f)
{
    return "card " + number_text(f.card) + ": " + f.kind + ": " + terminal_safe(f.detail);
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
        out += ",\"target\":" + std::to_string(*f.target);
    return out + "}";
}

}  // namespace deck
