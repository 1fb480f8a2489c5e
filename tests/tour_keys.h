// The keys a tour names: the cards of a deck description (their titles and
// text lines) and the tour's documents, read as the UTF-8 they are kept in,
// scanned for every word that names a key.  The tests of each program hold
// the list of its keys beside them and check that its tour names no other.
//
// The vocabulary is wide on purpose: a tour that names a key of the other
// program, or one neither has, must be caught, so every way of writing a
// paging key, an arrow, the star or a letter key counts.  Digits are left
// out: they stand in card numbers and counts as often as for keys.
#pragma once

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tour {

// UTF-8 text from a u8 literal (the test sources turn plain literals into
// Shift-JIS).
inline std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A place in a tour and the text that stands there.
struct Text {
    std::string where;
    std::string text;
};

// The titles and text lines of a description, one Text per line.
inline std::vector<Text> card_texts(const std::string& path)
{
    std::vector<Text> texts;
    std::string card = "?";
    std::string contents = read_text(path);
    std::string_view rest = contents;
    for (int line_no = 1; !rest.empty(); ++line_no) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        const std::size_t space = line.find(' ');
        const std::string_view keyword = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (keyword == "card")
            card = std::string(value);
        else if (keyword == "title" || keyword == "text")
            texts.push_back({path + ":" + std::to_string(line_no) + " (card " + card + ")", std::string(value)});
    }
    return texts;
}

// Every line of a document, one Text per line.
inline std::vector<Text> document_texts(const std::string& path)
{
    std::vector<Text> texts;
    std::string contents = read_text(path);
    int line_no = 0;
    for (std::size_t start = 0; start < contents.size();) {
        const std::size_t end = std::min(contents.find('\n', start), contents.size());
        texts.push_back({path + ":" + std::to_string(++line_no), contents.substr(start, end - start)});
        start = end + 1;
    }
    return texts;
}

namespace detail {

inline bool is_word_byte(unsigned char c) { return std::isalnum(c) != 0; }

// The key a word names, by the program's way of writing it; empty when the
// word names none.
inline std::string key_of_word(const std::string& word, const std::string& next_word)
{
    if (word.size() >= 2 && (word[0] == 'f' || word[0] == 'F') &&
        word.find_first_not_of("0123456789", 1) == std::string::npos)
        return "f" + word.substr(1);
    if (word == "Page" || word == "ROLL" || word == "Roll")
        return std::string(word == "Page" ? "Page " : "ROLL ") + next_word;
    static const std::map<std::string, std::string> words = {
        {"PageUp", "Page Up"}, {"PageDown", "Page Down"}, {"PgUp", "Page Up"}, {"PgDn", "Page Down"},
        {"Tab", "Tab"},        {"TAB", "Tab"},            {"Enter", "Enter"},  {"Return", "Enter"},
        {"Esc", "Esc"},        {"ESC", "Esc"},            {"BS", "BS"},        {"Backspace", "BS"},
        {"HELP", "HELP"},      {"Help", "HELP"},          {"Shift", "Shift"},  {"Ctrl", "Ctrl"},
        {"Alt", "Alt"},        {"Home", "Home"},          {"End", "End"},      {"Ins", "Ins"},
        {"Insert", "Ins"},     {"Del", "Del"},            {"Delete", "Del"},   {"Space", "Space"},
    };
    if (const auto it = words.find(word); it != words.end())
        return it->second;
    if (word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0])))
        return word;  // a letter key of the full program
    return "";
}

}  // namespace detail

// The keys named in `text`, in the order they stand.
inline std::vector<std::string> keys_named(const std::string& text)
{
    static const std::string symbols[] = {
        utf8(u8"↑"), utf8(u8"↓"), utf8(u8"←"), utf8(u8"→"), utf8(u8"☆"), utf8(u8"★"),
        utf8(u8"＊"), utf8(u8"＋"), utf8(u8"－"),
    };
    std::vector<std::string> keys;
    const auto word_at = [&](std::size_t i) {
        std::size_t end = i;
        while (end < text.size() && detail::is_word_byte(static_cast<unsigned char>(text[end])))
            ++end;
        return text.substr(i, end - i);
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (detail::is_word_byte(c)) {
            const std::string word = word_at(i);
            std::size_t after = i + word.size();
            const std::string next = after < text.size() && text[after] == ' ' ? word_at(after + 1) : "";
            if (std::string key = detail::key_of_word(word, next); !key.empty()) {
                keys.push_back(key);
                if (key.find(' ') != std::string::npos && !next.empty())
                    after += 1 + next.size();
            }
            i = after;
            continue;
        }
        // "*" and "+" are keys wherever they stand; "-" only alone, not in
        // an option ("ls -l") or a range.
        const bool alone = (i == 0 || !detail::is_word_byte(static_cast<unsigned char>(text[i - 1]))) &&
                           (i + 1 == text.size() || !detail::is_word_byte(static_cast<unsigned char>(text[i + 1])));
        if (c == '*' || c == '+' || (c == '-' && alone)) {
            keys.emplace_back(1, static_cast<char>(c));
            ++i;
            continue;
        }
        bool matched = false;
        for (const std::string& s : symbols) {
            if (text.compare(i, s.size(), s) == 0) {
                keys.push_back(s);
                i += s.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            ++i;
    }
    return keys;
}

}  // namespace tour
