#include "platform/dirsearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/sjis.h"

namespace dos {
namespace {

// "〓", the mark that stands for a character that cannot be shown.
constexpr std::string_view kUnshowable = "\x81\xac";

// The directory part of a search pattern, as a host directory name.
std::string directory_of(const char* pattern)
{
    const std::string host = host_name(pattern);
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// Where the directory itself says the entry is an ordinary file, its kind
// needs no look of its own: a listing of many files saves a call per file.
bool is_ordinary(int dir_fd, const dirent& e)
{
    if (e.d_name[0] == '.')
        return false;
    struct stat st;
    return e.d_type == DT_REG || (::fstatat(dir_fd, e.d_name, &st, 0) == 0 && S_ISREG(st.st_mode));
}

// Asked as the open asks it, with the program's effective rights.
bool may_read(int dir_fd, const dirent& e) { return ::faccessat(dir_fd, e.d_name, R_OK, AT_EACCESS) == 0; }

// The Shift-JIS form of one character, or empty when it has none that
// shows it unchanged: a backslash and the control characters have none in
// a file name either.
std::string shown_character(char32_t u)
{
    if (u == sjis::kBadUtf8 || u < 0x20 || u == 0x7F || u == '\\')
        return {};
    if (u < 0x80)
        return std::string(1, static_cast<char>(u));
    std::string sj = sjis::from_unicode(u);
    return !sj.empty() && sjis::to_utf8(sj) == sjis::utf8(u) ? sj : std::string();
}

// Byte order: std::string compares as unsigned char does.
bool bytes_before(const found_file& a, const found_file& b)
{
    const int by_name = a.name.compare(b.name);
    return by_name < 0 || (by_name == 0 && a.host.compare(b.host) < 0);
}

// The first eight bytes of a name as one number that sorts as they do (a
// shorter name, padded with zero bytes, before a longer one): most
// comparisons of a sort of many names end there.
std::uint64_t head_of(const std::string& name)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return head;
}

// The files in byte order of their names: sorted by their heads and
// places, then each file moved once to its place, in the same vector (a
// second one as large would cost the memory of a large directory again).
void sort_by_name(std::vector<found_file>& files)
{
    struct Key {
        std::uint64_t head;
        std::size_t at;
    };
    std::vector<Key> keys(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        keys[i] = {head_of(files[i].name), i};
    std::sort(keys.begin(), keys.end(), [&files](const Key& a, const Key& b) {
        return a.head != b.head ? a.head < b.head : bytes_before(files[a.at], files[b.at]);
    });
    // Place i takes the file at keys[i].at: each cycle of the permutation
    // is followed once, a place done marked by pointing at itself.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (keys[i].at == i)
            continue;
        found_file first = std::move(files[i]);
        std::size_t to = i;
        for (std::size_t from = keys[to].at; from != i; from = keys[to].at) {
            files[to] = std::move(files[from]);
            keys[to].at = to;
            to = from;
        }
        files[to] = std::move(first);
        keys[to].at = to;
    }
}

// A name of printable ASCII without a backslash shows as it is: most names
// are, and need no look at each character.
bool shows_as_it_is(std::string_view host)
{
    return std::all_of(host.begin(), host.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

// How many entries the listing reads between two looks at the signals: a
// directory of a hundred thousand files takes a while.
constexpr int kEntriesBetweenSignals = 4096;

std::vector<found_file> list_files(const std::string& dir, OpenedByCaller opened_by_caller, const OnFound& on_found)
{
    std::vector<found_file> files;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return files;
    const int fd = ::dirfd(d);
    int count = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++count % kEntriesBetweenSignals == 0)
            pc::act_on_signals();
        if (!is_ordinary(fd, *e))
            continue;
        std::string shown = shown_name(e->d_name);
        if ((opened_by_caller == nullptr || !opened_by_caller(shown)) && !may_read(fd, *e))
            continue;
        files.push_back({std::move(shown), dir == "." ? e->d_name : dir + "/" + e->d_name, files.size()});
        if (on_found)
            on_found(files.back());
    }
    ::closedir(d);
    sort_by_name(files);
    return files;
}

}  // namespace

std::string shown_name(std::string_view host)
{
    if (shows_as_it_is(host))
        return std::string(host);
    std::string name;
    for (std::size_t pos = 0; pos < host.size();) {
        const std::string sj = shown_character(sjis::next_utf8(host, pos));
        name += sj.empty() ? kUnshowable : std::string_view(sj);
    }
    return name;
}

std::vector<found_file> list_directory(const char* pattern, OpenedByCaller opened_by_caller, const OnFound& on_found)
{
    return list_files(directory_of(pattern), opened_by_caller, on_found);
}

int findfirst(const char* pattern, find_t* found, OpenedByCaller opened_by_caller)
{
    found->files = list_files(directory_of(pattern), opened_by_caller, {});
    found->next = 0;
    return findnext(found);
}

int findnext(find_t* found)
{
    if (found->next >= found->files.size()) {
        found->name.clear();
        found->host.clear();
        return -1;
    }
    const found_file& file = found->files[found->next++];
    found->name = file.name;
    found->host = file.host;
    return 0;
}

file_id id_of(const std::string& host)
{
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

namespace {

// Whether the opens still ask that the files' access times stay as they
// are; false on a thread from the first file that the system refused it
// for there.
thread_local bool g_keep_access_times = true;

// The open does not wait (O_NONBLOCK): a FIFO put in the file's place since
// the listing must not hang the walk before its kind has been looked at.
// The flag stays on the handle of an ordinary file, whose reads it does not
// change: clearing it would cost a call into the system for each file.  A
// search does not change the files' access times either (O_NOATIME): each
// file read since it was written would otherwise have its inode written
// back, and a mail spool would read as read.  Only the owner of a file may
// ask that; where the system refuses it, the file and every later one are
// opened without it.
int open_for_search(const std::string& host)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (g_keep_access_times) {
        const int fd = ::open(host.c_str(), kFlags | O_NOATIME);
        if (fd >= 0 || errno != EPERM)
            return fd;
        g_keep_access_times = false;
    }
    return ::open(host.c_str(), kFlags);
}

}  // namespace

opened_file open_found(const std::string& host)
{
    opened_file file;
    const int fd = open_for_search(host);
    if (fd < 0) {
        file.refused = errno == EACCES;
        return file;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return file;
    }
    return {fd, false, {true, st.st_dev, st.st_ino}, static_cast<std::int64_t>(st.st_size)};
}

// Only the faults of the thread's own instructions still reach it; every
// other signal is handled on a thread of the shared table, where the wake-up
// pipe of the handlers lies.  The standard handles are copied, the rest
// closed in the same call (from 3 on): the thread holds no pipe's end open
// that another part of the program may wait to see closed.
void search_on_own_handles()
{
    sigset_t others;
    sigfillset(&others);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&others, fault);
    ::pthread_sigmask(SIG_BLOCK, &others, nullptr);
    ::close_range(3, ~0u, CLOSE_RANGE_UNSHARE);
}

}  // namespace dos
