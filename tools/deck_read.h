// A card file as the deck tools see it: what each place holds, the links
// between the stored cards, and which cards can be reached from card 1.
// The check, the map and the web pages all read a deck through this one
// view, so that they agree on what is a card and what is a link.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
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

// A choice's next card as a record holds it: no link (neither text line
// holds more than blanks), a text that is no seven-digit number, or the
// number, which may or may not be a stored card.
constexpr std::int32_t kNoLink = 0, kNotANumber = -1;

// What one record tells the deck tools: the kind of its place, for a stored
// or misplaced card the faults of its fields (one bit per entry of
// CARD_FIELDS), and for a stored card its five next cards and which of its
// links name a document (bit k - 1 for link k).
struct RecordReading {
    Place place = Place::empty;
    std::uint32_t unterminated = 0, misencoded = 0;
    std::uint8_t documents = 0;
    std::int32_t next[5] = {kNoLink, kNoLink, kNoLink, kNoLink, kNoLink};
};
// The vectors that a record's bytes are sorted with: the widest that the
// processor has, or sixteen bytes, which every processor has (for the tests,
// which must see both give the same).
enum class Vectors : std::uint8_t { widest, sixteen };
// Reads the full record at place n.
RecordReading read_record(long n, const char* record, Vectors vectors = Vectors::widest);

// The places of a deck and the next cards of its stored cards, a byte and
// five numbers a place: all that the links of a deck need, without the
// texts, so that a deck of a million cards is walked in 21 MB.
class Links {
public:
    explicit Links(long places = 0);
    long places() const { return static_cast<long>(places_.size()); }
    Place place(long n) const { return n >= 1 && n <= places() ? places_[n - 1] : Place::empty; }
    bool stored(long n) const { return place(n) == Place::card; }
    std::int32_t next(long n, int k) const { return next_[(n - 1) * 5 + (k - 1)]; }
    // The stored card that choice k of card n leads to; nullopt for no link
    // and for a link to no stored card.
    std::optional<long> target(long n, int k) const
    {
        const std::int32_t to = next(n, k);
        return to > 0 && stored(to) ? std::optional<long>(to) : std::nullopt;
    }
    // Keeps what a record at place n tells; records of different places may
    // be kept from different threads at once.
    void keep(long n, const RecordReading& r);
    // Whether card 1 leads to each place (index n - 1) by links.
    std::vector<bool> reachable() const;

private:
    // Zeroed memory of its own, in huge pages where the system has them:
    // the walk from card 1 jumps all over the links of a large deck, and
    // with small pages nearly every jump would miss the address cache.
    template <typename T>
    class Table {
    public:
        explicit Table(std::size_t size = 0);
        Table(Table&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr, other.size_ = 0; }
        Table& operator=(Table&& other) noexcept;
        ~Table();
        std::size_t size() const { return size_; }
        T* data() const { return data_; }
        T& operator[](std::size_t i) const { return data_[i]; }

    private:
        T* data_ = nullptr;
        std::size_t size_ = 0;
    };
    Table<Place> places_;
    Table<std::int32_t> next_;  // five per place
};

// A card file read a chunk of records at a time, under the shared hold of
// the lock that every store takes exclusively, held until it is destroyed:
// no store begins, and none is seen half done, while it is read, however
// often.  Each read copies its records by pread into a buffer that the
// reader keeps for its next reads, so that the file is never held whole in
// memory, and a file cut short under the read (by a program that takes no
// lock) fails the read, where a mapping would end the program.
class RecordStream {
public:
    // Records per chunk: 330 KB, which stays in the cache while it is read.
    static constexpr long kChunk = 512;

    // nullptr with `error` set when the file cannot be read: only a regular
    // file is a card file.
    static std::unique_ptr<RecordStream> open(const std::string& path, std::string& error);
    // Bytes already in memory, handed out in place.
    static std::unique_ptr<RecordStream> over(std::string_view bytes);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    std::size_t size() const { return size_; }
    long full_records() const { return static_cast<long>(size_ / CARD_SIZE); }
    std::size_t tail_length() const { return size_ % CARD_SIZE; }
    long chunks() const { return (full_records() + kChunk - 1) / kChunk; }
    // The places of chunk c (from 0): the first and the last.
    long chunk_first(long c) const { return c * kChunk + 1; }
    long chunk_last(long c) const { return std::min(full_records(), (c + 1) * kChunk); }

    // The bytes of the full records from place `first` to `last`, at most a
    // chunk of them, read into `buffer`; nullptr when the file could not be
    // read, and error() says why.  Several threads may read at once, each
    // into a buffer of its own.
    const char* records(long first, long last, std::vector<char>& buffer) const;
    std::string error() const;

    // The number of threads a read of `records` records is worth.
    static int threads_for(long records);

private:
    RecordStream(int fd, std::string path, std::size_t size, const char* bytes);
    int fd_;
    std::string path_;
    std::size_t size_;
    const char* bytes_;  // the bytes in memory, or nullptr to read the file
    mutable std::atomic<int> error_{0};
};

// Runs run(0) to run(count - 1), each on a thread of its own (the last on
// the calling thread), and waits for them all.
void on_threads(int count, const std::function<void(int)>& run);
// Runs work(c, t) for each chunk c from 0 to chunks - 1 on `threads`
// threads, t the thread's number: each thread takes the next chunk that no
// other has taken, so that a thread that the machine holds up holds up no
// more than its chunk.
void on_chunks(long chunks, int threads, const std::function<void(long c, int t)>& work);

// Opens the card file at `path` for reading, a regular file only, and holds
// the lock that every store takes exclusively, shared, until the handle is
// closed: no store begins, and none is seen half done, while it is held.
// Its length under the lock goes to `size` when one is given.  -1 with
// `error` set when it cannot be read.
int open_card_file_shared(const std::string& path, std::string& error, std::size_t* size = nullptr);

class CardFile {
public:
    // Reads the whole file once into memory, under the shared hold of the
    // lock that every store takes exclusively, so that no store is seen half
    // done and no undo shortens the file while it is read.  Only a regular
    // file is a card file: a device or a FIFO could hand out bytes without
    // end.  nullptr with `error` set when it cannot be read.
    static std::unique_ptr<CardFile> open(const std::string& path, std::string& error);
    // A card file held in memory, for the tests.
    static std::unique_ptr<CardFile> from_bytes(std::string bytes);

    ~CardFile();
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Places run from 1; the last one may be a short tail.
    long places() const { return links_.places(); }
    Place place(long n) const { return links_.place(n); }
    bool stored(long n) const { return place(n) == Place::card; }
    long stored_count() const { return stored_count_; }
    // The length of the short record at the end; 0 when there is none.
    std::size_t tail_length() const { return bytes_.size() % CARD_SIZE; }
    // The file's bytes as they were read.
    std::string_view bytes() const { return bytes_; }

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
    std::optional<long> target(long n, int k) const { return links_.target(n, k); }

    // For each place (index n - 1), whether card 1 leads to it by links.
    std::vector<bool> reachable() const { return links_.reachable(); }

private:
    struct Faults {
        std::uint32_t unterminated = 0, misencoded = 0;
        std::uint8_t documents = 0;  // bit k - 1: link k names a document
    };

    // Memory of its own for the bytes, in huge pages where the system has
    // them: a large deck is copied in at a fraction of the faults.
    struct Unmap {
        std::size_t size;
        void operator()(char* bytes) const;
    };
    using Bytes = std::unique_ptr<char, Unmap>;
    static Bytes allocate(std::size_t size);

    CardFile(Bytes bytes, std::size_t size, int fd);
    void read_places();
    void read_range(long first, long last);
    bool read_bytes(std::size_t from, std::size_t to);
    std::int32_t next(long n, int k) const { return links_.next(n, k); }

    Bytes owned_;  // the file's bytes
    std::string_view bytes_;
    int fd_ = -1;          // the file while it is read into owned_, or -1
    std::atomic<int> read_error_{0};  // errno of a failed read; ESTALE for a file cut short
    Links links_;
    std::vector<Faults> faults_;
    long stored_count_ = 0;
};

// The documents' directory of a deck, and the documents its cards name.  A
// document is one only when the file it names is a regular file whose real
// path, every symbolic link followed, lies inside the directory's real path:
// a deck received from someone else may name "/etc/shadow" or hold a link
// to it, and neither the check nor the web pages may reach beyond the
// directory.  The check and the web pages both ask here, so that the
// documents the check reports are the ones the pages leave out.
class Documents {
public:
    // nullopt with `error` set when `dir` is no directory that exists.
    static std::optional<Documents> open(const std::string& dir, std::string& error);

    enum class Status : std::uint8_t { found, missing, outside, not_a_file, unreadable };
    struct Lookup {
        Status status = Status::missing;
        int fd = -1;  // found: the document open for reading, for the caller to close
    };
    // Looks up and opens the document a card names by its Shift-JIS name.
    Lookup find(std::string_view sjis_name) const;
    // How a finding or a page says a status other than found.
    static const char* why_not(Status status);

    // The directory as it was named.
    const std::string& dir() const { return dir_; }

private:
    Documents(std::string dir, std::string real) : dir_(std::move(dir)), real_(std::move(real)) {}
    std::string dir_, real_;
};

// A UTF-8 text with its control characters (C0, DEL and C1) and the bytes
// that are no UTF-8 each replaced by U+FFFD, which every drawing and markup
// can show: a control byte is ill-formed XML.
std::string without_controls(std::string_view utf8_text);
// The same text for a terminal: each such byte written as \xNN instead, the
// way a dump shows what it cannot show, so that a title can neither retitle
// nor clear nor recolour the terminal that prints it.
std::string terminal_safe(std::string_view utf8_text);
// Bytes written as \xNN each.
std::string hex_bytes(std::string_view bytes);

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
