#include "cardsel/LOGSCAN.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logscan {
namespace {

const std::string_view kBlank = " ";

// Where the next occurrence of either key starts, at or after `from`; npos
// when there is none.  The block search compares the first and the last byte
// of both keys against sixteen positions at a time and checks the few
// positions where both agree.
class KeyFinder {
public:
    KeyFinder(std::string_view text, std::string_view k1, std::string_view k2) : t_(text), k1_(k1), k2_(k2) {}

    std::size_t next(std::size_t from) const
    {
        const std::size_t longest = std::max(k1_.size(), k2_.size());
        const std::size_t shortest = std::min(k1_.size(), k2_.size());
        std::size_t i = from;
#if defined(__SSE2__)
        if (shortest >= 1) {
            const __m128i f1 = _mm_set1_epi8(k1_.front()), l1 = _mm_set1_epi8(k1_.back());
            const __m128i f2 = _mm_set1_epi8(k2_.front()), l2 = _mm_set1_epi8(k2_.back());
            const char* p = t_.data();
            const std::size_t o1 = k1_.size() - 1, o2 = k2_.size() - 1;
            for (; i + longest + 16 <= t_.size(); i += 16) {
                const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + o1));
                const __m128i e2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + o2));
                const __m128i m = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(at, f1), _mm_cmpeq_epi8(e1, l1)),
                                               _mm_and_si128(_mm_cmpeq_epi8(at, f2), _mm_cmpeq_epi8(e2, l2)));
                unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
                while (bits != 0) {
                    const std::size_t pos = i + static_cast<std::size_t>(__builtin_ctz(bits));
                    if (starts_here(pos))
                        return pos;
                    bits &= bits - 1;
                }
            }
        }
#endif
        for (; i < t_.size(); ++i)
            if (starts_here(i))
                return i;
        return std::string_view::npos;
    }

private:
    bool starts_here(std::size_t pos) const
    {
        return t_.substr(pos, k1_.size()) == k1_ || t_.substr(pos, k2_.size()) == k2_;
    }

    std::string_view t_, k1_, k2_;
};

// The entry structure of a text, worked out around given positions.  Every
// question comes with `base`, an entry start at or before the position
// asked about: entries tile a line in steps of 80 from its start, and a line
// starts after a line feed, so the nearest line feed after `base` settles it.
class Entries {
public:
    explicit Entries(std::string_view text) : t_(text) {}

    std::size_t size() const { return t_.size(); }

    std::size_t containing(std::size_t base, std::size_t pos) const
    {
        const void* lf = ::memrchr(t_.data() + base, '\n', pos - base);
        const std::size_t line = lf ? static_cast<const char*>(lf) - t_.data() + 1 : base;
        return line + (pos - line) / kEntryBytes * kEntryBytes;
    }

    std::size_t end_of(std::size_t start) const
    {
        const std::size_t room = std::min(kEntryBytes, t_.size() - start);
        const void* lf = std::memchr(t_.data() + start, '\n', room);
        return lf ? static_cast<const char*>(lf) - t_.data() + 1 : start + room;
    }

    // The entry before `start` (> 0).  One that did not end in a line feed
    // was a full 80 bytes.
    std::size_t before(std::size_t base, std::size_t start) const
    {
        if (t_[start - 1] != '\n')
            return start - kEntryBytes;
        return containing(base, start - 1);
    }

    // An entry's text: up to its end or its first NUL byte.
    std::string_view text(std::size_t start) const
    {
        const std::size_t end = end_of(start);
        const void* nul = std::memchr(t_.data() + start, '\0', end - start);
        const std::size_t stop = nul ? static_cast<const char*>(nul) - t_.data() : end;
        return t_.substr(start, stop - start);
    }

private:
    std::string_view t_;
};

bool is_hit(std::string_view entry, std::string_view k1, std::string_view k2)
{
    const std::size_t longest = std::max(k1.size(), k2.size());
    if (entry.size() < longest)
        return false;
    for (std::size_t i = 0; i + longest <= entry.size(); ++i)
        if (entry.compare(i, k1.size(), k1) == 0 || entry.compare(i, k2.size(), k2) == 0)
            return true;
    return false;
}

}  // namespace

void scan(std::string_view text, std::string_view key1, std::string_view key2,
          const std::function<void(const Window&)>& on_hit)
{
    if (key1.empty() || key2.empty())
        return;  // every entry would hit: the dialog never lets a key be empty
    const KeyFinder finder(text, key1, key2);
    const Entries entries(text);

    // `from` is an entry start; `known` holds the starts of up to four
    // entries right before it, newest last (fewer only at the file's start).
    // Entries before `blank_end` were written in a block and are blanks now.
    std::size_t from = 0, blank_end = 0;
    std::vector<std::size_t> known;
    Window window;

    for (;;) {
        const std::size_t pos = finder.next(from);
        if (pos == std::string_view::npos)
            return;
        const std::size_t start = entries.containing(from, pos);

        // The window around the entry: starts[4] is the entry itself.
        std::size_t starts[kWindow];
        starts[kUnderTest] = start;
        int before = 0;
        std::size_t from_known = 0;
        for (std::size_t x = start; before < kUnderTest; ++before) {
            if (x > from)
                x = entries.before(from, x);
            else if (from_known < known.size())
                x = known[known.size() - 1 - from_known++];
            else
                break;  // the start of the file
            starts[kUnderTest - 1 - before] = x;
        }
        for (int i = kUnderTest + 1; i < kWindow; ++i) {
            starts[i] = entries.end_of(starts[i - 1]);
            if (starts[i] >= entries.size())
                return;  // fewer than five entries follow: no entry from here on is tested
        }

        if (before == kUnderTest && is_hit(entries.text(start), key1, key2)) {
            for (int i = 0; i < kWindow; ++i)
                window[i] = starts[i] < blank_end ? kBlank : entries.text(starts[i]);
            on_hit(window);
            from = blank_end = entries.end_of(starts[kWindow - 1]);
            known.assign(starts + kWindow - kUnderTest, starts + kWindow);
        } else {
            known.assign(starts + kUnderTest - before, starts + kUnderTest + 1);
            if (known.size() > static_cast<std::size_t>(kUnderTest))
                known.erase(known.begin());
            from = entries.end_of(start);
        }
    }
}

}  // namespace logscan
