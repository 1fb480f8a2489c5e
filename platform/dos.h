// The DOS services of the machine: files through a DOS-style path layer, the
// current directory, and the system date.
//
// Paths are Shift-JIS and may carry a drive prefix "X:" and backslashes; the
// path layer turns them into host file names.  Opening never truncates an
// existing file, and a write counts only when every byte of it was written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dos {

// Opens an existing file for reading and writing; never creates one, and
// refuses anything but a regular file (a directory, a FIFO, a device), which
// could never end or would block the open.  Returns a handle, or -1 with
// errno telling why (ENOENT when there is no such file, EISDIR for a
// directory, ENODEV for anything else that is not a regular file).
int open_rw(const char* path);

// Opens an existing regular file for reading only, as open_rw does.
int open_read(const char* path);

// Creates a new, empty, ordinary file and returns a handle open for reading
// and writing, or -1.  An existing file is never truncated or replaced: its
// name makes the create fail.
int create(const char* path);

// Closes a handle; -1 when the system reports an error (a write that failed late).
int close(int handle);

// Moves to `offset` from the start; returns the new position, or -1.
std::int64_t seek(int handle, std::int64_t offset);
// The handle's position, or -1.
std::int64_t position(int handle);

// Reads up to n bytes; returns the count, 0 at the end of the file, -1 on error.
int read(int handle, void* buf, unsigned n);

// Writes n bytes; returns n when all of them were written, -1 otherwise.
int write(int handle, const void* buf, unsigned n);

// Puts the file's data on the disk; 0, or -1 on failure.
int commit(int handle);

// The length of the open file in bytes, or -1.
std::int64_t file_size(int handle);

// The serial number of the open file on its file system (its inode), which
// stays the file's while it lives and is written in place; 0 when unknown.
std::uint64_t file_serial(int handle);

// Cuts the open file to `size` bytes; 0, or -1.
int truncate(int handle, std::int64_t size);

// Removes a file; 0, or -1 with errno telling why.
int remove(const char* path);

// Puts the directory that holds `path` on the disk, so that a file created
// or removed there keeps being so after a power cut; 0, or -1.
int commit_directory(const char* path);

// Waits until this handle holds the file's exclusive lock, which the close
// of the handle gives up again; 0, or -1 when the file system has no locks.
int lock(int handle);

// Opens a file to append to, creating it when there is none: an existing
// file is opened, never replaced, also one that another program creates
// meanwhile.  A handle, or -1.
int open_append(const char* path);

// Appends `bytes` at the file's real end, as the disk has it at that moment,
// under the file's exclusive lock, given up again afterwards: another
// program appending to the same file the same way waits, so neither loses
// the other's bytes and no two appends mix (where the file system has no
// locks, the bytes are appended all the same).  `separator` goes before
// them where the file holds something; a file that ends in the end-of-file
// mark 0x1A has the separator and the bytes written over the mark.  0, or
// -1 when the file's end could not be looked at or not every byte was
// written.
int append_at_end(int handle, std::string_view separator, std::string_view bytes);

// Whether a DOS path begins with a drive prefix: a letter of either case
// and a colon ("A:", "c:\dir").
bool has_drive_prefix(std::string_view path);

// The host file name of a DOS path: drive prefix dropped, backslashes turned
// into slashes, Shift-JIS converted to the host's encoding.  A path that
// starts with a directory's text from current_directory leads to that very
// directory, even where the text could not hold its name.
std::string host_name(const char* dos_path);

// The current drive and directory as DOS sees it: "A:\" and the host path
// with backslashes ("A:\home\user"); at the root only "A:\".  Shift-JIS.
// A name Shift-JIS cannot hold loses its characters in the text, and a
// backslash in a name reads as a separator; the path layer remembers such a
// text with the host directory it came from, the first directory first, so
// that "CD " with the text, and every file under it, still lead there.
std::string current_directory();

struct Date {
    int year;   // e.g. 2026
    int month;  // 1-12
    int day;    // 1-31
};

// Today's date from the system clock, or from the clock set by tests.
Date get_date();
void set_clock(std::function<Date()> clock);  // nullptr: the system clock again

}  // namespace dos
