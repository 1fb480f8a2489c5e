// The directory search of DOS: find-first and find-next over the ordinary
// files of a directory.
//
// The files are those a program could open and read: ordinary files (no
// directories, devices or sockets) that the user may read and that are not
// hidden (no leading dot).  They come sorted by their Shift-JIS names in
// byte order, so a walk is the same from run to run whatever order the host
// file system keeps.  A host name that Shift-JIS cannot carry unchanged, or
// one holding a backslash, is left out: the name delivered could not open it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dos {

struct find_t {
    std::string name;  // Shift-JIS name of the file found
    // The snapshot the search walks through.
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Starts a search of the directory of `pattern` ("*.*", "dir\*.*"; the name
// part always stands for every file).  0 when a file was found, -1 when the
// directory has none or cannot be read.
int findfirst(const char* pattern, find_t* found);
// The next file of the same search: 0, or -1 after the last one.
int findnext(find_t* found);

// Whether two DOS paths name the same existing file.
bool same_file(const char* path_a, const char* path_b);

}  // namespace dos
