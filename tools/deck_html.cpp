#include "tools/deck_html.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "platform/sjis.h"
#include "tools/deck_files.h"
#include "tools/deck_map.h"

namespace deck {
namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:48em;margin:2em auto;padding:0 1em;line-height:1.5}"
    "h1 .number{color:#666;font-weight:normal;margin-right:.5em}"
    ".date{color:#666}"
    "ol.choices>li{margin:.8em 0}"
    ".dangling{color:#b22222}"
    ".blank{color:#999}"
    "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left}"
    "pre{white-space:pre-wrap}";

std::string page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" + html_escape(title) + "</title>\n<style>" + kStyle +
           "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

std::string link(const std::string& href, const std::string& html)
{
    return "<a href=\"" + html_escape(href) + "\">" + html + "</a>";
}

std::string title_of(const CardFile& deck, long n) { return utf8_text(deck.text(n, CARD_FIELDS[1])); }

// The title as a page shows it; a card without one still needs something
// to click.
std::string title_html(const CardFile& deck, long n)
{
    const std::string title = title_of(deck, n);
    return title.empty() ? "<span class=\"blank\">(no title)</span>" : html_escape(title);
}

struct Backlink {
    long from;
    int choice;
};

// A document's text for a page: Shift-JIS to UTF-8, DOS line ends to
// single ones, the end-of-file mark dropped.
std::string document_text(const std::string& sjis_bytes)
{
    std::string text;
    text.reserve(sjis_bytes.size());
    for (std::size_t i = 0; i < sjis_bytes.size(); ++i) {
        const char c = sjis_bytes[i];
        if (c == '\x1A' || (c == '\r' && i + 1 < sjis_bytes.size() && sjis_bytes[i + 1] == '\n'))
            continue;
        text += c;
    }
    return sjis::to_utf8(text);
}

class Site {
public:
    Site(const CardFile& deck, const std::string& deck_name, const Documents& documents,
         const std::string& out_dir)
        : deck_(deck), name_(deck_name), documents_(documents), out_(out_dir)
    {
    }

    SiteResult write()
    {
        std::error_code ec;
        std::filesystem::create_directories(out_, ec);
        if (ec)
            return {"cannot create " + out_ + ": " + ec.message(), {}};
        collect_backlinks();
        bool has_map = write_map();
        for (long n = 1; n <= deck_.places() && result_.error.empty(); ++n)
            if (deck_.stored(n))
                put(card_page(n), page(number_text(n) + " " + title_of(deck_, n), card_body(n)));
        if (result_.error.empty())
            put("index.html", page(name_, index_body(has_map)));
        return result_;
    }

private:
    void put(const std::string& file, const std::string& bytes)
    {
        if (result_.error.empty())
            result_.error = write_atomically(out_ + "/" + file, bytes);
    }

    void collect_backlinks()
    {
        for (long n = 1; n <= deck_.places(); ++n) {
            if (!deck_.stored(n))
                continue;
            for (int k = 1; k <= 5; ++k)
                if (deck_.is_link(n, k))
                    if (const auto to = deck_.target(n, k))
                        backlinks_[*to].push_back({n, k});
        }
    }

    bool write_map()
    {
        const std::string error = render_svg(map_dot(deck_, true), out_ + "/map.svg");
        if (!error.empty())
            result_.notes.push_back("no map.svg: " + error);
        return error.empty();
    }

    std::string index_body(bool has_map)
    {
        std::string body = "<h1>" + html_escape(name_) + "</h1>\n<p>" +
                           std::to_string(deck_.stored_count()) + " cards." +
                           (has_map ? " " + link("map.svg", "The map of the deck") + "." : "") +
                           "</p>\n<table>\n<thead><tr><th>Card</th><th>Title</th><th>Date</th></tr>"
                           "</thead>\n<tbody>\n";
        for (long n = 1; n <= deck_.places(); ++n)
            if (deck_.stored(n))
                body += "<tr><td>" + link(card_page(n), number_text(n)) + "</td><td>" +
                        link(card_page(n), title_html(deck_, n)) + "</td><td>" +
                        html_escape(utf8_text(deck_.text(n, CARD_FIELDS[2]))) + "</td></tr>\n";
        return body + "</tbody>\n</table>\n";
    }

    std::string card_body(long n)
    {
        std::string body = "<nav>" + link("index.html", "All cards") + "</nav>\n<h1><span class=\"number\">" +
                           number_text(n) + "</span>" + title_html(deck_, n) +
                           "</h1>\n<p class=\"date\">" +
                           html_escape(utf8_text(deck_.text(n, CARD_FIELDS[2]))) +
                           "</p>\n<ol class=\"choices\">\n";
        for (int k = 1; k <= 5; ++k)
            body += "<li>" + choice_html(n, k) + "</li>\n";
        body += "</ol>\n<h2>From</h2>\n";
        const auto from = backlinks_.find(n);
        if (from == backlinks_.end())
            return body + "<p class=\"blank\">No card leads here.</p>\n";
        // One entry per card, however many of its choices lead here.
        body += "<ul class=\"from\">\n";
        const std::vector<Backlink>& links = from->second;
        for (std::size_t i = 0; i < links.size();) {
            const long source = links[i].from;
            std::string choices;
            int count = 0;
            for (; i < links.size() && links[i].from == source; ++i, ++count)
                choices += (choices.empty() ? "" : ", ") + std::to_string(links[i].choice);
            body += "<li>" + link(card_page(source), number_text(source) + " " + title_html(deck_, source)) +
                    (count == 1 ? " (choice " : " (choices ") + choices + ")</li>\n";
        }
        return body + "</ul>\n";
    }

    std::string choice_html(long n, int k)
    {
        std::string text;
        for (int line = 1; line <= 2; ++line) {
            const std::string t = utf8_text(deck_.text(n, text_line_field(k, line)));
            if (!t.empty())
                text += (text.empty() ? "" : "<br>") + html_escape(t);
        }
        std::string out;
        if (!deck_.is_link(n, k)) {
            out = "<span class=\"blank\">(blank)</span>";
        } else if (const auto to = deck_.target(n, k)) {
            out = link(card_page(*to), text);
        } else {
            out = "<span class=\"dangling\">" + text + "</span> <span class=\"dangling\">(leads to " +
                  html_escape(utf8_text(deck_.text(n, next_card_field(k)))) + ", which is not stored)</span>";
        }
        const std::string_view doc = trimmed(deck_.text(n, doc_name_field(k)));
        if (!doc.empty())
            out += "<br>Document: " + document_html(doc);
        const std::string exec = utf8_text(deck_.text(n, exe_name_field(k)));
        if (!exec.empty())
            out += "<br>Command: <code>" + html_escape(exec) + "</code>";
        return out;
    }

    // A link to the document's page, written the first time a card names it;
    // the name alone when the document is not there, or is not one that may
    // be published (see Documents).
    std::string document_html(std::string_view doc)
    {
        const std::string shown = html_escape(sjis::to_utf8(doc));
        const std::string file = document_page(doc);
        if (documents_written_.count(file))
            return link(file, shown);
        const Documents::Lookup found = documents_.find(doc);
        std::string ignored;
        const auto bytes = found.fd >= 0 ? read_and_close(found.fd, documents_.dir(), ignored) : std::nullopt;
        if (!bytes) {
            const char* why = found.status == Documents::Status::outside ? "outside the documents' directory"
                                                                          : "not found";
            return shown + " <span class=\"dangling\">(" + why + ")</span>";
        }
        put(file, page(sjis::to_utf8(doc), "<nav>" + link("index.html", "All cards") + "</nav>\n<h1>" +
                                               shown + "</h1>\n<pre>" +
                                               html_escape(document_text(*bytes)) + "</pre>\n"));
        documents_written_.insert(file);
        return link(file, shown);
    }

    const CardFile& deck_;
    std::string name_;
    const Documents& documents_;
    std::string out_;
    std::map<long, std::vector<Backlink>> backlinks_;
    std::set<std::string> documents_written_;
    SiteResult result_;
};

}  // namespace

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
            if (u == sjis::kBadUtf8 || u < 0x20 || (u >= 0x7F && u < 0xA0))
                out += "\xEF\xBF\xBD";
            else
                out.append(text, start, pos - start);
        }
    }
    return out;
}

std::string document_page(std::string_view sjis_name)
{
    std::string out = "doc-";
    for (const char c : sjis_name) {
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
                      const std::string& out_dir)
{
    return Site(deck, deck_name, documents, out_dir).write();
}

}  // namespace deck
