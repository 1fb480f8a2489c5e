#include "platform/filemap.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace pc {
namespace {

// The open map, for the fault handler.
std::atomic<char*> g_base{nullptr};
std::atomic<std::size_t> g_length{0};
std::atomic<bool> g_vanished{false};
struct sigaction g_previous;

std::size_t page_size()
{
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A fault inside the map: the file has shrunk under it.  Zero pages from
// the fault to the end of the map let the reader go on to where it asks
// holds().  Any other fault is not ours: the previous handling comes back
// and the faulting access runs into it again.
void on_bus_error(int, siginfo_t* info, void*)
{
    char* const base = g_base.load();
    char* const at = static_cast<char*>(info->si_addr);
    const std::size_t length = g_length.load();
    if (base != nullptr && at >= base && at < base + length) {
        char* const page =
            reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) & ~(page_size() - 1));
        if (::mmap(page, static_cast<std::size_t>(base + length - page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g_vanished = true;
            return;
        }
    }
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

}  // namespace

FileMap::FileMap(int fd) : fd_(fd)
{
    struct stat st;
    if (g_base.load() != nullptr || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return;
    ::madvise(p, size, MADV_SEQUENTIAL);
    base_ = static_cast<char*>(p);
    size_ = size;
    // The map's whole pages: the handler replaces pages, not bytes.
    g_length = (size + page_size() - 1) / page_size() * page_size();
    g_vanished = false;
    g_base = base_;
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

FileMap::~FileMap()
{
    if (base_ == nullptr)
        return;
    ::sigaction(SIGBUS, &g_previous, nullptr);
    g_base = nullptr;
    ::munmap(base_, size_);
}

bool FileMap::holds(std::size_t end) const
{
    struct stat st;
    return !g_vanished.load() && ::fstat(fd_, &st) == 0 && static_cast<std::size_t>(st.st_size) >= end;
}

}  // namespace pc
