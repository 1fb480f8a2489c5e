// A recorded disk for the tests of both card stores: the card file's layer
// writes through it (cards/journal.h), it passes every call on to the DOS
// services and keeps what changed the disk: creates, writes, syncs,
// truncates, removals and syncs of the directory.  The record is then
// replayed as a power cut would leave the disk at any moment of it.
//
// The model of the disk: what a sync of a file put there stays; of what the
// program wrote since, any part may be on the disk or not, sector by sector
// (512 bytes), and so may a cut of the file's length.  A file created or
// removed is so on the disk only once its directory was synced, else it
// may be either way.  The crash points are every prefix of the record, and
// at each every subset of what was not yet synced.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cards/journal.h"
#include "platform/dos.h"
#include "support.h"

namespace recorded {

constexpr std::int64_t SECTOR = 512;

struct Op {
    enum Kind { create, write, commit, truncate, remove, commit_directory } kind;
    std::string file;  // the name in the test's directory
    std::int64_t at = 0;
    std::string bytes;
};

inline std::vector<Op>& log()
{
    static std::vector<Op> ops;
    return ops;
}

// The call of the record to fail with EIO, counted from 0; -1 for none.
inline int& failing_call()
{
    static int n = -1;
    return n;
}

inline std::string base_name(const std::string& path) { return std::filesystem::path(path).filename(); }

inline std::string name_of(int handle)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    return base_name(std::filesystem::read_symlink(link));
}

// The writes and syncs since the recording began, which failing_call counts.
inline int& calls()
{
    static int n = 0;
    return n;
}

// True when this call is the one to fail.
inline bool fails() { return calls()++ == failing_call(); }

inline const card_disk kDisk = {
    [](const char* path) {
        const int fd = dos::create(path);
        if (fd >= 0)
            log().push_back({Op::create, base_name(dos::host_name(path)), 0, {}});
        return fd;
    },
    [](int handle, const void* buf, unsigned n) {
        if (fails()) {
            errno = EIO;
            return -1;
        }
        const std::int64_t at = dos::position(handle);
        const int rc = dos::write(handle, buf, n);
        if (rc >= 0)
            log().push_back({Op::write, name_of(handle), at, std::string(static_cast<const char*>(buf), n)});
        return rc;
    },
    [](int handle) {
        if (fails()) {
            errno = EIO;
            return -1;
        }
        const int rc = dos::commit(handle);
        if (rc == 0)
            log().push_back({Op::commit, name_of(handle), 0, {}});
        return rc;
    },
    [](int handle, std::int64_t size) {
        const int rc = dos::truncate(handle, size);
        if (rc == 0)
            log().push_back({Op::truncate, name_of(handle), size, {}});
        return rc;
    },
    [](const char* path) {
        const int rc = dos::remove(path);
        if (rc == 0)
            log().push_back({Op::remove, base_name(dos::host_name(path)), 0, {}});
        return rc;
    },
    [](const char* path) {
        if (fails()) {
            errno = EIO;
            return -1;
        }
        const int rc = dos::commit_directory(path);
        if (rc == 0)
            log().push_back({Op::commit_directory, "", 0, {}});
        return rc;
    },
};

// Records the calls of the card file's layer while it lives.
class Recording {
public:
    Recording()
    {
        log().clear();
        calls() = 0;
        use_disk(&kDisk);
    }
    ~Recording()
    {
        use_disk(nullptr);
        failing_call() = -1;
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// The calls of `run`, with the write or sync numbered `failing` (from 0)
// failing with EIO; -1 for none.
inline std::vector<Op> record(const std::function<void()>& run, int failing = -1)
{
    Recording recording;
    failing_call() = failing;
    run();
    return log();
}

// The files of a directory by name; a name that is not there is no file.
using Files = std::map<std::string, std::string>;

inline Files files_in(const std::string& dir)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().filename()] = file_bytes(entry.path());
    return files;
}

// A file that stays is written over in place: it is the same file, with
// the serial number its journal names.
inline void put_files(const std::string& dir, const Files& files)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && !files.count(entry.path().filename()))
            std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : files)
        write_file(dir + "/" + name, bytes);
}

// A change that a sync has not yet made certain.
struct Piece {
    enum Kind { data, cut, made, gone } kind;
    std::string file;
    std::int64_t at = 0;
    std::string bytes;
};

// The disk as far as syncs made it certain: the contents of the files, and
// which names the directory holds.
struct Disk {
    Files contents;
    std::set<std::string> names;

    void apply(const Piece& p)
    {
        std::string& c = contents[p.file];
        switch (p.kind) {
        case Piece::data:
            if (static_cast<std::int64_t>(c.size()) < p.at + static_cast<std::int64_t>(p.bytes.size()))
                c.resize(static_cast<std::size_t>(p.at) + p.bytes.size(), '\0');
            c.replace(static_cast<std::size_t>(p.at), p.bytes.size(), p.bytes);
            break;
        case Piece::cut:
            c.resize(static_cast<std::size_t>(p.at), '\0');
            break;
        case Piece::made:
            names.insert(p.file);
            break;
        case Piece::gone:
            names.erase(p.file);
            break;
        }
    }

    Files files() const
    {
        Files out;
        for (const std::string& n : names)
            out[n] = contents.count(n) ? contents.at(n) : std::string();
        return out;
    }
};

// A write in sector pieces, each on the disk or not by itself.
inline void add_sectors(const Op& op, std::vector<Piece>* pending)
{
    std::int64_t at = op.at;
    const std::int64_t end = op.at + static_cast<std::int64_t>(op.bytes.size());
    while (at < end) {
        const std::int64_t next = std::min(end, (at / SECTOR + 1) * SECTOR);
        pending->push_back({Piece::data, op.file, at,
                            op.bytes.substr(static_cast<std::size_t>(at - op.at), static_cast<std::size_t>(next - at))});
        at = next;
    }
}

// What is certain and what is pending after the first `k` calls.
inline void replay(const Files& before, const std::vector<Op>& ops, std::size_t k, Disk* disk,
                   std::vector<Piece>* pending)
{
    disk->contents = before;
    disk->names.clear();
    for (const auto& [name, bytes] : before)
        disk->names.insert(name);
    pending->clear();
    for (std::size_t i = 0; i < k; ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::create:
            disk->contents[op.file].clear();
            pending->push_back({Piece::made, op.file, 0, {}});
            break;
        case Op::write:
            add_sectors(op, pending);
            break;
        case Op::truncate:
            pending->push_back({Piece::cut, op.file, op.at, {}});
            break;
        case Op::remove:
            pending->push_back({Piece::gone, op.file, 0, {}});
            break;
        case Op::commit:
        case Op::commit_directory: {
            const bool of_names = op.kind == Op::commit_directory;
            std::vector<Piece> left;
            for (const Piece& p : *pending) {
                const bool names = p.kind == Piece::made || p.kind == Piece::gone;
                if (names == of_names && (of_names || p.file == op.file))
                    disk->apply(p);
                else
                    left.push_back(p);
            }
            *pending = std::move(left);
            break;
        }
        }
    }
}

// Calls `check` with the files of every crash point of `ops`, which ran on
// the directory that held `before`.  Up to 2^max_pending subsets of what
// was pending are tried each; beyond, the prefixes of the pending changes
// and `sampled` random subsets.  Returns the count of crash points.
inline long for_each_crash(const Files& before, const std::vector<Op>& ops,
                           const std::function<void(const Files&)>& check, int max_pending = 12,
                           int sampled = 256)
{
    std::mt19937 random(20260303);
    long points = 0;
    for (std::size_t k = 0; k <= ops.size(); ++k) {
        Disk disk;
        std::vector<Piece> pending;
        replay(before, ops, k, &disk, &pending);
        const std::size_t n = pending.size();
        std::vector<std::vector<bool>> subsets;
        if (n <= static_cast<std::size_t>(max_pending)) {
            for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << n); ++bits) {
                std::vector<bool> s(n);
                for (std::size_t i = 0; i < n; ++i)
                    s[i] = bits >> i & 1;
                subsets.push_back(s);
            }
        } else {
            for (std::size_t len = 0; len <= n; ++len) {
                std::vector<bool> s(n, false);
                std::fill(s.begin(), s.begin() + static_cast<long>(len), true);
                subsets.push_back(s);
            }
            std::bernoulli_distribution coin(0.5);
            for (int i = 0; i < sampled; ++i) {
                std::vector<bool> s(n);
                for (std::size_t j = 0; j < n; ++j)
                    s[j] = coin(random);
                subsets.push_back(s);
            }
        }
        for (const std::vector<bool>& s : subsets) {
            Disk cut = disk;
            for (std::size_t i = 0; i < n; ++i)
                if (s[i])
                    cut.apply(pending[i]);
            SCOPED_TRACE("crash after call " + std::to_string(k) + " of " + std::to_string(ops.size()));
            check(cut.files());
            ++points;
            if (::testing::Test::HasFatalFailure())
                return points;
        }
    }
    return points;
}

// The kinds of the calls, in order, for the tests of the order of syncs.
inline std::string kinds(const std::vector<Op>& ops)
{
    static const char* names[] = {"create ", "write ", "commit ", "truncate ", "remove ", "commit_directory "};
    std::string out;
    for (const Op& op : ops)
        out += std::string(names[op.kind]) + (op.file.empty() ? "" : op.file + " ");
    return out;
}

// The length of a long sweep, from the environment (CRASH_SWEEP=1 in the
// sanitizer build), else the quick one of every test run.
inline bool long_sweep() { return std::getenv("CRASH_SWEEP") != nullptr; }

}  // namespace recorded
