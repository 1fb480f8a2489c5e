// The card file's rollback journal: its bytes, its checksum, and the steps
// that put it on the disk, take it away and roll a card file back with it.
#include "cards/journal.h"

#include <array>
#include <cerrno>

#include "platform/dos.h"

namespace {

constexpr std::size_t HEADER_BYTES = 8 + 4 * 8;
constexpr std::size_t CHECKSUM_BYTES = 4;
// A journal holds the bytes of one store; anything far larger is no journal.
constexpr std::int64_t LARGEST_JOURNAL = 64 << 20;

// CRC-32 (the reflected polynomial 0xEDB88320), built once.
std::uint32_t crc32(std::string_view bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_number(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::uint64_t number_at(std::string_view bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

const card_disk dos_disk = {dos::create, dos::write, dos::commit, dos::truncate, dos::remove, dos::commit_directory};
const card_disk* current_disk = &dos_disk;

// The whole journal file, or nothing when there is none or it cannot be
// read; `present` tells which.
std::string read_journal(const char* card_file, bool* present)
{
    const std::string name = journal_name(card_file);
    const int fd = dos::open_read(name.c_str());
    *present = fd >= 0 || errno != ENOENT;
    if (fd < 0)
        return {};
    std::string bytes;
    const std::int64_t size = dos::file_size(fd);
    if (size > 0 && size <= LARGEST_JOURNAL) {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t got = 0;
        for (int n; got < bytes.size() && (n = dos::read(fd, bytes.data() + got,
                                                         static_cast<unsigned>(bytes.size() - got))) > 0;)
            got += static_cast<std::size_t>(n);
        bytes.resize(got);
    }
    dos::close(fd);
    return bytes;
}

}  // namespace

const card_disk& disk() { return *current_disk; }

void use_disk(const card_disk* replacement) { current_disk = replacement ? replacement : &dos_disk; }

std::string journal_name(const char* card_file) { return std::string(card_file) + JOURNAL_SUFFIX; }

std::string journal_bytes(const store_undo& undo)
{
    std::string out(JOURNAL_MAGIC);
    put_number(out, undo.file, 8);
    put_number(out, static_cast<std::uint64_t>(undo.offset), 8);
    put_number(out, static_cast<std::uint64_t>(undo.size), 8);
    put_number(out, undo.bytes.size(), 8);
    out += undo.bytes;
    put_number(out, crc32(out), 4);
    return out;
}

bool parse_journal(std::string_view bytes, store_undo* undo)
{
    if (bytes.size() < HEADER_BYTES + CHECKSUM_BYTES || bytes.substr(0, 8) != JOURNAL_MAGIC)
        return false;
    const std::uint64_t count = number_at(bytes, 32, 8);
    if (count != bytes.size() - HEADER_BYTES - CHECKSUM_BYTES)
        return false;
    const std::size_t body = bytes.size() - CHECKSUM_BYTES;
    if (number_at(bytes, body, 4) != crc32(bytes.substr(0, body)))
        return false;
    const auto offset = static_cast<std::int64_t>(number_at(bytes, 16, 8));
    const auto size = static_cast<std::int64_t>(number_at(bytes, 24, 8));
    if (offset < 0 || size < 0)
        return false;
    undo->file = number_at(bytes, 8, 8);
    undo->offset = offset;
    undo->size = size;
    undo->bytes.assign(bytes.substr(HEADER_BYTES, count));
    return true;
}

// The journal's name goes on the disk with its directory: a journal whose
// bytes are there but whose name a power cut took away would leave the card
// file's change without its undo.
bool write_journal(const char* card_file, const store_undo& undo)
{
    const std::string name = journal_name(card_file);
    const std::string bytes = journal_bytes(undo);
    const int fd = disk().create(name.c_str());
    if (fd < 0)
        return false;
    bool ok = disk().write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) >= 0 && disk().commit(fd) == 0;
    ok = dos::close(fd) == 0 && ok;
    ok = ok && disk().commit_directory(name.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        disk().remove(name.c_str());
        errno = err;
    }
    return ok;
}

bool remove_journal(const char* card_file)
{
    const std::string name = journal_name(card_file);
    return disk().remove(name.c_str()) == 0 && disk().commit_directory(name.c_str()) == 0;
}

bool roll_back(int handle, const store_undo& undo)
{
    const int err = errno;
    bool ok = true;
    if (!undo.bytes.empty())
        ok = dos::seek(handle, undo.offset) == undo.offset &&
             disk().write(handle, undo.bytes.data(), static_cast<unsigned>(undo.bytes.size())) >= 0;
    ok = disk().truncate(handle, undo.size) == 0 && ok;
    ok = disk().commit(handle) == 0 && ok;
    errno = err;
    return ok;
}

// Only a store holds the lock while its journal exists, so a journal found
// under the lock is one whose store ended without removing it.
journal_found settle_journal(int handle, const char* card_file, bool writable)
{
    bool present = false;
    read_journal(card_file, &present);
    if (!present)
        return journal_found::none;
    const int err = errno;
    if (dos::lock(handle) != 0) {
        errno = err;
        return journal_found::left;
    }
    const std::string bytes = read_journal(card_file, &present);
    journal_found found = journal_found::none;
    if (present) {
        store_undo undo;
        const bool whole = parse_journal(bytes, &undo) && undo.file == dos::file_serial(handle);
        if (whole && !writable)
            found = journal_found::kept;
        else if (whole)
            found = roll_back(handle, undo) && remove_journal(card_file) ? journal_found::rolled_back
                                                                        : journal_found::left;
        else
            found = writable && remove_journal(card_file) ? journal_found::discarded : journal_found::left;
    }
    errno = err;
    return found;
}

bool has_whole_journal(const char* card_file)
{
    bool present = false;
    store_undo undo;
    if (!parse_journal(read_journal(card_file, &present), &undo))
        return false;
    const int fd = dos::open_read(card_file);
    const bool its_own = fd >= 0 && undo.file == dos::file_serial(fd);
    if (fd >= 0)
        dos::close(fd);
    return its_own;
}
