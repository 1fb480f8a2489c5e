// A deck's records, and the card file written from them.
#include "tools/deck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace deck {
namespace {

// Returns only once every byte is written or a call fails; pwrite may take fewer bytes than asked,
// so the loop resumes behind those done. On a failed call errno still holds the reason, for
// cannot().
bool write_at(int fd, const std::string& bytes, off_t offset)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Record blank_record(long number)
{
    const c_data card = blank_card_numbered(number);
    Record r;
    std::memcpy(r.data(), &card, r.size());
    return r;
}

// Reads errno as it stands, so call it before anything else can change it.
std::string cannot(const char* what, const std::string& path)
{
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

Record ParseResult::record_at(long place) const
{
    if (const auto it = cards.find(place); it != cards.end())
        return it->second;
    // Finds the first run that begins after the place, so only the run before it can hold the
    // place; this needs the runs in order. With runs 3-5 and 9-12, place 4 finds 9-12, steps back
    // to 3-5 and gives NULs, while place 7 gives a blank card.
    const auto run = std::upper_bound(unwritten.begin(), unwritten.end(), place,
                                      [](long p, const std::pair<long, long>& r) { return p < r.first; });
    if (run != unwritten.begin() && std::prev(run)->second >= place)
        return Record{};
    return blank_record(place);
}

std::string ParseResult::bytes() const
{
    std::string out;
    for (long n = 1; n <= places; ++n) {
        const Record r = record_at(n);
        out.append(r.data(), r.size());
    }
    return out;
}

std::string write_card_file(int fd, const std::string& path, const ParseResult& deck)
{
    // The places between two unwritten runs are written together, a chunk
    // at a time; the runs themselves are passed over.
    std::vector<std::pair<long, long>> written;
    // First place not yet assigned: with 10 places and the unwritten run 3-5, the written runs are
    // 1-2 and 6-10.
    long next = 1;
    for (const auto& [first, last] : deck.unwritten) {
        if (first > next)
            written.emplace_back(next, first - 1);
        next = last + 1;
    }
    if (next <= deck.places)
        written.emplace_back(next, deck.places);
    std::string chunk;
    for (const auto& [first, last] : written) {
        for (long n = first; n <= last; n += kChunkRecords) {
            chunk.clear();
            for (long m = n; m <= std::min(last, n + kChunkRecords - 1); ++m) {
                const Record r = deck.record_at(m);
                chunk.append(r.data(), r.size());
            }
            // Places count from 1, so place 1 lies at offset 0.
            if (!write_at(fd, chunk, static_cast<off_t>(n - 1) * kRecordSize))
                return cannot("write", path);
        }
    }
    // Nothing is written for an unwritten run at the end, so the file gets its full length here.
    if (::ftruncate(fd, static_cast<off_t>(deck.places) * kRecordSize) != 0 || ::fsync(fd) != 0)
        return cannot("write", path);
    return {};
}

}  // namespace deck
