// A card file as the deck tools see it: what each place holds, the links
// between the stored cards, and which cards can be reached from card 1.
// The check, the map and the web pages all read a deck through this one
// view, so that they agree on what is a card and what is a link.
#pragma once

#include <cstddef>
#include <atomic>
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
    // Reads the whole file once; a regular file stays mapped for the records
    // looked at again, anything else (a pipe) is read into memory.  nullptr
    // with `error` set when it cannot be read.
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

    // The fields of a stored or misplaced card, one bit per entry of
    // CARD_FIELDS: those without a NUL within their width, and those whose
    // text is not Shift-JIS (see first_bad_byte).
    std::uint32_t unterminated_fields(long n) const { return faults_[n - 1].unterminated; }
    std::uint32_t misencoded_fields(long n) const { return faults_[n - 1].misencoded; }

    // Whether link k of a stored card names a document (not blank).
    bool names_document(long n, int k) const { return faults_[n - 1].documents >> (k - 1) & 1; }

    // Choice k (1 to 5) of a stored card is a link when either text line is
    // not blank.
    bool is_link(long n, int k) const { return next(n, k) != kNoLink; }
    // The stored card that choice k of card n leads to; nullopt when its
    // next card is no stored card (a dangling link).
    std::optional<long> target(long n, int k) const
    {
        const std::int32_t to = next(n, k);
        return to > 0 && stored(to) ? std::optional<long>(to) : std::nullopt;
    }

    // For each place (index n - 1), whether card 1 leads to it by links.
    std::vector<bool> reachable() const;

private:
    // A choice's next card as read: no link, a text that is no seven-digit
    // number, or the number, which may or may not be a stored card.
    static constexpr std::int32_t kNoLink = 0, kNotANumber = -1;
    struct Faults {
        std::uint32_t unterminated = 0, misencoded = 0;
        std::uint8_t documents = 0;  // bit k - 1: link k names a document
    };

    CardFile(std::string_view bytes, void* map, std::string owned, int fd);
    void read_places();
    void read_range(long first, long last);
    void read_record(long n, const char* record);
    void read_card(long n, const char* record);
    std::int32_t next(long n, int k) const { return next_[(n - 1) * 5 + (k - 1)]; }

    std::string_view bytes_;
    void* map_ = nullptr;  // the mapping behind bytes_, or nullptr
    std::string owned_;    // the bytes when they are not mapped
    int fd_ = -1;          // the mapped file, open while it is first read
    std::atomic<int> read_error_{0};  // errno of a failed read; EIO for a file cut short
    std::vector<Place> places_;
    std::vector<Faults> faults_;
    std::vector<std::int32_t> next_;  // five per place
    long stored_count_ = 0;
};

// The offset of the first byte of a text that starts no Shift-JIS (CP932 or
// PC-98) character or is a control character; npos when there is none.
std::size_t first_bad_byte(std::string_view text);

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
