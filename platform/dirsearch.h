// The directory search of DOS: find-first and find-next over the ordinary
// files of a directory.
//
// The files are those a program could open and read: ordinary files (no
// directories, devices or sockets) that the user may read and that are not
// hidden (no leading dot).  A search may leave the test of the right to
// read to its own open, for the files it opens anyway (see findfirst).  Each comes with two names: the Shift-JIS name
// that shows it, and the host name that opens it.  A host name that
// Shift-JIS cannot show unchanged is shown with "〓" in place of each
// character that has no Shift-JIS form, each byte that is no UTF-8, each
// control character and each backslash (which would read as a directory);
// its host name still opens it, so no file is left out.  They come sorted by
// the names shown, in byte order (ties by the host names), so a walk is the
// same from run to run whatever order the host file system keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct found_file {
    std::string name;  // Shift-JIS, as shown
    std::string host;  // the host path that opens it, from the current directory
    std::size_t read_at = 0;  // its place in the directory's own order, from 0
};

struct find_t {
    std::string name;  // Shift-JIS name of the file found, as shown
    std::string host;  // its host path, from the current directory
    // The snapshot the search walks through.
    std::vector<found_file> files;
    std::size_t next = 0;
};

// The files whose right to read the caller tests by its own open, by their
// names as shown: they are listed without that test, which would cost a
// call into the system for each of them.
using OpenedByCaller = bool (*)(const std::string& shown);

// Starts a search of the directory of `pattern` ("*.*", "dir\*.*"; the name
// part always stands for every file).  0 when a file was found, -1 when the
// directory has none or cannot be read.
int findfirst(const char* pattern, find_t* found, OpenedByCaller opened_by_caller = nullptr);
// The next file of the same search: 0, or -1 after the last one.
int findnext(find_t* found);

// Called for each file as the listing reads it, in the directory's own
// order, before the files are sorted: a caller may start on them while the
// rest of a large directory is read.
using OnFound = std::function<void(const found_file&)>;
// The files of the directory of `pattern`, sorted as findfirst gives them;
// empty when it has none or cannot be read.
std::vector<found_file> list_directory(const char* pattern, OpenedByCaller opened_by_caller, const OnFound& on_found);

// The Shift-JIS name that shows the host file name `host` (UTF-8 as far as
// it is any), with the replacements above.
std::string shown_name(std::string_view host);

// What tells one existing file from another, whatever names lead to it.
struct file_id {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    bool operator==(const file_id&) const = default;
};
// The file the host path leads to now; none (exists false) when it leads
// nowhere.
file_id id_of(const std::string& host);

// A file found and opened for reading, with what the open learnt of it.
struct opened_file {
    int handle = -1;
    bool refused = false;  // not opened because the user may not read it
    file_id id;
    std::int64_t size = 0;
};
// Opens a file found, by its host path: handle -1 when it cannot be opened
// (also when it is no longer an ordinary file), and refused when that is
// for want of the right to read it.
opened_file open_found(const std::string& host);

// Makes the calling thread, one that only opens, reads and closes files
// found, a searcher of its own: it gets a handle table of its own, so that
// its opens and closes take no lock that the process's other threads
// share, and the signals meant for the process go to those other threads.
// The new table holds only the standard input, output and error of the
// shared one (what a fault's handler writes to); a handle the thread opens
// stays its own and must be closed by it.  Where the system cannot part
// the tables the thread goes on with the shared one.
void search_on_own_handles();

}  // namespace dos
