#include "host/eawidth.h"

#include <algorithm>
#include <iterator>

namespace host {
namespace {

struct Range {
    char32_t first, last;
    Width width;
};

// Generated from Unicode's EastAsianWidth.txt by tools/gen_eawidth.py.
constexpr Range kRanges[] = {
#include "eawidth_table.inc"
};

constexpr bool ascending()
{
    for (std::size_t i = 1; i < std::size(kRanges); ++i)
        if (kRanges[i].first <= kRanges[i - 1].last)
            return false;
    return true;
}
static_assert(ascending(), "eawidth_table.inc must hold disjoint ranges in ascending order");

}  // namespace

Width east_asian_width(char32_t u)
{
    // The first range that ends at or after u is the only one that can hold it.
    const Range* r = std::lower_bound(std::begin(kRanges), std::end(kRanges), u,
                                      [](const Range& range, char32_t c) { return range.last < c; });
    return r != std::end(kRanges) && r->first <= u ? r->width : Width::narrow;
}

}  // namespace host
