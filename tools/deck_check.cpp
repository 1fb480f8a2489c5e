#include "tools/deck_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "cards/journal.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/deck_codec.h"

namespace deck {
namespace {

// A finding as a record tells it, before the links of the whole deck are
// known; one about a choice is kept apart from those of the record alone.
Finding finding(long n, const char* kind, std::string detail, std::optional<int> choice = {},
                std::optional<long> target = {})
{
    return {n, kind, std::move(detail), choice, target};
}

// A field's text within a record, as CardFile::text reads it.
std::string_view text_in(const char* record, const card_field& f)
{
    return {record + f.offset, strnlen(record + f.offset, f.width - 1)};
}

// Each document name is looked up once per thread, however many cards name
// it; the name that the same choice named on the card before is asked first.
class DocumentLookups {
public:
    explicit DocumentLookups(const Documents& documents) : documents_(documents) {}

    Documents::Status status(int k, std::string_view doc)
    {
        Last& last = last_[k - 1];
        if (last.known && last.name == doc)
            return last.status;
        const auto [it, fresh] = seen_.try_emplace(std::string(doc), Documents::Status::found);
        if (fresh) {
            const Documents::Lookup found = documents_.find(doc);
            if (found.fd >= 0)
                ::close(found.fd);
            it->second = found.status;
        }
        last = {true, it->first, it->second};
        return it->second;
    }

private:
    struct Last {
        bool known = false;
        std::string name;
        Documents::Status status = Documents::Status::found;
    };
    const Documents& documents_;
    std::unordered_map<std::string, Documents::Status> seen_;
    Last last_[5];
};

// The check reads the file a chunk at a time on several threads, and each
// record as its chunk arrives: what the record alone shows becomes findings
// at once, and only its place and links are kept.  Once every link is
// known and the walk from card 1 is done, each chunk's findings are put in
// the order of its cards, with the links that lead nowhere and the cards
// that nothing reaches; the chunks follow each other in the order of the
// file, whichever thread read them.
class Checker {
public:
    Checker(const RecordStream& file, const Documents& documents)
        : file_(file), documents_(documents), links_(file.full_records() + (file.tail_length() > 0 ? 1 : 0)),
          early_(static_cast<std::size_t>(file.chunks())), findings_(early_.size())
    {
    }

    CheckResult run()
    {
        const long count = file_.full_records();
        const int threads = RecordStream::threads_for(count);
        std::vector<std::vector<char>> buffers(static_cast<std::size_t>(threads));
        std::vector<DocumentLookups> lookups(static_cast<std::size_t>(threads), DocumentLookups(documents_));
        on_chunks(file_.chunks(), threads, [&](long c, int t) { read_chunk(c, buffers[t], lookups[t]); });
        CheckResult result;
        if (result.error = file_.error(); !result.error.empty())
            return result;
        reached_ = links_.reachable();
        on_chunks(file_.chunks(), threads, [&](long c, int t) { finish_chunk(c, buffers[t]); });
        if (result.error = file_.error(); !result.error.empty())
            return result;
        for (std::vector<Finding>& chunk : findings_)
            for (Finding& f : chunk)
                result.findings.push_back(std::move(f));
        if (file_.tail_length() > 0)
            result.findings.push_back(finding(count + 1, "tail", "the file ends " + std::to_string(file_.tail_length()) +
                                                                     " bytes into this record, short of its " +
                                                                     std::to_string(CARD_SIZE)));
        for (long n = 1; n <= count; ++n)
            result.stored += links_.stored(n);
        return result;
    }

private:
    // What a chunk's records alone show, in their order, on its thread.
    struct Early {
        std::vector<Finding>& findings;
        DocumentLookups& documents;
    };

    void read_chunk(long c, std::vector<char>& buffer, DocumentLookups& documents)
    {
        const long first = file_.chunk_first(c), last = file_.chunk_last(c);
        const char* records = file_.records(first, last, buffer);
        if (records == nullptr)
            return;
        Early early{early_[c], documents};
        for (long n = first; n <= last; ++n)
            read_record_of(early, n, records + (n - first) * CARD_SIZE);
    }

    void read_record_of(Early& s, long n, const char* r)
    {
        const RecordReading reading = read_record(n, r);
        links_.keep(n, reading);
        switch (reading.place) {
        case Place::empty:
        case Place::blank:
        case Place::tail:
            return;
        case Place::damaged:
            s.findings.push_back(finding(n, "damaged", "the number " + shown(text_in(r, CARD_FIELDS[0])) +
                                                        " is not seven digits"));
            return;
        case Place::misplaced:
            s.findings.push_back(finding(n, "misplaced", "the record holds card " + shown(text_in(r, CARD_FIELDS[0]))));
            check_fields(s, n, r, reading);
            return;
        case Place::card:
            check_fields(s, n, r, reading);
            for (int k = 1; k <= 5; ++k)
                if (reading.next[k - 1] != kNoLink)
                    check_choice(s, n, r, k, reading);
            return;
        }
    }

    void check_fields(Early& s, long n, const char* r, const RecordReading& reading)
    {
        if ((reading.unterminated | reading.misencoded) == 0)
            return;
        for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
            const card_field& f = CARD_FIELDS[i];
            if (reading.unterminated >> i & 1)
                s.findings.push_back(finding(n, "unterminated", std::string(f.name) + " has no NUL within its " +
                                                                 std::to_string(f.width) + " bytes"));
            if (reading.misencoded >> i & 1) {
                const std::string_view text = text_in(r, f);
                const std::size_t at = first_bad_byte(text);
                s.findings.push_back(finding(n, "encoding", std::string(f.name) + " is not Shift-JIS from byte " +
                                                             std::to_string(at) + " (" + hex_bytes(text.substr(at, 2)) +
                                                             ")"));
            }
        }
    }

    // What a choice shows by itself: a next card that is no number, and a
    // document that is not there.  The texts are made only when there is a
    // finding: a deck of a million cards has five million choices to pass.
    void check_choice(Early& s, long n, const char* r, int k, const RecordReading& reading)
    {
        const std::int32_t next = reading.next[k - 1];
        const std::optional<long> to = next > 0 ? std::optional<long>(next) : std::nullopt;
        if (next == kNotANumber)
            s.findings.push_back(finding(n, "dangling", choice(k) + " -> " + shown(text_in(r, next_card_field(k))) +
                                                         ": not a card number", k));
        if (!(reading.documents >> (k - 1) & 1))
            return;
        const std::string_view doc = trimmed(text_in(r, doc_name_field(k)));
        const Documents::Status status = s.documents.status(k, doc);
        if (status != Documents::Status::found)
            s.findings.push_back(finding(n, "document", choice(k) + ": " + shown(doc) + " " + Documents::why_not(status) +
                                                         " " + documents_.dir(), k, to));
    }

    static std::string choice(int k) { return "choice " + std::to_string(k); }

    // The findings of a chunk in the order of its cards: the titles of the
    // cards that nothing reaches are read back from the file, which the
    // lock has kept as it was.
    void finish_chunk(long c, std::vector<char>& buffer)
    {
        const long chunk_first = file_.chunk_first(c), chunk_last = file_.chunk_last(c);
        long first = 0, last = 0;
        for (long n = chunk_first; n <= chunk_last; ++n)
            if (unreached(n)) {
                first = first == 0 ? n : first;
                last = n;
            }
        const char* records = first == 0 ? nullptr : file_.records(first, last, buffer);
        if (first != 0 && records == nullptr)
            return;
        const auto title = [&](long n) { return utf8_text(text_in(records + (n - first) * CARD_SIZE, CARD_FIELDS[1])); };
        std::size_t early = 0;
        for (long n = chunk_first; n <= chunk_last; ++n)
            finish_card(c, n, early, title);
    }

    bool unreached(long n) const { return links_.stored(n) && !reached_[n - 1]; }

    template <typename Title>
    void finish_card(long c, long n, std::size_t& early, const Title& title)
    {
        std::vector<Finding>& from = early_[c];
        std::vector<Finding>& to_findings = findings_[c];
        const auto early_one = [&](std::optional<int> choice, const char* kind) {
            const bool there = early < from.size() && from[early].card == n && from[early].choice == choice &&
                               (kind == nullptr || std::strcmp(from[early].kind, kind) == 0);
            if (there)
                to_findings.push_back(std::move(from[early++]));
            return there;
        };
        while (early_one(std::nullopt, nullptr)) {
        }
        if (!links_.stored(n))
            return;
        for (int k = 1; k <= 5; ++k) {
            const std::int32_t to = links_.next(n, k);
            if (!early_one(k, "dangling") && to > 0 && !links_.stored(to)) {
                const char* why = links_.place(to) == Place::blank ? "a blank card" : "no card is stored there";
                to_findings.push_back(
                    finding(n, "dangling", choice(k) + " -> " + shown(number_text(to)) + ": " + why, k, to));
            }
            early_one(k, "document");
        }
        if (!reached_[n - 1])
            to_findings.push_back(finding(n, "unreachable", "\"" + title(n) + "\" cannot be reached from card 0000001"));
    }

    const RecordStream& file_;
    const Documents& documents_;
    Links links_;
    std::vector<bool> reached_;
    std::vector<std::vector<Finding>> early_;     // per chunk: what its records alone show
    std::vector<std::vector<Finding>> findings_;  // per chunk: its findings in order
};

}  // namespace

CheckResult check(const RecordStream& file, const Documents& documents) { return Checker(file, documents).run(); }

std::vector<Finding> check(const CardFile& deck, const Documents& documents)
{
    return check(*RecordStream::over(deck.bytes()), documents).findings;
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
        // next_utf8() moves pos past what it read, so start to pos are the bytes of one character
        // and the loop needs no step of its own.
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
