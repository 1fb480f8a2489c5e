// The parser of a description: its lines, keyword by keyword, into the
// records of a deck.
#include "tools/deck_parse.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "tools/deck_codec.h"
#include "tools/deck_read.h"

namespace deck {
namespace {

using Field = card_field;

// A field takes the bytes of its value and NULs after them.
void put(Record& r, const Field& f, std::string_view bytes)
{
    // Clearing the whole field first leaves nothing of an earlier, longer value behind the new
    // one. The width is not checked here: callers must pass at most f.width bytes.
    std::fill_n(r.begin() + f.offset, f.width, '\0');
    std::copy(bytes.begin(), bytes.end(), r.begin() + f.offset);
}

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
        // Checking after every digit stops a long run of digits before n can overflow. With a
        // limit of 5, "12" passes at 1 and fails at 12. Leading zeros do no harm: "005" is 5.
        if (n > limit)
            return std::nullopt;
    }
    return n;
}

std::string_view trim(std::string_view s)
{
    // The carriage return counts as blank, so a description with CRLF line ends reads the same as
    // one with plain newlines.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A card while its lines are still being read: the record itself, and what is needed to refuse
// repeated lines and name the earlier one.
struct Card {
    int line;
    Record record;
    std::map<std::string, int> given;  // field name -> line that set it
    // Indexed by the choice itself, 1 to 5; element 0 is unused.
    int texts[6] = {};                 // text lines given per choice
};

// Holds the state that one line leaves for the next: the open card and the open choice within it.
// Handlers return an empty string on success or the error text, and the first error ends the run,
// so a handler need not undo what it changed before failing.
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

    // The inclusive end of an unwritten run and the line that declared it; the first place is the
    // key in unwritten_.
    struct Run {
        long last;
        int line;
    };
    const std::pair<const long, Run>* unwritten_over(long first, long last) const;

    std::map<long, Card> cards_;
    std::map<long, Run> unwritten_;  // by first place
    // Points into cards_, whose nodes do not move when further cards are added. Null before the
    // first card line and after an unwritten line.
    Card* card_ = nullptr;
    long card_number_ = 0;
    int choice_ = 0;
    int line_ = 0;
};

// The list of expected keywords in run's error message is written out by hand, so a new entry here
// needs a change there too.
const Parser::Keyword Parser::kKeywords[] = {
    {"card", &Parser::on_card},   {"number", &Parser::on_number}, {"title", &Parser::on_title},
    {"date", &Parser::on_date},   {"choice", &Parser::on_choice}, {"text", &Parser::on_text},
    {"doc", &Parser::on_doc},     {"exec", &Parser::on_exec},     {"unwritten", &Parser::on_unwritten},
};

ParseResult Parser::run(std::string_view description)
{
    // line_ counts from 0 and goes up in the loop header, so skipped lines count as well; messages
    // use line_ + 1.
    for (std::size_t start = 0; start < description.size(); ++line_) {
        std::size_t end = description.find('\n', start);
        if (end == std::string_view::npos)
            end = description.size();
        const std::string_view line = trim(description.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;

        // The keyword ends at the first space or tab: "choice 2 -> 17" gives "choice" and "2 ->
        // 17". A # further along the line is part of the value, since only one at the front makes
        // a comment. A keyword alone gets an empty value, which its handler judges.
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
    // The last run by first place also ends last, because runs never overlap. Cards 1 and 4 with
    // unwritten 6-9 give 9 places; place 5 is then in neither list. An empty description gives 0.
    result.places = std::max(cards_.empty() ? 0 : cards_.rbegin()->first,
                             unwritten_.empty() ? 0 : unwritten_.rbegin()->second.last);
    return result;
}

// The unwritten run that shares a place with first..last, if any.
const std::pair<const long, Parser::Run>* Parser::unwritten_over(long first, long last) const
{
    // Steps back from the first run that starts after `last` to the one before it. Runs are
    // disjoint, so if that one ends before `first`, all earlier ones do too. With runs 5-9 and
    // 20-30, asking for 8..12 finds 20-30, steps back to 5-9 and reports it, as 9 >= 8.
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
    // The card comes first because choice_ keeps its old value after an unwritten line, when no
    // card is open.
    if (!card_)
        return need_card();
    return choice_ ? "" : "this line needs a \"choice K\" line before it";
}

// Refuses a field given twice for one card, naming the first line.
std::string Parser::once(const std::string& name)
{
    // emplace leaves an existing entry alone, so the line of the first use survives for the
    // message. card_ must not be null here. The name is both the key and the wording of the
    // message, so names for a choice's fields must contain its number.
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
    if (std::string e = encode_value(value, bytes); !e.empty())
        return name + ": " + e;
    // The size is measured after encoding, and one byte is kept for a closing NUL. A field of
    // width 8 takes three full-width characters (6 bytes) but not four (8 bytes).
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
    // This must come before once(), because set_text calls it too; a second call would refuse the
    // field as given twice.
    if (!value.empty() && value.front() == '"')
        return set_text(f, name, value);
    if (std::string e = once(name); !e.empty())
        return e;
    const auto n = decimal(value, HIGHEST_CARD_NUMBER);
    if (!n)
        return name + " must be a number from 0 to " + std::to_string(HIGHEST_CARD_NUMBER) + ", not \"" +
               std::string(value) + "\"";
    put(card_->record, f, number_text(*n));
    return {};
}

std::string place_range_error(std::string_view value)
{
    return "card number must be from 1 to " + std::to_string(LAST_PLACED_CARD) + ", not \"" + std::string(value) +
           "\"";
}

// A place of the card file, up to the last that a file position reaches.
// (cardsel stores no card above HIGHEST_STORABLE_CARD, but cardview stores
// any of these, and a description holds whatever a file holds.)
std::optional<long> place(std::string_view value)
{
    // decimal enforces the upper end, and the test here keeps out 0, which it accepts.
    const auto n = decimal(value, LAST_PLACED_CARD);
    return n && *n >= 1 ? n : std::nullopt;
}

std::string Parser::on_card(std::string_view value)
{
    const auto n = place(value);
    if (!n)
        return place_range_error(value);
    if (const auto* run = unwritten_over(*n, *n))
        return "card " + std::to_string(*n) + " is unwritten (line " + std::to_string(run->second.line) + ")";
    // try_emplace does not touch a card that is already there. A new one starts from the blank
    // record, so fields that no line sets keep their blank contents.
    const auto [it, fresh] = cards_.try_emplace(*n, Card{line_ + 1, blank_record(*n), {}, {}});
    if (!fresh)
        return "card " + std::to_string(*n) + " is described twice (first on line " +
               std::to_string(it->second.line) + ")";
    card_ = &it->second;
    card_number_ = *n;
    // Without this, a text line right after the new card would go to the choice left open by the
    // previous card.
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
    // A single place is a run of one: "12" gives 12 to 12. "5-" and "-5" fail in place() on their
    // empty half, and "1-2-3" fails on "2-3".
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
    // The first card at or after the run's start decides. With cards 3 and 12, unwritten 5-10
    // finds 12, beyond the run, and is accepted; 5-12 would be refused.
    if (const auto it = cards_.lower_bound(*first); it != cards_.end() && it->first <= *last)
        return "card " + std::to_string(it->first) + " is described (line " + std::to_string(it->second.line) +
               "), it cannot be unwritten";
    unwritten_.emplace(*first, Run{*last, line_ + 1});
    // Closes the open card. Its lines cannot be taken up again later, since a second card line for
    // the same number is refused.
    card_ = nullptr;
    return {};
}

std::string Parser::on_number(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_number(card_no_field(), "number", value);
}

std::string Parser::on_title(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_text(title_field(), "title", value);
}

std::string Parser::on_date(std::string_view value)
{
    if (std::string e = need_card(); !e.empty())
        return e;
    return set_text(date_field(), "date", value);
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
    // Registering the choice itself means it cannot be reopened, even when its first line had no
    // arrow.
    if (std::string e = once("choice " + std::to_string(choice_)); !e.empty())
        return e;
    if (arrow == std::string_view::npos)
        return {};
    // An arrow with nothing after it passes an empty value, which set_number refuses. Without an
    // arrow the field stays as the blank record has it.
    return set_number(next_card_field(choice_), "next card of choice " + std::to_string(choice_),
                      trim(value.substr(arrow + 2)));
}

std::string Parser::on_text(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    // The count selects the field and goes into its name, so the second text line is not taken for
    // a repeat of the first. A third is refused before text_line_field could be asked for it.
    int& given = card_->texts[choice_];
    if (given == 2)
        return "choice " + std::to_string(choice_) + " has only two text lines";
    ++given;
    return set_text(text_line_field(choice_, given),
                    "text " + std::to_string(given) + " of choice " + std::to_string(choice_),
                    value);
}

std::string Parser::on_doc(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    return set_text(doc_name_field(choice_), "doc of choice " + std::to_string(choice_), value);
}

std::string Parser::on_exec(std::string_view value)
{
    if (std::string e = need_choice(); !e.empty())
        return e;
    return set_text(exe_name_field(choice_), "exec of choice " + std::to_string(choice_), value);
}

}  // namespace

// Each call has a Parser of its own, so no open card or line count carries over from one
// description to the next.
ParseResult parse(std::string_view description) { return Parser().run(description); }

}  // namespace deck
