/*
 * Turns a deck into HTML pages and writes them as one batch. write_site builds a Site, whose
 * write() goes through the stored cards in order, then adds the scripts, the map and last the
 * index, which has to say whether the map was drawn. Rendering a card also writes the pages of
 * documents it is the first to name. Pages and scripts pass through put(), which does nothing once
 * an error is recorded, so the first error is the one reported. Card text is turned into UTF-8
 * first and escaped for HTML after that.
 */
#include "tools/deck_html.h"

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <span>

#include "platform/sjis.h"
#include "tools/deck_files.h"
#include "tools/deck_map.h"
#include "tools/deck_neighbourhood.h"
#include "tools/deck_search.h"
#include "tools/site_texts.h"

namespace deck {
namespace {

const SiteTexts& T = kSiteTexts;

// Class names such as dangling and blank are written out again in the functions below, so a rename
// must change both places.
constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:56em;margin:2em auto;padding:0 1em;line-height:1.5}"
    "h1 .number{color:#666;font-weight:normal;margin-right:.5em}"
    ".date{color:#666;margin-top:-.5em}"
    "ol.choices{list-style:none;padding:0}"
    "ol.choices>li{margin:.6em 0;padding:.4em .6em;border-left:3px solid #ccd}"
    ".digit{font-weight:bold;margin-right:.5em}"
    ".next{color:#666;margin-left:.5em}"
    ".dangling{color:#b22222}"
    ".blank{color:#999}"
    ".keys{color:#666;font-size:90%}"
    "svg.neighbourhood{width:100%;height:auto;margin:1em 0}"
    "form.search input{font-size:110%;width:20em;max-width:80%}"
    "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left}"
    "pre{white-space:pre-wrap}";

// The title is plain text and is escaped here, but the body goes in as it is, so whoever builds it
// must have escaped the text inside. The script is deferred so that it runs once the body has been
// parsed.
std::string page(const std::string& title, const std::string& body, bool scripted)
{
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" + html_escape(title) + "</title>\n<style>" + kStyle + "</style>\n" +
           (scripted ? "<script src=\"site.js\" defer></script>\n" : "") + "</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

// Only href is escaped here. The second argument is finished HTML, since it may hold markup such
// as the span that title_html makes.
std::string link(const std::string& href, const std::string& html)
{
    return "<a href=\"" + html_escape(href) + "\">" + html + "</a>";
}

std::string nav() { return "<nav>" + link("index.html", html_escape(T.all_cards)) + "</nav>\n"; }

// Plain UTF-8, possibly empty and not escaped: for page(), which escapes it itself, and for the
// neighbourhood boxes. Page bodies take title_html instead; escaping twice would show "&amp;"
// where the card has "&".
std::string title_of(const CardFile& deck, long n) { return utf8_text(deck.text(n, CARD_FIELDS[1])); }

// The title as a page shows it; a card without one still needs something
// to click.
std::string title_html(const CardFile& deck, long n)
{
    const std::string title = title_of(deck, n);
    return title.empty() ? "<span class=\"blank\">" + html_escape(T.no_title) + "</span>" : html_escape(title);
}

// The empty first entry lets the choice numbers 1 to 5 index the array directly.
constexpr const char* kCircled[] = {"", "①", "②", "③", "④", "⑤"};

struct Backlink {
    long from;
    int choice;
};

// Every link of the deck by the card it leads to, in one array: the links
// to card n are links_[first_[n - 1]] up to links_[first_[n]], in the
// order of the cards they leave.
class Backlinks {
public:
    // A counting sort in two passes. The first counts the links to card t in first_[t], and
    // running sums turn the counts into bounds; the second puts each link into its slot. With
    // three places, card 1 leading to 3, and card 2 leading to 1 and 3, the counts {0,1,0,2}
    // become {0,1,1,3}: card 1 owns links_[0], card 2 nothing, and card 3 links_[1] and links_[2].
    explicit Backlinks(const CardFile& deck) : first_(static_cast<std::size_t>(deck.places()) + 1, 0)
    {
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass advances these write positions in a copy, so that first_ keeps the
            // bounds that to() reads.
            std::vector<std::size_t> next = first_;
            for (long n = 1; n <= deck.places(); ++n) {
                if (!deck.stored(n))
                    continue;
                for (int k = 1; k <= 5; ++k) {
                    // A choice that is a link but has no target, which choice_html shows as
                    // dangling, takes no slot.
                    const auto to = deck.is_link(n, k) ? deck.target(n, k) : std::nullopt;
                    if (!to)
                        continue;
                    // Both passes must meet the same links: one more in the second would run into
                    // the next card's slots.
                    if (pass == 0)
                        ++first_[static_cast<std::size_t>(*to)];
                    else
                        links_[next[static_cast<std::size_t>(*to) - 1]++] = {n, k};
                }
            }
            if (pass == 0) {
                for (std::size_t i = 1; i < first_.size(); ++i)
                    first_[i] += first_[i - 1];
                links_.resize(first_.back());
            }
        }
    }
    // Takes n from 1 to places(); the span is empty when no card leads there. It points into
    // links_, so it must not outlive this object.
    std::span<const Backlink> to(long n) const
    {
        const auto i = static_cast<std::size_t>(n);
        return {links_.data() + first_[i - 1], first_[i] - first_[i - 1]};
    }

private:
    std::vector<std::size_t> first_;
    std::vector<Backlink> links_;
};

// A document's text for a page: Shift-JIS to UTF-8, DOS line ends to
// single ones, the end-of-file mark dropped.
std::string document_text(const std::string& sjis_bytes)
{
    std::string text;
    text.reserve(sjis_bytes.size());
    for (std::size_t i = 0; i < sjis_bytes.size(); ++i) {
        const char c = sjis_bytes[i];
        // A CR goes only when an LF follows it: "a\r\nb" becomes "a\nb", and a lone CR stays.
        // Testing single bytes before the conversion cannot split a character, because the second
        // byte of a Shift-JIS pair is 0x40 or higher.
        if (c == '\x1A' || (c == '\r' && i + 1 < sjis_bytes.size() && sjis_bytes[i + 1] == '\n'))
            continue;
        text += c;
    }
    return sjis::to_utf8(text);
}

// The monotonic clock does not jump when the system time is set; its values serve only to be
// compared with each other.
double seconds_now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The pages written so far on a line of standard error, a few times a
// second, for a terminal.
class Progress {
public:
    Progress(bool shown, long total) : shown_(shown), total_(total) {}
    void page_written()
    {
        ++done_;
        // The clock is read only at every 64th page and at the last one: of 130 pages, at 64, 128
        // and 130. The last page passes both tests, so the line ends on the full count.
        if (!shown_ || (done_ % 64 != 0 && done_ != total_))
            return;
        const double now = seconds_now();
        if (now < next_ && done_ != total_)
            return;
        next_ = now + 0.2;
        // The carriage return makes each message overwrite the one before. The count only grows,
        // so no digits of a longer message are left behind.
        std::cerr << "\rmkdeck: " << done_ << " of " << total_ << " card pages written" << std::flush;
        said_ = true;
    }
    void end()
    {
        // The line is closed only if one was begun, which also covers a run that an error cut
        // short.
        if (said_)
            std::cerr << "\n";
    }

private:
    bool shown_, said_ = false;
    long total_, done_ = 0;
    double next_ = 0;
};

// One object writes one site: result_ and documents_written_ build up during write() and are not
// reset. The deck and the documents are held by reference and must outlive it.
class Site {
public:
    Site(const CardFile& deck, const std::string& deck_name, const Documents& documents,
         const std::string& out_dir, bool progress)
        : deck_(deck), name_(deck_name), documents_(documents), out_(out_dir), files_(out_dir),
          backlinks_(deck), progress_(progress, deck.stored_count())
    {
    }

    SiteResult write()
    {
        std::error_code ec;
        std::filesystem::create_directories(out_, ec);
        if (ec)
            return {"cannot create " + out_ + ": " + ec.message(), {}, false};
        for (long n = 1; n <= deck_.places() && result_.error.empty(); ++n) {
            if (!deck_.stored(n))
                continue;
            // card_body may put document pages of its own. If one of them fails, the error is
            // already set when this put runs, and the card's page is not written.
            put(card_page(n), page(number_text(n) + " " + title_of(deck_, n), card_body(n), true));
            progress_.page_written();
        }
        progress_.end();
        put("search.js", search_index_script(deck_));
        put("site.js", site_script());
        // The map comes before the index because its note goes into the index. After an error the
        // note stays empty, but then the put of the index writes nothing either, so no page links
        // to a map that was skipped.
        const std::string map_note = result_.error.empty() ? write_map() : "";
        put("index.html", page(name_, index_body(map_note), true));
        if (result_.error.empty())
            result_.error = files_.sync();
        return result_;
    }

private:
    void put(const std::string& file, const std::string& bytes)
    {
        // Once an error is set, later calls fall through, so callers need not check after each
        // file.
        if (result_.error.empty())
            result_.error = files_.write(file, bytes);
    }

    // The whole map, drawn after the pages; what the index says in its
    // place when it is not drawn, empty when it is.
    std::string write_map()
    {
        const long cards = deck_.stored_count();
        // A deck of exactly the limit is still drawn.
        if (cards > kMostCardsOnTheSiteMap) {
            result_.notes.push_back("no map.svg: the deck's " + std::to_string(cards) + " cards are more than the " +
                                    std::to_string(kMostCardsOnTheSiteMap) +
                                    " a whole map is drawn for; every card's page shows its neighbourhood");
            return filled(T.map_too_large, {std::to_string(cards), std::to_string(kMostCardsOnTheSiteMap)});
        }
        // The batch is handed over so that the map is covered by the one sync at the end of
        // write().
        const std::string error = render_svg(map_dot(deck_, true), out_ + "/map.svg", kSiteMapLimits, &files_);
        if (error.empty())
            return {};
        result_.notes.push_back("no map.svg: " + error);
        // Missing Graphviz counts as an ordinary omission, any other failure as a failed map.
        // Neither sets result_.error, so the rest of the site is still written.
        result_.map_failed = error != kNoGraphviz;
        return filled(T.map_not_drawn, {error == kNoGraphviz ? T.map_no_graphviz : error});
    }

    std::string index_body(const std::string& map_note)
    {
        // With a note, the paragraph of the card count is closed and a second one opened; the
        // closing tag after the condition serves both cases. The form's onsubmit keeps the Enter
        // key from reloading the page.
        std::string body = "<h1>" + html_escape(name_) + "</h1>\n<p>" +
                           html_escape(filled(T.card_count, {std::to_string(deck_.stored_count())})) +
                           (map_note.empty() ? " " + link("map.svg", html_escape(T.map_link))
                                             : "</p>\n<p class=\"map-note\">" + html_escape(map_note)) +
                           "</p>\n"
                           "<form class=\"search\" role=\"search\" onsubmit=\"return false\"><label for=\"search\">" +
                           html_escape(T.search_label) + "</label> <input id=\"search\" type=\"search\" placeholder=\"" +
                           html_escape(T.search_hint) + "\" autocomplete=\"off\"></form>\n"
                           "<p id=\"hits-said\" aria-live=\"polite\"></p>\n<ol id=\"hits\"></ol>\n"
                           "<table>\n<thead><tr><th>" + html_escape(T.number_heading) + "</th><th>" +
                           html_escape(T.title_heading) + "</th><th>" + html_escape(T.date_heading) +
                           "</th></tr></thead>\n<tbody>\n";
        for (long n = 1; n <= deck_.places(); ++n)
            if (deck_.stored(n))
                body += "<tr><td>" + link(card_page(n), number_text(n)) + "</td><td>" +
                        link(card_page(n), title_html(deck_, n)) + "</td><td>" +
                        html_escape(utf8_text(deck_.text(n, CARD_FIELDS[2]))) + "</td></tr>\n";
        return body + "</tbody>\n</table>\n";
    }

    // The card as the programs show it: number, title and date, then each
    // choice with its two lines, the card it leads to, its document and its
    // command; then its neighbourhood and the cards that lead to it.
    std::string card_body(long n)
    {
        std::string body = nav() + "<h1><span class=\"number\">" + number_text(n) + "</span>" +
                           title_html(deck_, n) + "</h1>\n<p class=\"date\">" +
                           html_escape(utf8_text(deck_.text(n, CARD_FIELDS[2]))) +
                           "</p>\n<ol class=\"choices\">\n";
        for (int k = 1; k <= 5; ++k)
            body += choice_html(n, k);
        body += "</ol>\n<p class=\"keys\">" + html_escape(T.keys_hint) + "</p>\n" + neighbourhood_svg(neighbourhood(n));
        // The heading is written even when no card leads here, because the neighbourhood's box for
        // further cards links to its id.
        body += "<h2 id=\"from\">" + html_escape(T.from_heading) + "</h2>\n";
        const std::span<const Backlink> links = backlinks_.to(n);
        if (links.empty())
            return body + "<p class=\"blank\">" + html_escape(T.from_none) + "</p>\n";
        // One entry per card, however many of its choices lead here.
        body += "<ul class=\"from\">\n";
        // The links come sorted by source card, so those of one card lie side by side and the
        // inner loop takes the whole run, moving i on by at least one. Links {4,1}, {4,3}, {9,2}
        // give two entries: card 4 with "1, 3" and card 9 with "2".
        for (std::size_t i = 0; i < links.size();) {
            const long source = links[i].from;
            std::string choices;
            for (; i < links.size() && links[i].from == source; ++i)
                choices += (choices.empty() ? "" : ", ") + std::to_string(links[i].choice);
            body += "<li>" + link(card_page(source), number_text(source) + " " + title_html(deck_, source)) +
                    "（" + html_escape(filled(T.from_choice, {choices})) + "）</li>\n";
        }
        return body + "</ul>\n";
    }

    NeighbourBox box(long n) const { return {number_text(n), title_of(deck_, n), card_page(n)}; }

    Neighbourhood neighbourhood(long n) const
    {
        Neighbourhood hood{box(n), {}, 0, "#from", {}};
        // Cards are numbered from 1, so 0 matches no source. Comparing with the last source is
        // enough to drop repeats because the links are sorted by it.
        long last = 0;
        for (const Backlink& from : backlinks_.to(n)) {
            if (from.from == last)
                continue;
            last = from.from;
            // Sources beyond the limit are only counted, again once per card and not once per
            // choice.
            if (hood.from.size() < kMostCardsFrom)
                hood.from.push_back(box(from.from));
            else
                ++hood.more_from;
        }
        // Unlike the sources, targets are not merged: two choices that lead to the same card give
        // two entries, each with its own digit.
        for (int k = 1; k <= 5; ++k) {
            if (!deck_.is_link(n, k))
                continue;
            // A link to a card that is not stored gets a box with the field's own text and an
            // empty address, as there is no page to open.
            if (const auto to = deck_.target(n, k))
                hood.to.push_back({k, box(*to)});
            else
                hood.to.push_back({k, {without_controls(utf8_text(deck_.text(n, next_card_field(k)))),
                                       T.not_stored_box, ""}});
        }
        return hood;
    }

    std::string choice_html(long n, int k)
    {
        std::string out = "<li><span class=\"digit\">" + std::string(kCircled[k]) + "</span>";
        // A blank choice can still name a document or a command, so those are added below in
        // either case.
        if (!deck_.is_link(n, k)) {
            out += "<span class=\"blank\">" + html_escape(T.blank_choice) + "</span>";
        } else {
            std::string text;
            for (int line = 1; line <= 2; ++line) {
                const std::string t = utf8_text(deck_.text(n, text_line_field(k, line)));
                if (!t.empty())
                    text += (text.empty() ? "" : "<br>") + html_escape(t);
            }
            // The reader sees the field as it is stored, while the link goes to the number that
            // target() returns for it.
            const std::string next = html_escape(utf8_text(deck_.text(n, next_card_field(k))));
            if (const auto to = deck_.target(n, k))
                out += "<a href=\"" + card_page(*to) + "\" data-choice=\"" + std::to_string(k) + "\">" + text +
                       "</a><span class=\"next\">→ " + next + "</span>";
            else
                out += "<span class=\"dangling\">" + text + "</span><span class=\"next dangling\">→ " +
                       html_escape(filled(T.not_stored, {utf8_text(deck_.text(n, next_card_field(k)))})) +
                       "</span>";
        }
        // The name stays in Shift-JIS, since both the lookup and the page's file name work on the
        // original bytes; it is converted only for display.
        const std::string_view doc = trimmed(deck_.text(n, doc_name_field(k)));
        if (!doc.empty())
            out += "<br>" + html_escape(T.document) + document_html(doc);
        const std::string exec = utf8_text(deck_.text(n, exe_name_field(k)));
        if (!exec.empty())
            out += "<br>" + html_escape(T.command) + "<code>" + html_escape(exec) + "</code>";
        return out + "</li>\n";
    }

    // A link to the document's page, written the first time a card names it;
    // the name alone when the document is not there, or is not one that may
    // be published (see Documents).
    std::string document_html(std::string_view doc)
    {
        const std::string shown = html_escape(sjis::to_utf8(doc));
        const std::string file = document_page(doc);
        // Only documents that were read are in the set, so a missing one is looked up again for
        // each choice that names it.
        if (documents_written_.count(file))
            return link(file, shown);
        const Documents::Lookup found = documents_.find(doc);
        std::string ignored;
        // read_and_close takes over the descriptor and closes it. Its error text is dropped: a
        // document that cannot be read is shown as missing and does not stop the site.
        const auto bytes = found.fd >= 0 ? read_and_close(found.fd, documents_.dir(), ignored) : std::nullopt;
        if (!bytes) {
            const char* why = found.status == Documents::Status::outside ? T.document_outside : T.document_missing;
            return shown + " <span class=\"dangling\">（" + html_escape(why) + "）</span>";
        }
        put(file, page(sjis::to_utf8(doc), nav() + "<h1>" + shown + "</h1>\n<pre>" +
                                               html_escape(document_text(*bytes)) + "</pre>\n", false));
        documents_written_.insert(file);
        return link(file, shown);
    }

    const CardFile& deck_;
    std::string name_;
    const Documents& documents_;
    std::string out_;
    FileBatch files_;
    Backlinks backlinks_;
    Progress progress_;
    std::set<std::string> documents_written_;
    SiteResult result_;
};

}  // namespace

// Goes through the text one character at a time, next_utf8 moving pos on. Characters that need no
// change are copied as their original bytes, not encoded anew.
std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t u = sjis::next_utf8(text, pos);
        switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n':
        case '\t': out += static_cast<char>(u); break;
        default:
            // Besides malformed bytes this catches the controls below 0x20, DEL, and 0x80 to 0x9F.
            // The three bytes appended are U+FFFD in UTF-8.
            if (u == sjis::kBadUtf8 || u < 0x20 || (u >= 0x7F && u < 0xA0))
                out += "\xEF\xBF\xBD";
            else
                out.append(text, start, pos - start);
        }
    }
    return out;
}

// Different names give different file names, because the underscore that begins an escape is
// itself escaped: "A_1.TXT" becomes "doc-A_5F1.TXT.html". Site relies on this when it takes the
// file name as the key for documents already written.
std::string document_page(std::string_view sjis_name)
{
    std::string out = "doc-";
    for (const char c : sjis_name) {
        // Without the cast, a byte such as 0x83 would be negative where char is signed, and %02X
        // would print it as FFFFFF83.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '-') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_%02X", b);
            out += buf;
        }
    }
    return out + ".html";
}

SiteResult write_site(const CardFile& deck, const std::string& deck_name, const Documents& documents,
                      const std::string& out_dir, bool progress)
{
    // The Site lives only for this call, so the references it keeps stay valid throughout.
    return Site(deck, deck_name, documents, out_dir, progress).write();
}

}  // namespace deck
