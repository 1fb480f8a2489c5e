#include "platform/filemap.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace pc {

// The open maps, for the fault handler: the log search keeps a few files
// open at once, and a file past them all is read instead of mapped.
struct FileMap::Slot {
    std::atomic<bool> used{false};
    std::atomic<char*> base{nullptr};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> vanished{false};
};

namespace {

constexpr int kSlots = 64;
FileMap::Slot g_slots[kSlots];
struct sigaction g_previous;
std::once_flag g_installed;

std::size_t page_size()
{
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A fault inside a map: the file has shrunk under it.  Zero pages from the
// fault to the end of the map let the reader go on to where it asks
// holds().  Any other fault is not ours: the previous handling comes back
// and the faulting access runs into it again.
void on_bus_error(int, siginfo_t* info, void*)
{
    char* const at = static_cast<char*>(info->si_addr);
    for (FileMap::Slot& slot : g_slots) {
        char* const base = slot.base.load();
        const std::size_t length = slot.length.load();
        if (base == nullptr || at < base || at >= base + length)
            continue;
        char* const page = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) & ~(page_size() - 1));
        if (::mmap(page, static_cast<std::size_t>(base + length - page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.vanished = true;
            return;
        }
        break;
    }
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

void install_handler()
{
    page_size();  // sysconf is no call for a signal handler
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

FileMap::Slot* take_slot()
{
    for (FileMap::Slot& slot : g_slots) {
        bool free = false;
        if (slot.used.compare_exchange_strong(free, true))
            return &slot;
    }
    return nullptr;
}

}  // namespace

FileMap::FileMap(int fd) : fd_(fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    std::call_once(g_installed, install_handler);
    slot_ = take_slot();
    if (slot_ == nullptr)
        return;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        slot_->used = false;
        slot_ = nullptr;
        return;
    }
    ::madvise(p, size, MADV_SEQUENTIAL);
    base_ = static_cast<char*>(p);
    size_ = size;
    // The map's whole pages: the handler replaces pages, not bytes.
    slot_->vanished = false;
    slot_->length = (size + page_size() - 1) / page_size() * page_size();
    slot_->base = base_;
}

FileMap::~FileMap()
{
    if (slot_ == nullptr)
        return;
    slot_->base = nullptr;
    slot_->length = 0;
    ::munmap(base_, size_);
    slot_->used = false;
}

bool FileMap::holds(std::size_t end) const
{
    struct stat st;
    return slot_ != nullptr && !slot_->vanished.load() && ::fstat(fd_, &st) == 0 &&
           static_cast<std::size_t>(st.st_size) >= end;
}

}  // namespace pc
