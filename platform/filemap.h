// A file opened for reading, seen in memory without a copy: the log search
// reads gigabytes once, and taking them straight from the system's page
// cache saves copying every byte into a buffer first.
//
// A file that shrinks while it is mapped would end the program with SIGBUS
// at the first page past its new end.  While a map is open, such a fault
// puts zero bytes in place of the vanished pages instead, and holds() tells
// the reader that the bytes it has seen may no longer be the file's.
#pragma once

#include <cstddef>
#include <string_view>

namespace pc {

class FileMap {
public:
    // Maps the whole of the open file `fd` as its size is now; an empty
    // view when it cannot be mapped (empty, not a plain file, no room, too
    // many maps open), and the caller reads the file the ordinary way.
    // Maps may be opened and closed on any thread.
    explicit FileMap(int fd);
    ~FileMap();
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    std::string_view bytes() const { return {base_, size_}; }

    // Whether the first `end` bytes of the view were the file's when they
    // were read: no page of the map has vanished and the file still reaches
    // `end`.  Asked after reading them.
    bool holds(std::size_t end) const;

    struct Slot;

private:
    int fd_;
    Slot* slot_ = nullptr;
    char* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace pc
