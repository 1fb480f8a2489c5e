#include "tools/deck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

#include "cards/card.h"
#include "platform/sjis.h"
#include "tools/deck_files.h"

namespace deck {
namespace {

// ---- The record layout: the program's own, from cards/card.h -------------

using Field = card_field;

constexpr const Field& kCardNo = CARD_FIELDS[0];
constexpr const Field& kTitle = CARD_FIELDS[1];
constexpr const Field& kDate = CARD_FIELDS[2];
static_assert(kDate.offset == offsetof(card_660, MOD_YMD));

// Choice k runs from 1 to 5, its text line from 1 to 2.
constexpr const Field& next_card(int k) { return next_card_field(k); }
constexpr const Field& text_line(int k, int line) { return text_line_field(k, line); }
constexpr const Field& doc_name(int k) { return doc_name_field(k); }
constexpr const Field& exe_name(int k) { return exe_name_field(k); }

void put(Record& r, const Field& f, std::string_view bytes)
{
    std::fill_n(r.begin() + f.offset, f.width, '\0');
    std::copy(bytes.begin(), bytes.end(), r.begin() + f.offset);
}

// What a field stores before its closing NUL: its text, and after a NUL
// whatever an earlier, longer text left there, without the NULs at its end.
std::string_view stored_of(const Record& r, const Field& f)
{
    std::string_view all(r.data() + f.offset, f.width - 1);
    while (!all.empty() && all.back() == '\0')
        all.remove_suffix(1);
    return all;
}

std::string seven_digits(long n)
{
    char text[sizeof(card_660::CARD_NO)];
    write_card_number(text, sizeof text, n);
    return text;
}

// ---- Values: UTF-8 text in, Shift-JIS bytes out ---------------------------

std::string code_point(char32_t u)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
    return buf;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte given as \xNN at `pos`, or -1 when there is none.
int escaped_byte(std::string_view s, std::size_t pos)
{
    if (pos + 3 >= s.size() || s[pos] != '\\' || s[pos + 1] != 'x')
        return -1;
    const int hi = hex_digit(s[pos + 2]), lo = hex_digit(s[pos + 3]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

// The two characters whose CP932 code is an ASCII one, and what to write
// instead: the yen sign and the overline are stored as the backslash and the
// tilde, the way the machines showed those codes, and would come back as
// them.  (Other characters that CP932 reads back in another form, such as
// the wave dash as the full-width tilde, stay what they were meant to be.)
struct LookAlike {
    char32_t written, instead;
};
constexpr LookAlike kLookAlikes[] = {{U'\u00A5', U'\uFFE5'}, {U'\u203E', U'\uFFE3'}};

// The Shift-JIS bytes of a character that is not ASCII; empty, with the
// error saying why and what to write instead, when it has no code or would
// come back as an ASCII character, as the editor's copy of a document
// refuses it too.
std::string shift_jis_of(char32_t u, std::string& error)
{
    const std::string bytes = sjis::from_unicode(u);
    const std::string named = "\"" + sjis::utf8(u) + "\" (" + code_point(u) + ")";
    if (bytes.empty()) {
        error = named + " has no Shift-JIS (CP932) code";
        return {};
    }
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) {
        const char32_t back = static_cast<unsigned char>(bytes[0]);
        error = named + " would come back as \"" + sjis::utf8(back) + "\" (" + code_point(back) +
                ") from Shift-JIS (CP932)";
        for (const LookAlike& l : kLookAlikes)
            if (l.written == u)
                error += ": write \"" + sjis::utf8(l.instead) + "\" (" + code_point(l.instead) +
                         ", full-width) instead";
        return {};
    }
    return bytes;
}

// Turns a value as written in the description into the bytes of a field.
// A value wrapped in double quotes keeps its blanks; \\ is a backslash and
// \xNN a raw byte, which is how a dump shows what CP932 cannot.  \x00 ends
// the field's text; the bytes after it are kept behind the NUL, as an edit
// that shortened a text leaves them.  The error text is empty on success.
std::string encode(std::string_view value, std::string& out)
{
    if (!value.empty() && value.front() == '"') {
        if (value.size() < 2 || value.back() != '"')
            return "a value that begins with \" must end with \"";
        value = value.substr(1, value.size() - 2);
    }
    out.clear();
    for (std::size_t pos = 0; pos < value.size();) {
        if (value.substr(pos, 2) == "\\\\") {
            out += '\\';
            pos += 2;
            continue;
        }
        if (const int b = escaped_byte(value, pos); b >= 0) {
            out += static_cast<char>(b);
            pos += 4;
            continue;
        }
        const char32_t u = sjis::next_utf8(value, pos);
        if (u == sjis::kBadUtf8)
            return "the line is not valid UTF-8";
        if (u < 0x20 || u == 0x7F)
            return "control character " + code_point(u) + " in a field (write it as \\xNN)";
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        std::string error;
        const std::string bytes = shift_jis_of(u, error);
        if (!error.empty())
            return error;
        out += bytes;
    }
    return {};
}

// ---- Values: Shift-JIS bytes out to UTF-8 text ------------------------------


void append_hex(std::string& out, unsigned char b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
}

// The character of a code, when typing it back gives the same bytes; the
// PC-98 ruled lines and the duplicate codes of CP932 come back otherwise and
// are shown as \xNN so that a dump builds the same file again.
std::optional<std::string> printable(std::string_view bytes, std::uint16_t code)
{
    const char32_t u = sjis::to_unicode(code);
    if (u == 0 || u < 0x20 || sjis::from_unicode(u) != bytes)
        return std::nullopt;
    return sjis::utf8(u);
}

std::string describe(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if (b == '\\') {
            out += "\\\\";
            continue;
        }
        const bool pair = sjis::is_lead_byte(b) && i + 1 < bytes.size() && sjis::is_trail_byte(bytes[i + 1]);
        const std::string_view ch = bytes.substr(i, pair ? 2 : 1);
        const auto code = static_cast<std::uint16_t>(
            pair ? b << 8 | static_cast<unsigned char>(bytes[i + 1]) : b);
        if (const auto text = printable(ch, code))
            out += *text;
        else
            for (const char c : ch)
                append_hex(out, c);
        i += ch.size() - 1;
    }
    const bool quote = bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ' ||
                       bytes.front() == '"';
    return quote ? "\"" + out + "\"" : out;
}

// ---- The parser ---------------------------------------------------------------

bool all_digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written in decimal, up to `limit`; nullopt otherwise.
std::optional<long> decimal(std::string_view s, long limit)
{
    if (!all_digits(s))
        return std::nullopt;
    long n = 0;
    for (const char c : s) {
        n = n * 10 + (c - '0');
        if (n > limit)
            return std::nullopt;
    }
    return n;
}

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct Card {
    int line;
    Record record;
    std::map<std::string, int> given;  // field name -> line that set it
    int texts[6] = {};                 // text lines given per choice
};

class Parser {
public:
    ParseResult run(std::string_view description);

private:
    using Handler = std::string (Parser::*)(std::string_view value);
    struct Keyword {
        std::string_view name;
        Handler handler;
    };
    static const Keyword kKeywords[];

    std::string on_card(std::string_view value);
    std::string on_number(std::string_view value);
    std::string on_title(std::string_view value);
    std::string on_date(std::string_view value);
    std::string on_choice(std::string_view value);
    std::string on_text(std::string_view value);
    std::string on_doc(std::string_view value);
    std::string on_exec(std::string_view value);
    std::string on_unwritten(std::string_view value);

    std::string need_card() const;
    std::string need_choice() const;
    std::string once(const std::string& name);
    std::string set_text(const Field& f, const std::string& name, std::string_view value);
    std::string set_number(const Field& f, const std::string& name, std::string_view value);

    struct Run {
        long last;
        int line;
    };
    const std::pair<const long, Run>* unwritten_over(long first, long last) const;

    std::map<long, Card> cards_;
    std::map<long, Run> unwritten_;  // by first place
    Card* card_ = nullptr;
    long card_number_ = 0;
    int choice_ = 0;
    int line_ = 0;
};

const Parser::Keyword Parser::kKeywords[] = {
    {"card", &Parser::on_card},   {"number", &Parser::on_number}, {"title", &Parser::on_title},
    {"date", &Parser::on_date},   {"choice", &Parser::on_choice}, {"text", &Parser::on_text},
    {"doc", &Parser::on_doc},     {"exec", &Parser::on_exec},     {"unwritten", &Parser::on_unwritten},
};

ParseResult Parser::run(std::string_view description)
{
    for (std::size_t start = 0; start < description.size(); ++line_) {
        std::size_t end = description.find('\n', start);
        if (end == std::string_view::npos)
            end = description.size();
        const std::string_view line = trim(description.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;

        const std::size_t gap = line.find_first_of(" \t");
        const std::string_view word = line.substr(0, gap);
        const std::string_view value = gap == std::string_view::npos ? "" : trim(line.substr(gap));
        const auto kw = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                     [&](const Keyword& k) { return k.name == word; });
        std::string error = kw == std::end(kKeywords)
                                ? "unknown keyword \"" + std::string(word) +
                                      "\" (expected card, number, title, date, choice, text, doc, "
                                      "exec or unwritten)"
                                : (this->*kw->handler)(value);
        if (!error.empty()) {
            ParseResult failed;
            failed.error = ParseError{line_ + 1, std::move(error)};
            return failed;
        }
    }

    ParseResult result;
    for (const auto& [n, card] : cards_)
        result.cards.emplace(n, card.record);
    for (const auto& [first, run] : unwritten_)
        result.unwritten.emplace_back(first, run.last);
    result.places = std::max(cards_.empty() ? 0 : cards_.rbegin()->first,
                             unwritten_.empty() ? 0 : unwritten_.rbegin()->second.last);
    return result;
}

// The unwritten run that shares a place with first..last, if any.
const std::pair<const long, Parser::Run>* Parser::unwritten_over(long first, long last) const
{
    auto it = unwritten_.upper_bound(last);
    if (it == unwritten_.begin())
        return nullptr;
    --it;
    return it->second.last >= first ? &*it : nullptr;
}

std::string Parser::need_card() const
{
    return card_ ? "" : "this line needs a \"card N\" line before it";
}

std::string Parser::need_choice() const
{
    if (!card_)
        return need_card();
    return choice_ ? "" : "this line needs a \"choice K\" line before it";
}

// Refuses a field given twice for one card, naming the first line.
std::string Parser::once(const std::string& name)
{
    const auto [it, fresh] = card_->given.emplace(name, line_ + 1);
    if (fresh)
        return {};
    return name + " of card " + std::to_string(card_number_) + " is given twice (first on line " +
           std::to_string(it->second) + ")";
}

std::string Parser::set_text(const Field& f, const std::string& name, std::string_view value)
{
    if (std::string e = once(name); !e.empty())
        return e;
    std::string bytes;
    if (std::string e = encode(value, bytes); !e.empty())
        return name + ": " + e;
    if (bytes.size() > f.width - 1)
        return name + " is " + std::to_string(bytes.size()) + " bytes in Shift-JIS; at most " +
               std::to_string(f.width - 1) + " fit (a full-width character takes 2)";
    put(card_->record, f, bytes);
    return {};
}

// A number field takes a number, written with seven digits, or a quoted text
// of up to seven bytes stored as it stands, for describing damaged files.
std::string Parser::set_number(const Field& f, const std::string& name, std::string_view value)
{
    if (!value.empty() && value.front() == '"')
        return set_text(f, name, value);
    if (std::string e = once(name); !e.empty())
        return e;
    const auto n = decimal(value, 9999999);
    if (!n)
        return name + " must be a number from 0 to 9999999, not \"" + std::string(value) + "\"";
    put(card_->record, f, seven_digits(*n));
    return {};
}

std::string place_range_error(std::string_view value)
{
    return "card number must be from 1 to " + std::to_string(kHighestCard) + ", not \"" + std::string(value) +
           "\"";
}

std::optional<long> place(std::string_view value)
{
    const auto n = decimal(value, kHighestCard);
    return n && *n >= 1 ? n : std::nullopt;
}

std::string Parser::on_card(std::string_view value)
{
    const auto n = place(value);
    if (!n)
        return place_range_error(value);
    if (const auto* run = unwritten_over(*n, *n))
        return "card " + std::to_string(*n) + " is unwritten (line " + std::to_string(run->second.line) + ")";
    const auto [it, fresh] = cards_.try_emplace(*n, Card{line_ + 1, blank_record(*n), {}, {}});
    if (!fresh)
        return "card " + std::to_string(*n) + " is described twice (first on line " +
               std::to_string(it->second.line) + ")";
    card_ = &it->second;
    card_number_ = *n;
    choice_ = 0;
    return {};
}

// "unwritten N" or "unwritten N-M": places left as NUL bytes, the way
// cardview leaves the places it skips when it stores a card far beyond the
// end of the file.
std::string Parser::on_unwritten(std::string_view value)
{
    const std::size_t dash = value.find('-');
    const std::string_view from = trim(value.substr(0, dash));
    const std::string_view to = dash == std::string_view::npos ? from : trim(value.substr(dash + 1));
    const auto first = place(from), last = place(to);
    if (!first)
        return place_range_error(from);
    if (!last)
        return place_range_error(to);
    if (*last < *first)
        return "unwritten places run upwards: " + std::string(value);
    if (const auto* run = unwritten_over(*first, *last))
        return "places " + std::string(value) + " meet the unwritten places on line " +
               std::to_string(run->second.line);
    if (const auto it = cards_.lower_bound(*first); it != cards_.end() && it->first <= *last)
        return "card " + std::to_string(it->first) + " is described (line " + std::to_string(it->second.line) +
               "), it cannot be unwritten";
    unwritten_.emplace(*first, Run{*last, line_ + 1});
    card_ = nullptr;
    return {};
}

std::string Parser::on_number(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_number(kCardNo, "number", value);
}

std::string Parser::on_title(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_text(kTitle, "title", value);
}

std::string Parser::on_date(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_text(kDate, "date", value);
}

// "choice K" or "choice K -> N": starts the lines of choice K and, with an
// arrow, sets the card it leads to.
std::string Parser::on_choice(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    const std::size_t arrow = value.find("->");
    const std::string_view which = trim(value.substr(0, arrow));
    const auto k = decimal(which, 5);
    if (!k || *k < 1)
        return "choice must be 1 to 5, not \"" + std::string(which) + "\"";
    choice_ = static_cast<int>(*k);
    if (std::string e = once("choice " + std::to_string(choice_)); !e.empty())
        return e;
    if (arrow == std::string_view::npos)
        return {};
    return set_number(next_card(choice_), "next card of choice " + std::to_string(choice_),
                      trim(value.substr(arrow + 2)));
}

std::string Parser::on_text(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    int& given = card_->texts[choice_];
    if (given == 2)
        return "choice " + std::to_string(choice_) + " has only two text lines";
    ++given;
    return set_text(text_line(choice_, given),
                    "text " + std::to_string(given) + " of choice " + std::to_string(choice_),
                    value);
}

std::string Parser::on_doc(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    return set_text(doc_name(choice_), "doc of choice " + std::to_string(choice_), value);
}

std::string Parser::on_exec(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    return set_text(exe_name(choice_), "exec of choice " + std::to_string(choice_), value);
}

// ---- The dump ---------------------------------------------------------------

// A number field as the description writes it: the number without its
// leading zeros when the field is seven digits, the quoted text otherwise.
std::string describe_number(std::string_view text)
{
    if (text.size() == 7 && all_digits(text))
        return std::to_string(std::stol(std::string(text)));
    std::string quoted = describe(text);
    return quoted.front() == '"' ? quoted : "\"" + quoted + "\"";
}

void dump_choice(std::string& out, const Record& r, const Record& blank, int k)
{
    const auto differs = [&](const Field& f) { return stored_of(r, f) != stored_of(blank, f); };
    const Field* const lines[] = {&text_line(k, 1), &text_line(k, 2)};
    if (!differs(next_card(k)) && !differs(*lines[0]) && !differs(*lines[1]) &&
        !differs(doc_name(k)) && !differs(exe_name(k)))
        return;
    out += "choice " + std::to_string(k) + " -> " + describe_number(stored_of(r, next_card(k))) + "\n";
    // A second line alone still needs the first written out to keep its place.
    const int last_line = differs(*lines[1]) ? 2 : differs(*lines[0]) ? 1 : 0;
    for (int line = 0; line < last_line; ++line)
        out += "  text " + describe(stored_of(r, *lines[line])) + "\n";
    if (differs(doc_name(k)))
        out += "  doc  " + describe(stored_of(r, doc_name(k))) + "\n";
    if (differs(exe_name(k)))
        out += "  exec " + describe(stored_of(r, exe_name(k))) + "\n";
}

// Describes a card file record by record, as it is read: the cards in the
// order of their places, a run of NUL places as one line, and nothing for
// a blank card, which the build puts into a gap by itself.
class Dumper {
public:
    explicit Dumper(long places) : places_(places) {}

    // The record at `place`, all 660 bytes of it but at the end of the file.
    void record(long place, std::string_view bytes)
    {
        if (bytes.size() == kRecordSize && bytes.find_first_not_of('\0') == std::string_view::npos) {
            unwritten(place, place);
            return;
        }
        end_unwritten();
        Record r{};
        std::copy(bytes.begin(), bytes.end(), r.begin());
        // The programs read every field only up to its last byte.
        for (const Field& f : CARD_FIELDS)
            r[f.offset + f.width - 1] = '\0';
        const Record blank = blank_record(place);
        // Only the last place must be named so that the file keeps its length.
        if (r == blank && place < places_)
            return;
        separate();
        out_ += "card " + std::to_string(place) + "\n";
        if (bytes.size() < kRecordSize)
            out_ += "# the file ends inside this card, after " + std::to_string(bytes.size()) +
                    " of its 660 bytes\n";
        const auto line = [&](const char* keyword, const Field& f, auto shown) {
            if (stored_of(r, f) != stored_of(blank, f))
                out_ += std::string(keyword) + " " + shown(stored_of(r, f)) + "\n";
        };
        line("number", kCardNo, describe_number);
        line("title", kTitle, describe);
        line("date", kDate, describe);
        for (int k = 1; k <= 5; ++k)
            dump_choice(out_, r, blank, k);
    }

    // Places first..last of NUL bytes alone.
    void unwritten(long first, long last)
    {
        if (run_first_ == 0)
            run_first_ = first;
        run_last_ = last;
    }

    // What has been described so far, taken out.
    std::string take()
    {
        std::string out;
        out.swap(out_);
        return out;
    }

    std::string finish()
    {
        end_unwritten();
        return take();
    }

private:
    void separate()
    {
        if (described_)
            out_ += "\n";
        described_ = true;
    }

    void end_unwritten()
    {
        if (run_first_ == 0)
            return;
        separate();
        out_ += "unwritten " + std::to_string(run_first_);
        if (run_last_ > run_first_)
            out_ += "-" + std::to_string(run_last_);
        out_ += "\n";
        run_first_ = 0;
    }

    long places_;
    long run_first_ = 0, run_last_ = 0;
    bool described_ = false;
    std::string out_;
};

std::string cannot(const char* what, const std::string& path)
{
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

bool write_at(int fd, const std::string& bytes, off_t offset)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to `size` bytes at `offset`; the count, -1 on an error.
ssize_t read_at(int fd, char* buf, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buf + done, size - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Records are written and read this many at a time.
constexpr long kChunkRecords = 1024;

}  // namespace

Record blank_record(long number)
{
    const c_data card = blank_card_numbered(number);
    Record r;
    std::memcpy(r.data(), &card, r.size());
    return r;
}

ParseResult parse(std::string_view description) { return Parser().run(description); }

Record ParseResult::record_at(long place) const
{
    if (const auto it = cards.find(place); it != cards.end())
        return it->second;
    const auto run = std::upper_bound(unwritten.begin(), unwritten.end(), place,
                                      [](long p, const std::pair<long, long>& r) { return p < r.first; });
    if (run != unwritten.begin() && std::prev(run)->second >= place)
        return Record{};
    return blank_record(place);
}

std::string ParseResult::bytes() const
{
    std::string out;
    for (long n = 1; n <= places; ++n) {
        const Record r = record_at(n);
        out.append(r.data(), r.size());
    }
    return out;
}

std::string write_card_file(int fd, const std::string& path, const ParseResult& deck)
{
    // The places between two unwritten runs are written together, a chunk
    // at a time; the runs themselves are passed over.
    std::vector<std::pair<long, long>> written;
    long next = 1;
    for (const auto& [first, last] : deck.unwritten) {
        if (first > next)
            written.emplace_back(next, first - 1);
        next = last + 1;
    }
    if (next <= deck.places)
        written.emplace_back(next, deck.places);
    std::string chunk;
    for (const auto& [first, last] : written) {
        for (long n = first; n <= last; n += kChunkRecords) {
            chunk.clear();
            for (long m = n; m <= std::min(last, n + kChunkRecords - 1); ++m) {
                const Record r = deck.record_at(m);
                chunk.append(r.data(), r.size());
            }
            if (!write_at(fd, chunk, static_cast<off_t>(n - 1) * kRecordSize))
                return cannot("write", path);
        }
    }
    if (::ftruncate(fd, static_cast<off_t>(deck.places) * kRecordSize) != 0 || ::fsync(fd) != 0)
        return cannot("write", path);
    return {};
}

std::string dump(std::string_view file_bytes)
{
    const long places = static_cast<long>((file_bytes.size() + kRecordSize - 1) / kRecordSize);
    Dumper dumper(places);
    for (long i = 0; i < places; ++i)
        dumper.record(i + 1, file_bytes.substr(static_cast<std::size_t>(i) * kRecordSize, kRecordSize));
    return dumper.finish();
}

std::string dump_file(int fd, const std::string& path, std::ostream& out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return cannot("read", path);
    if (!S_ISREG(st.st_mode)) {
        std::string error;
        const std::optional<std::string> bytes = read_and_close(::dup(fd), path, error);
        if (!bytes)
            return error;
        out << dump(*bytes);
        return out ? std::string() : cannot("write the description of", path);
    }
    const off_t size = st.st_size;
    const long places = static_cast<long>((size + kRecordSize - 1) / kRecordSize);
    Dumper dumper(places);
    std::vector<char> buf(kChunkRecords * kRecordSize);
    for (off_t at = 0; at < size;) {
        // A hole reads as NUL bytes: the records wholly inside it need no read.
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            data = errno == ENXIO ? size : at;
        if (const off_t skipped = data - at; skipped >= kRecordSize) {
            const long first = static_cast<long>(at / kRecordSize) + 1;
            const long records = static_cast<long>(skipped / kRecordSize);
            dumper.unwritten(first, first + records - 1);
            at += static_cast<off_t>(records) * kRecordSize;
            continue;
        }
        const ssize_t n = read_at(fd, buf.data(), buf.size(), at);
        if (n < 0)
            return cannot("read", path);
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; i += kRecordSize)
            dumper.record(static_cast<long>(at / kRecordSize + i / kRecordSize) + 1,
                          std::string_view(buf.data() + i, std::min<ssize_t>(kRecordSize, n - i)));
        at += n;
        out << dumper.take();
        if (!out)
            return cannot("write the description of", path);
    }
    out << dumper.finish();
    return out ? std::string() : cannot("write the description of", path);
}

std::string shown(std::string_view field_bytes) { return describe(field_bytes); }

ConvertResult to_shift_jis(std::string_view utf8_text)
{
    ConvertResult result;
    int line = 1;
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        const char32_t u = sjis::next_utf8(utf8_text, pos);
        if (u == sjis::kBadUtf8)
            return {{}, ParseError{line, "the line is not valid UTF-8"}};
        if (u == '\n')
            ++line;
        if (u < 0x80) {
            result.bytes += static_cast<char>(u);
            continue;
        }
        std::string error;
        const std::string bytes = shift_jis_of(u, error);
        if (!error.empty())
            return {{}, ParseError{line, error}};
        result.bytes += bytes;
    }
    return result;
}

std::string_view usage_text()
{
    return R"(A deck description is UTF-8 text, one keyword and its value per line:

  card N              starts card N (1 to 3253764); the lines below fill it in
  number N            the card number stored in the record, when it should
                      differ from N (for making damaged files)
  title TEXT          the title, at most 42 bytes of Shift-JIS
  date TEXT           the date of the last edit, at most 8 bytes (YY/MM/DD)
  choice K            starts choice K (1 to 5) of the card
  choice K -> N       the same, leading to card N
    text TEXT         a text line of the choice, at most two, 42 bytes each
    doc NAME          the document of the choice, at most 12 bytes
    exec COMMAND      the command of the choice, at most 12 bytes
  unwritten N-M       places N to M (or N alone) are left as NUL bytes, as
                      cardview leaves the places it skips

A full-width character takes 2 bytes.  Lines starting with # are comments;
indentation is free.  Blanks around a value are dropped: wrap the value in
double quotes to keep them ("  like this  ").  Inside a value \\ stands for a
backslash and \xNN for a raw byte; after \x00, which ends the text, come
the bytes an earlier, longer text left behind it.  The yen sign ¥ and the
overline ‾ are refused, as CP932 stores them as the backslash and the tilde:
write ￥ and ￣ (full-width) instead.  A field that is not given
keeps the value of the blank card (42 blanks for the title and text lines,
"00/00/00" for the date, 1 for every next card, 11 blanks for names); a card
number missing between the described cards becomes a blank card with that
number, as cardsel fills a gap, unless it is unwritten.  A line
with a keyword and no value gives an empty field.  Where a number goes, a
quoted text of up to 7 bytes is stored as it stands instead.
)";
}

}  // namespace deck
