// The log search's key finder: where the next occurrence of either of two
// keys starts in a text.  It compares the first and the last byte of both
// keys against 16 or 32 positions at a time and checks the few positions
// where both agree, so a text without the keys is passed over at the speed
// of memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace log_keys {

constexpr std::size_t npos = std::string_view::npos;

// The two keys of a search, both non-empty.
struct Keys {
    std::string_view k1, k2;
    std::size_t longest;

    Keys(std::string_view key1, std::string_view key2)
        : k1(key1), k2(key2), longest(key1.size() > key2.size() ? key1.size() : key2.size())
    {
    }

    bool start_at(std::string_view t, std::size_t pos) const
    {
        return t.compare(pos, k1.size(), k1) == 0 || t.compare(pos, k2.size(), k2) == 0;
    }
};

// Where the first occurrence of either key starts in [from, limit) of `t`;
// npos when there is none.  Every occurrence found lies wholly in `t`: the
// caller keeps `limit` at most t.size() - keys.longest + 1.
std::size_t find_either(std::string_view t, const Keys& keys, std::size_t from, std::size_t limit);

// Leaves the keys that can be found, a key that cannot taking the other's
// place; false when neither can.  A key with a line feed before its last
// byte would have to run past the end of its line, and an empty key would
// hit every entry (the dialog never lets one be empty).
bool usable(std::string_view& key1, std::string_view& key2);

// The block search compares 32 positions at a time (two blocks a step) where
// the processor can, else 16; tests ask for 16 to check that road too.  0:
// the widest there is.
void set_block_width(int positions);

}  // namespace log_keys
