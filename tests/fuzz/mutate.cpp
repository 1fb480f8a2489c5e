#include "fuzz/mutate.h"

#include <algorithm>
#include <iterator>

namespace fuzz {
namespace {

// Bytes that sit on the edges of the code's byte classes: NUL, controls,
// ESC and the bytes of its sequences, the ends of the Shift-JIS lead and
// trail ranges, UTF-8 leads, and the extremes.
constexpr std::uint8_t kInteresting[] = {
    0x00, 0x01, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x20, 0x30, 0x39, 0x3B,
    0x3F, 0x40, 0x5B, 0x7E, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xC2, 0xDF, 0xE0,
    0xEF, 0xF0, 0xF4, 0xFC, 0xFD, 0xFF,
};

}  // namespace

void Mutator::edit_once(Bytes& b, const Bytes& other)
{
    const std::size_t pos = below(b.size() + 1);
    switch (below(9)) {
    case 0:  // flip one bit
        if (!b.empty())
            b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
        break;
    case 1:  // a random byte
        if (!b.empty())
            b[below(b.size())] = static_cast<std::uint8_t>(rng_());
        break;
    case 2:  // a byte on an edge
        if (!b.empty())
            b[below(b.size())] = kInteresting[below(std::size(kInteresting))];
        break;
    case 3:  // insert bytes
        b.insert(b.begin() + pos, 1 + below(4), static_cast<std::uint8_t>(rng_()));
        break;
    case 4:  // delete a run
        if (!b.empty()) {
            const std::size_t at = below(b.size());
            const std::size_t n = 1 + below(std::min<std::size_t>(8, b.size() - at));
            b.erase(b.begin() + at, b.begin() + at + n);
        }
        break;
    case 5:  // repeat a run
        if (!b.empty()) {
            const std::size_t at = below(b.size());
            const std::size_t n = 1 + below(std::min<std::size_t>(16, b.size() - at));
            const Bytes run(b.begin() + at, b.begin() + at + n);
            b.insert(b.begin() + pos, run.begin(), run.end());
        }
        break;
    case 6:  // splice: a piece of another input
        if (!other.empty()) {
            const std::size_t at = below(other.size());
            const std::size_t n = 1 + below(std::min<std::size_t>(32, other.size() - at));
            b.insert(b.begin() + pos, other.begin() + at, other.begin() + at + n);
        }
        break;
    default:  // a word of the target's dictionary, inserted or written over
        if (!dictionary_.empty()) {
            const std::string& word = dictionary_[below(dictionary_.size())];
            if (below(2) == 0 || pos + word.size() > b.size())
                b.insert(b.begin() + pos, word.begin(), word.end());
            else
                std::copy(word.begin(), word.end(), b.begin() + pos);
        }
        break;
    }
}

Bytes Mutator::mutate(const Bytes& input, const Bytes& other)
{
    Bytes b = input;
    const std::size_t edits = 1 + below(4);
    for (std::size_t i = 0; i < edits; ++i)
        edit_once(b, other);
    if (b.size() > max_size_)
        b.resize(max_size_);
    return b;
}

}  // namespace fuzz
