#include "cardsel/log_keys.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace log_keys {
namespace {

// Checks the candidate positions of one block, given as bits from `base`.
inline std::size_t first_of(std::string_view t, const Keys& keys, std::size_t base, std::uint64_t bits,
                            std::size_t limit, bool* past)
{
    while (bits != 0) {
        const std::size_t pos = base + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (pos >= limit) {
            *past = true;
            return npos;
        }
        if (keys.start_at(t, pos))
            return pos;
        bits &= bits - 1;
    }
    return npos;
}

// The positions past the last whole block, one at a time: a key is
// compared only where its first byte is.  Every small file ends in such a
// tail, so it must cost little more than the blocks before it.
std::size_t find_tail(std::string_view t, const Keys& keys, std::size_t i, std::size_t limit)
{
    const char f1 = keys.k1.front(), f2 = keys.k2.front();
    for (; i < limit; ++i)
        if ((t[i] == f1 || t[i] == f2) && keys.start_at(t, i))
            return i;
    return npos;
}

#if defined(__x86_64__)
// Both keys' first and last bytes against 32 positions from p: a bit for
// each position where one key's two bytes agree.
__attribute__((target("avx2"))) inline __m256i candidates32(const char* p, const __m256i* ends, std::size_t o1,
                                                            std::size_t o2)
{
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i e1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + o1));
    const __m256i e2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + o2));
    return _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(at, ends[0]), _mm256_cmpeq_epi8(e1, ends[1])),
                           _mm256_and_si256(_mm256_cmpeq_epi8(at, ends[2]), _mm256_cmpeq_epi8(e2, ends[3])));
}

// Goes 64 positions a step: positions without a candidate, nearly all of
// them for keys worth searching for, cost one test for the two blocks.
__attribute__((target("avx2"))) std::size_t find_avx2(std::string_view t, const Keys& keys, std::size_t i,
                                                       std::size_t limit)
{
    const __m256i ends[4] = {_mm256_set1_epi8(keys.k1.front()), _mm256_set1_epi8(keys.k1.back()),
                             _mm256_set1_epi8(keys.k2.front()), _mm256_set1_epi8(keys.k2.back())};
    const char* p = t.data();
    const std::size_t o1 = keys.k1.size() - 1, o2 = keys.k2.size() - 1;
    // The last position whose blocks stay inside `t`, and the last one the
    // caller asks about.
    const std::size_t fits = t.size() >= keys.longest + 64 ? t.size() - keys.longest - 64 + 1 : 0;
    const std::size_t stop = std::min(limit, fits);
    for (; i < stop; i += 64) {
        // A mapped file comes from memory, not from the cache: asking for
        // the bytes a little ahead keeps the next lines on their way.
        _mm_prefetch(p + i + 2048, _MM_HINT_T0);
        const __m256i lo = candidates32(p + i, ends, o1, o2);
        const __m256i hi = candidates32(p + i + 32, ends, o1, o2);
        if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi)))
            continue;
        const std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi)))
                                       << 32;
        bool past = false;
        const std::size_t pos = first_of(t, keys, i, bits, limit, &past);
        if (pos != npos || past)
            return pos;
    }
    return find_tail(t, keys, i, limit);
}

std::size_t find_sse2(std::string_view t, const Keys& keys, std::size_t i, std::size_t limit)
{
    const __m128i f1 = _mm_set1_epi8(keys.k1.front()), l1 = _mm_set1_epi8(keys.k1.back());
    const __m128i f2 = _mm_set1_epi8(keys.k2.front()), l2 = _mm_set1_epi8(keys.k2.back());
    const char* p = t.data();
    const std::size_t o1 = keys.k1.size() - 1, o2 = keys.k2.size() - 1;
    for (; i < limit && i + keys.longest + 16 <= t.size(); i += 16) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + o1));
        const __m128i e2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + o2));
        const __m128i m = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(at, f1), _mm_cmpeq_epi8(e1, l1)),
                                       _mm_and_si128(_mm_cmpeq_epi8(at, f2), _mm_cmpeq_epi8(e2, l2)));
        if (const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m))) {
            bool past = false;
            const std::size_t pos = first_of(t, keys, i, bits, limit, &past);
            if (pos != npos || past)
                return pos;
        }
    }
    return find_tail(t, keys, i, limit);
}
#endif

bool widest_is_32()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool use_32 = widest_is_32();

}  // namespace

std::size_t find_either(std::string_view t, const Keys& keys, std::size_t from, std::size_t limit)
{
#if defined(__x86_64__)
    return use_32 ? find_avx2(t, keys, from, limit) : find_sse2(t, keys, from, limit);
#else
    return find_tail(t, keys, from, limit);
#endif
}

bool usable(std::string_view& key1, std::string_view& key2)
{
    if (key1.empty() || key2.empty())
        return false;
    const auto within_a_line = [](std::string_view key) { return key.find('\n') >= key.size() - 1; };
    const bool one = within_a_line(key1), two = within_a_line(key2);
    if (!one)
        key1 = key2;
    if (!two)
        key2 = key1;
    return one || two;
}

void set_block_width(int positions) { use_32 = positions != 16 && widest_is_32(); }

}  // namespace log_keys
