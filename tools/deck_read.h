// A card file as the deck tools see it: what each place holds, the links
// between the stored cards, and which cards can be reached from card 1.
// The check, the map and the web pages all read a deck through this one
// view, so that they agree on what is a card and what is a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"

namespace deck {

// What a place of the file holds.
enum class Place : std::uint8_t {
    empty,      // all zero bytes: never written, no card
    card,       // a stored card: its number is the number of its place
    blank,      // the blank card of its place, as the store writes into a gap
    misplaced,  // seven digits, but another card's number
    damaged,    // a number text that is not seven digits
    tail,       // a record cut short by the end of the file
};

class CardFile {
public:
    // Reads the whole file (mapped, not copied, when it is a regular file).
    // nullptr with `error` set when it cannot be read.
    static std::unique_ptr<CardFile> open(const std::string& path, std::string& error);
    // A card file held in memory, for the tests.
    static std::unique_ptr<CardFile> from_bytes(std::string bytes);

    ~CardFile();
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Places run from 1; the last one may be a short tail.
    long places() const { return static_cast<long>(places_.size()); }
    Place place(long n) const { return n >= 1 && n <= places() ? places_[n - 1] : Place::empty; }
    bool stored(long n) const { return place(n) == Place::card; }
    long stored_count() const { return stored_count_; }
    // The length of the short record at the end; 0 when there is none.
    std::size_t tail_length() const { return bytes_.size() % CARD_SIZE; }

    // The bytes of the record at place n (a full record; not for the tail).
    const char* record(long n) const { return bytes_.data() + (n - 1) * CARD_SIZE; }
    // A field's text as the programs read it: up to its NUL, and never the
    // field's last byte, which every read turns into a NUL.
    std::string_view text(long n, const card_field& f) const;
    // Whether the field holds a NUL within its width.
    bool terminated(long n, const card_field& f) const;

    // Choice k (1 to 5) is a link when either text line is not blank.
    bool is_link(long n, int k) const;
    // The stored card that choice k of card n leads to; nullopt when its
    // next card is no stored card (a dangling link).
    std::optional<long> target(long n, int k) const;

    // For each place (index n - 1), whether card 1 leads to it by links.
    std::vector<bool> reachable() const;

private:
    CardFile(std::string_view bytes, void* map, std::string owned);
    void classify();

    std::string_view bytes_;
    void* map_ = nullptr;  // the mapping behind bytes_, or nullptr
    std::string owned_;    // the bytes when they are not mapped
    std::vector<Place> places_;
    long stored_count_ = 0;
};

// A text of only blanks (or none) counts as empty on a card.
bool is_blank(std::string_view text);
// The text without blanks at either end.
std::string_view trimmed(std::string_view text);
// A field's Shift-JIS text as UTF-8, blanks at the ends dropped; characters
// without a counterpart become "?".
std::string utf8_text(std::string_view sjis_text);
// The number of a seven-digit number text, or nullopt for any other text.
std::optional<long> seven_digit_number(std::string_view text);
// A card number in its seven-digit text form.
std::string number_text(long n);

}  // namespace deck
