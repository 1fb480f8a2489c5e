#include "cardsel/log_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace log_matcher {
namespace {

const std::string_view kBlank = " ";
constexpr std::size_t npos = std::string_view::npos;

// Where the next occurrence of either key starts in [from, limit); npos
// when there is none.  The block search compares the first and the last
// byte of both keys against 16 or 32 positions at a time and checks the few
// positions where both agree.  Every occurrence found lies wholly in `t`:
// the caller keeps `limit` at most t.size() - longest + 1.
struct Keys {
    std::string_view k1, k2;
    std::size_t longest;

    bool start_at(std::string_view t, std::size_t pos) const
    {
        return t.compare(pos, k1.size(), k1) == 0 || t.compare(pos, k2.size(), k2) == 0;
    }
};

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

std::size_t find_tail(std::string_view t, const Keys& keys, std::size_t i, std::size_t limit)
{
    for (; i < limit; ++i)
        if (keys.start_at(t, i))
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

std::size_t find_either(std::string_view t, std::string_view k1, std::string_view k2, std::size_t from,
                        std::size_t limit)
{
    const Keys keys{k1, k2, std::max(k1.size(), k2.size())};
#if defined(__x86_64__)
    return use_32 ? find_avx2(t, keys, from, limit) : find_sse2(t, keys, from, limit);
#else
    return find_tail(t, keys, from, limit);
#endif
}

// A key with a line feed before its last byte would have to run past the
// end of its line: it is never found.
bool within_a_line(std::string_view key) { return key.find('\n') >= key.size() - 1; }

// The bytes read and not yet done with.  Every read lands on a page
// boundary of the buffer: the system copies from its page cache into an
// aligned place several times faster than into one at any other offset.  So
// the few bytes kept from one read to the next sit right before a page
// boundary, and the next read goes there.  Unlike a string it does not
// clear the room it adds for a read, which would cost as much as the read.
class Buffer {
public:
    const char* data() const { return bytes_.get() + begin_; }
    std::size_t size() const { return size_; }
    operator std::string_view() const { return {data(), size_}; }

    // Room for n more bytes after the data.
    char* room(std::size_t n)
    {
        const std::size_t end = begin_ + size_;
        if (end + n > capacity_) {
            const std::size_t capacity = round_up(std::max(end + n, 2 * capacity_));
            Storage bigger = allocate(capacity);
            if (size_ > 0)
                std::memcpy(bigger.get() + begin_, data(), size_);
            bytes_ = std::move(bigger);
            capacity_ = capacity;
        }
        return bytes_.get() + end;
    }
    void grow(std::size_t n) { size_ += n; }

    // Makes `rest` (a part of the data, or bytes from elsewhere) the data,
    // ending on a page boundary.
    void keep(std::string_view rest)
    {
        const std::size_t begin = round_up(rest.size()) - rest.size();
        if (begin + rest.size() > capacity_) {
            Storage bigger = allocate(round_up(rest.size()));
            std::memcpy(bigger.get() + begin, rest.data(), rest.size());
            bytes_ = std::move(bigger);
            capacity_ = round_up(rest.size());
        } else if (!rest.empty()) {
            std::memmove(bytes_.get() + begin, rest.data(), rest.size());
        }
        begin_ = begin;
        size_ = rest.size();
    }

private:
    static constexpr std::size_t kPage = 4096;
    static std::size_t round_up(std::size_t n) { return (n + kPage - 1) / kPage * kPage; }

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    using Storage = std::unique_ptr<char[], Free>;

    static Storage allocate(std::size_t n)
    {
        Storage bytes(static_cast<char*>(std::aligned_alloc(kPage, n)));
        if (!bytes)
            throw std::bad_alloc();
        return bytes;
    }

    Storage bytes_;
    std::size_t begin_ = 0, size_ = 0, capacity_ = 0;
};

// The scan over the buffered part of the input.  Offsets are into `t_`;
// every question about entries comes with `from_`, an entry start at or
// before the position asked about: entries tile a line in steps of 80 from
// its start, and a line starts after a line feed, so the nearest line feed
// after `from_` settles where an entry starts.
class Scanner {
public:
    Scanner(std::string_view k1, std::string_view k2, const HitFn& on_hit, const BetweenFn* between = nullptr)
        : k1_(k1), k2_(k2), longest_(std::max(k1.size(), k2.size())), on_hit_(on_hit), between_(between)
    {
    }

    void run(const ReadFn& read, std::size_t chunk)
    {
        for (;;) {
            pause();
            const std::size_t got = read(buf_.room(chunk), chunk);
            buf_.grow(got);
            t_ = buf_;
            eof_ = got == 0;
            if (!scan_buffer() || eof_)
                return;
            drop_what_is_done();
        }
    }

    // Scans the mapped start of the input in place, asking `holds` before
    // each of its hits, then goes on with what `read` still brings.  The
    // bytes kept for the windows that reach past the map are copied before
    // the last question, so they too are known to be the file's.
    void run_mapped(std::string_view mapped, const HoldsFn& holds, const ReadFn& read, std::size_t chunk)
    {
        t_ = mapped;
        holds_ = &holds;
        const bool more = scan_buffer();
        holds_ = nullptr;
        if (!more || stopped_)
            return;
        drop_what_is_done();
        if (holds(mapped.size()))
            run(read, chunk);
    }

private:
    void pause() const
    {
        if (between_ != nullptr && *between_)
            (*between_)();
    }

    // find_either from from_, a block at a time, pausing before each block.
    std::size_t find_next(std::size_t limit) const
    {
        for (std::size_t at = from_; at < limit;) {
            pause();
            const std::size_t stop = limit - at > kBlockBytes ? at + kBlockBytes : limit;
            if (const std::size_t pos = find_either(t_, k1_, k2_, at, stop); pos != npos)
                return pos;
            at = stop;
        }
        return npos;
    }

    std::size_t containing(std::size_t pos) const
    {
        const void* lf = ::memrchr(t_.data() + from_, '\n', pos - from_);
        const std::size_t line = lf ? static_cast<const char*>(lf) - t_.data() + 1 : from_;
        return line + (pos - line) / kEntryBytes * kEntryBytes;
    }

    // The end of the entry at `start`, or npos while the buffer does not
    // tell yet.
    std::size_t end_of(std::size_t start) const
    {
        const std::size_t room = std::min(kEntryBytes, t_.size() - start);
        if (const void* lf = std::memchr(t_.data() + start, '\n', room))
            return static_cast<const char*>(lf) - t_.data() + 1;
        return room == kEntryBytes || eof_ ? start + room : npos;
    }

    // The entry before `start` (> from_); one that did not end in a line
    // feed was a full 80 bytes.
    std::size_t before(std::size_t start) const
    {
        return t_[start - 1] != '\n' ? start - kEntryBytes : containing(start - 1);
    }

    // An entry's text: up to its end or its first NUL byte.
    std::string_view text(std::size_t start) const
    {
        const std::size_t end = end_of(start);
        const void* nul = std::memchr(t_.data() + start, '\0', end - start);
        const std::size_t stop = nul ? static_cast<const char*>(nul) - t_.data() : end;
        return std::string_view(t_).substr(start, stop - start);
    }

    // Fills starts[0..3] with the entries before `start`, oldest first, as
    // far as they exist; returns how many do.
    int entries_before(std::size_t start, std::size_t* starts) const
    {
        int n = 0;
        std::size_t from_known = 0;
        for (std::size_t x = start; n < kUnderTest; ++n) {
            if (x > from_)
                x = before(x);
            else if (from_known < known_.size())
                x = known_[known_.size() - 1 - from_known++];
            else
                break;  // the start of the file
            starts[kUnderTest - 1 - n] = x;
        }
        return n;
    }

    // Remembers up to four entry starts before the next entry the scan
    // goes on from: `starts` holds the entries from `first` to `last`.
    void remember(const std::size_t* starts, int first, int last)
    {
        known_.assign(starts + std::max(first, last - kUnderTest), starts + last);
    }

    // Scans what the buffer holds.  False once no entry of the input can be
    // tested any more; true when the next bytes are needed, with `resume_`
    // the place from which the scan must go on.
    //
    // Every occurrence of a key within one line is a hit of the entry it
    // starts in, also when it runs on into the next entries of its line,
    // unless the entry's text ends before it (at a NUL byte) or the entry
    // was written with an earlier block.  A window that reaches past the
    // start or the end of the file has a blank for each entry missing.
    bool scan_buffer()
    {
        const std::size_t limit = eof_ ? t_.size() : (t_.size() + 1 > longest_ ? t_.size() + 1 - longest_ : 0);
        for (;;) {
            const std::size_t pos = find_next(limit);
            if (pos == npos) {
                resume_ = std::max(from_, limit);
                return true;
            }
            const std::size_t start = containing(pos);
            resume_ = start;

            std::size_t starts[kWindow];
            starts[kUnderTest] = start;
            const int before = entries_before(start, starts + 0);
            const int first = kUnderTest - before;
            if (std::memchr(t_.data() + start, '\0', pos - start) != nullptr) {
                // The key lies past the end of its entry's text.
                const std::size_t next = end_of(start);
                if (next == npos)
                    return true;
                remember(starts, first, kUnderTest + 1);
                from_ = next;
                continue;
            }
            int present = kWindow;  // the entries of the window that the file has
            for (int i = kUnderTest + 1; i < kWindow && present == kWindow; ++i) {
                starts[i] = end_of(starts[i - 1]);
                if (starts[i] == npos || (starts[i] >= t_.size() && !eof_))
                    return true;
                if (starts[i] >= t_.size())
                    present = i;
            }
            const std::size_t after = present == kWindow ? end_of(starts[kWindow - 1]) : t_.size();
            if (after == npos)
                return true;

            if (holds_ != nullptr && !(*holds_)(after)) {
                stopped_ = true;  // the file has shrunk under the map: it ends here
                return false;
            }
            Window window;
            for (int i = 0; i < kWindow; ++i)
                window[i] = i < first || i >= present || starts[i] < blank_end_ ? kBlank : text(starts[i]);
            on_hit_(window);
            from_ = blank_end_ = after;
            remember(starts, first, present);
        }
    }

    // Moves the scan on to the entry at `resume_` (no entry before it holds
    // a key) and drops the bytes that no later window reaches.
    void drop_what_is_done()
    {
        const std::size_t next = resume_ > from_ ? containing(std::min(resume_, t_.size())) : from_;
        if (next > from_) {
            std::size_t starts[kWindow];
            const int before = entries_before(next, starts);
            known_.assign(starts + kUnderTest - before, starts + kUnderTest);
            from_ = next;
        }
        const std::size_t drop = known_.empty() ? from_ : known_.front();
        buf_.keep(t_.substr(drop));
        t_ = buf_;
        from_ -= drop;
        blank_end_ = blank_end_ > drop ? blank_end_ - drop : 0;
        for (std::size_t& k : known_)
            k -= drop;
    }

    std::string_view k1_, k2_;
    std::size_t longest_;
    const HitFn& on_hit_;
    const BetweenFn* between_;
    Buffer buf_;
    std::string_view t_;  // the bytes scanned: the buffer's, or the map's
    const HoldsFn* holds_ = nullptr;
    bool eof_ = false, stopped_ = false;
    std::size_t from_ = 0, blank_end_ = 0, resume_ = 0;
    std::vector<std::size_t> known_;  // up to four entry starts right before from_, oldest first
};

}  // namespace

namespace {

// Leaves the keys that can be found, a key that cannot taking the other's
// place; false when neither can.  An empty key would hit every entry: the
// dialog never lets one be empty.
bool usable(std::string_view& key1, std::string_view& key2)
{
    if (key1.empty() || key2.empty())
        return false;
    const bool one = within_a_line(key1), two = within_a_line(key2);
    if (!one)
        key1 = key2;
    if (!two)
        key2 = key1;
    return one || two;
}

}  // namespace

void set_block_width(int positions) { use_32 = positions != 16 && widest_is_32(); }

void scan(const ReadFn& read, std::string_view key1, std::string_view key2, const HitFn& on_hit, std::size_t chunk)
{
    if (!usable(key1, key2))
        return;
    Scanner(key1, key2, on_hit).run(read, std::max<std::size_t>(chunk, 1));
}

void scan(std::string_view mapped, const HoldsFn& holds, const ReadFn& read, std::string_view key1,
          std::string_view key2, const HitFn& on_hit, const BetweenFn& between, std::size_t chunk)
{
    if (!usable(key1, key2))
        return;
    Scanner(key1, key2, on_hit, &between).run_mapped(mapped, holds, read, std::max<std::size_t>(chunk, 1));
}

void scan(std::string_view text, std::string_view key1, std::string_view key2, const HitFn& on_hit, std::size_t chunk)
{
    std::size_t at = 0;
    scan(
        [&](char* buf, std::size_t n) {
            const std::size_t k = std::min(n, text.size() - at);
            std::memcpy(buf, text.data() + at, k);
            at += k;
            return k;
        },
        key1, key2, on_hit, chunk);
}

}  // namespace log_matcher
