#include "cardsel/log_matcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cardsel/log_keys.h"

namespace log_matcher {
namespace {

const std::string_view kBlank = " ";
using log_keys::npos;

// The bytes read and not yet done with.  Every read lands on a page
// boundary of the buffer: the system copies from its page cache into an
// aligned place several times faster than into one at any other offset.  So
// the few bytes kept from one read to the next sit right before a page
// boundary, and the next read goes there.  Unlike a string it does not
// clear the room it adds for a read, which would cost as much as the read.
// A thread keeps its buffer from one scan to the next: taken and given back
// for each file, a buffer of this size is mapped and unmapped by the
// allocator each time, which costs more than the search of a small file.
class Buffer {
public:
    // Empty, its room kept; a buffer that one input made much larger than
    // usual is given back.
    void clear(std::size_t usual)
    {
        begin_ = size_ = 0;
        if (capacity_ > 4 * usual) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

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
    Scanner(std::string_view k1, std::string_view k2, Sink& sink, Buffer& buf)
        : keys_(k1, k2), sink_(sink), buf_(buf)
    {
    }

    // Scans the source's bytes in memory where they lie, asking it whether
    // they still are the file's before each of their hits, then goes on
    // with what its reads bring.  The bytes kept for the windows that reach
    // past the memory are copied before the last question, so they too are
    // known to be the file's.
    void run(Source& source, std::size_t chunk)
    {
        source_ = &source;
        const std::string_view start = source.in_memory();
        if (!start.empty()) {
            t_ = start;
            in_memory_ = true;
            const bool more = scan_buffer();
            in_memory_ = false;
            if (!more)
                return;
            drop_what_is_done();
            if (!source.holds(start.size()))
                return;
        }
        for (;;) {
            if (!go_on())
                return;
            const std::size_t got = source.read(buf_.room(chunk), chunk);
            buf_.grow(got);
            t_ = buf_;
            eof_ = got == 0;
            if (!scan_buffer() || eof_)
                return;
            drop_what_is_done();
        }
    }

private:
    bool go_on()
    {
        stopped_ = stopped_ || !sink_.between();
        return !stopped_;
    }

    // The key finder from from_, a block at a time, asking the sink before
    // each block whether to go on.
    std::size_t find_next(std::size_t limit)
    {
        for (std::size_t at = from_; at < limit;) {
            if (!go_on())
                return npos;
            const std::size_t stop = limit - at > kBlockBytes ? at + kBlockBytes : limit;
            if (const std::size_t pos = log_keys::find_either(t_, keys_, at, stop); pos != npos)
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
        const std::size_t longest = keys_.longest;
        const std::size_t limit = eof_ ? t_.size() : (t_.size() + 1 > longest ? t_.size() + 1 - longest : 0);
        for (;;) {
            const std::size_t pos = find_next(limit);
            if (stopped_)
                return false;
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

            if (in_memory_ && !source_->holds(after))
                return false;  // the file has shrunk under the map: it ends here
            Window window;
            for (int i = 0; i < kWindow; ++i)
                window[i] = i < first || i >= present || starts[i] < blank_end_ ? kBlank : text(starts[i]);
            if (!sink_.hit(window)) {
                stopped_ = true;
                return false;
            }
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

    log_keys::Keys keys_;
    Sink& sink_;
    Buffer& buf_;
    Source* source_ = nullptr;
    std::string_view t_;  // the bytes scanned: the buffer's, or the source's in memory
    bool in_memory_ = false, eof_ = false, stopped_ = false;
    std::size_t from_ = 0, blank_end_ = 0, resume_ = 0;
    std::vector<std::size_t> known_;  // up to four entry starts right before from_, oldest first
};

const char* const kFaultTexts[] = {
    nullptr,
    "input file open error !!\n",
    "memory allocation error !!\n",
    "output file open error !!\n",
    "output file write error !!\n",
};

}  // namespace

void scan(Source& source, std::string_view key1, std::string_view key2, Sink& sink, std::size_t chunk)
{
    if (!log_keys::usable(key1, key2))
        return;
    thread_local Buffer buffer;
    chunk = std::max<std::size_t>(chunk, 1);
    buffer.clear(kChunkBytes);
    Scanner(key1, key2, sink, buffer).run(source, chunk);
}

std::size_t TextSource::read(char* buf, std::size_t n)
{
    const std::size_t k = std::min(n, text_.size());
    std::memcpy(buf, text_.data(), k);
    text_.remove_prefix(k);
    return k;
}

const char* text_of(Fault fault) { return kFaultTexts[static_cast<int>(fault)]; }

}  // namespace log_matcher
