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
// text for the keys in blocks and works out only the entries around the
// places where one occurs, which gives the same hits in a fraction of the
// time.  A file is best mapped into memory and searched where it lies;
// otherwise the input streams through a buffer of a few hundred kilobytes,
// so the bytes are searched while they are still in the processor's cache
// and a file of any size needs no more memory than that.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace log_matcher {

constexpr std::size_t kEntryBytes = 80;
constexpr int kWindow = 10;
constexpr int kUnderTest = 4;  // the fifth entry, counted from 0

// The ten entries of a hit, oldest first; entry kUnderTest is the hit.
using Window = std::array<std::string_view, kWindow>;

using HitFn = std::function<void(const Window&)>;
// Reads up to n bytes of the input into buf: the count, 0 at its end.
using ReadFn = std::function<std::size_t(char* buf, std::size_t n)>;

constexpr std::size_t kChunkBytes = 256 * 1024;

// Calls on_hit for every hit of the input, in the order of the file; the
// views point into the scanner's buffer (or at a blank) and live until
// on_hit returns.  `chunk` is the size of each read.
void scan(const ReadFn& read, std::string_view key1, std::string_view key2, const HitFn& on_hit,
          std::size_t chunk = kChunkBytes);

// The block search compares 32 positions at a time (two blocks a step) where
// the processor can, else 16; tests ask for 16 to check that road too.  0:
// the widest there is.
void set_block_width(int positions);

// Whether the first `end` bytes of a mapped input were the file's.
using HoldsFn = std::function<bool(std::size_t end)>;

// Called between two blocks of the input (a read, a megabyte searched, a
// hit): a scan of gigabytes without a hit must still let its owner act on
// what happened meanwhile, or end it by throwing.
using BetweenFn = std::function<void()>;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The same over a file whose start is mapped into memory: `mapped` is
// scanned where it lies, `holds` is asked before each hit found in it (a
// false answer ends the scan: the file has shrunk), and `read` brings the
// bytes the file has grown by since.  `between` may be empty.
void scan(std::string_view mapped, const HoldsFn& holds, const ReadFn& read, std::string_view key1,
          std::string_view key2, const HitFn& on_hit, const BetweenFn& between, std::size_t chunk = kChunkBytes);

// The same over a text in memory, read `chunk` bytes at a time.
void scan(std::string_view text, std::string_view key1, std::string_view key2, const HitFn& on_hit,
          std::size_t chunk = kChunkBytes);

}  // namespace log_matcher
