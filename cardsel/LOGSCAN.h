// The hits of the log search in one file's bytes.
//
// The file is read as the log search has always read it: in entries of at
// most 80 bytes, each ending after a line feed or after 80 bytes, whichever
// comes first, so a long line is several entries.  A window of ten entries
// moves over them; the fifth is the entry under test, so only entries 5 to
// N-5 of N are tested.  An entry is a hit when one of the two keys starts at
// a position from which the longer key still fits into the entry; the text
// of an entry ends at its first NUL byte.  A hit's ten entries go into the
// report, and every entry written that way counts as a single blank from
// then on: it is neither tested again nor written twice.
//
// The scan does not step through the entries one by one: it searches the
// whole text for the keys and works out only the entries around the places
// where one occurs, which gives the same hits in a fraction of the time.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace logscan {

constexpr std::size_t kEntryBytes = 80;
constexpr int kWindow = 10;
constexpr int kUnderTest = 4;  // the fifth entry, counted from 0

// The ten entries of a hit, oldest first; entry kUnderTest is the hit.
using Window = std::array<std::string_view, kWindow>;

// Calls on_hit for every hit of `text`, in the order of the file; the views
// point into `text` (or at a blank) and live until the next call.
void scan(std::string_view text, std::string_view key1, std::string_view key2,
          const std::function<void(const Window&)>& on_hit);

}  // namespace logscan
