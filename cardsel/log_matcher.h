// The hits of the log search in one file's bytes.
//
// The file is read as the log search has always read it: in entries of at
// most 80 bytes, each ending after a line feed or after 80 bytes, whichever
// comes first, so a long line is several entries.  The text of an entry
// ends at its first NUL byte.  Every entry is tested: it is a hit when one
// of the two keys starts in its text, also when the key runs on into the
// next entries of the same line.  A hit's block holds ten entries, the hit
// the fifth of them: the four before it and the five after it, with a
// single blank for each entry that the file does not have (near its start
// or its end).  Every entry written that way counts as a single blank from
// then on: it is neither tested again nor written twice.
//
// The scan does not step through the entries one by one: it searches the
// text for the keys in blocks (the key finder, log_keys) and works out only
// the entries around the places where one occurs, which gives the same
// hits in a fraction of the time.  A file is best in memory already (mapped,
// or read whole) and searched where it lies; otherwise the input streams
// through a buffer of a few hundred kilobytes, so the bytes are searched
// while they are still in the processor's cache and a file of any size
// needs no more memory than that.  Each thread keeps its buffer from scan to
// scan: a search of many files takes the memory once.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace log_matcher {

constexpr std::size_t kEntryBytes = 80;
constexpr int kWindow = 10;
constexpr int kUnderTest = 4;  // the fifth entry, counted from 0

// The ten entries of a hit, oldest first; entry kUnderTest is the hit.
using Window = std::array<std::string_view, kWindow>;

constexpr std::size_t kChunkBytes = 256 * 1024;
// The scan asks its sink whether to go on at least once for this many bytes
// searched without a hit.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Where the scan's bytes come from: first the part of the file that lies in
// memory already, searched where it lies, then what the reads bring after
// it.
class Source {
public:
    virtual ~Source() = default;
    // The start of the file in memory (a map, a buffer read whole); empty
    // when it is all read.
    virtual std::string_view in_memory() { return {}; }
    // Whether the first `end` bytes of in_memory() are still the file's; a
    // false answer ends the scan (a mapped file that has shrunk).  Asked
    // before each hit found in them and once at their end.
    virtual bool holds(std::size_t end) { (void)end; return true; }
    // Reads up to n bytes that follow into buf: the count, 0 at the end.
    virtual std::size_t read(char* buf, std::size_t n) { (void)buf; (void)n; return 0; }
};

// Where the scan's findings go.  Each call says whether the scan goes on.
class Sink {
public:
    virtual ~Sink() = default;
    // A hit, in the order of the file; the views point into the scanner's
    // bytes (or at a blank) and live until the call returns.
    virtual bool hit(const Window& window) = 0;
    // Between two blocks of the input (a read, a megabyte searched, a hit):
    // a scan of gigabytes without a hit still lets its owner act on what
    // happened meanwhile, or stop it.
    virtual bool between() { return true; }
};

// Hands every hit of the source's bytes to the sink, until the input ends
// or the sink says stop.  `chunk` is the size of each read.
void scan(Source& source, std::string_view key1, std::string_view key2, Sink& sink,
          std::size_t chunk = kChunkBytes);

// A text in memory as a source, handed over `chunk` bytes a read (tests
// read it in small pieces to cross every boundary of the buffer).
class TextSource : public Source {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t read(char* buf, std::size_t n) override;

private:
    std::string_view text_;
};

// The fatal errors of the log search, and the texts the screen shows for
// them.
enum class Fault : unsigned char { none, input_open, memory, report_open, report_write };
const char* text_of(Fault fault);

}  // namespace log_matcher
