// The card file's primitives, the same for both programs: opening it without
// ever replacing it, its lock, and storing whole records or nothing.
#include "cards/cardfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/sjis.h"

// The card file, opened for reading and writing.  Only a file that does not
// exist yet is created: anything else that stops the open (a directory, a
// file without permission, a FIFO) is reported to the caller instead of
// being replaced by a new, empty card file.  -1 when no handle can be had.
int open_card_file(const char* file_name)
{
    int fd = dos::open_rw(file_name);
    if (fd < 0 && errno == ENOENT) {
        // A journal beside a card file that is not there belongs to no card.
        disk().remove(journal_name(file_name).c_str());
        const int created = disk().create(file_name);
        if (created < 0 || dos::close(created) != 0 || disk().commit_directory(file_name) != 0)
            return -1;
        fd = dos::open_rw(file_name);
    }
    if (fd >= 0)
        settle_journal(fd, file_name, true);
    return fd;
}

namespace {

// The errors of an open for writing that refuse the writing only: no
// permission to write, a file made immutable, a read-only mount.
bool refuses_writing(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

// A card file that can no longer be written is still read: only the stores
// fail, each with its message, while every card stays on view.
int open_card_file_to_read(const char* file_name)
{
    const int fd = open_card_file(file_name);
    if (fd >= 0 || !refuses_writing(errno))
        return fd;
    const int err = errno;
    const int read_only = dos::open_read(file_name);
    if (read_only < 0)
        errno = err;
    else
        settle_journal(read_only, file_name, false);
    return read_only;
}

// The file is opened for reading to see that it can be; errno stays that
// of the open that failed, whose reason a write error would tell.
bool read_only_refusal(const char* file_name, int err)
{
    bool readable = false;
    if (refuses_writing(err)) {
        const int fd = dos::open_read(file_name);
        readable = fd >= 0;
        if (readable)
            dos::close(fd);
    }
    errno = err;
    return readable;
}

bool card_file_is_read_only(const char* file_name)
{
    const int fd = dos::open_rw(file_name);
    if (fd < 0)
        return read_only_refusal(file_name, errno);
    dos::close(fd);
    return false;
}

// The system's own words, except where they would mislead: a FIFO or a
// device is refused because it is not a card file at all.  The text comes
// in the locale's encoding and goes to the user in Shift-JIS.
std::string open_failure_reason(int err)
{
    if (err == ENODEV)
        return "not a regular file";
    return sjis::from_utf8(std::strerror(err));
}

namespace {

// "WHAT (NAME) : reason", the farewell text of a failure on the card file.
std::string failure_text(const char* what, const char* file_name, int err)
{
    return std::string(what) + " (" + file_name + ") : " + open_failure_reason(err);
}

}  // namespace

void end_on_open_failure(const char* file_name, int err)
{
    pc::leave_message(failure_text("オープンエラー", file_name, err));
    pc::terminate(1);
}

void open_error_exit(const char* file_name, int err, const open_error_screen& screen)
{
    screen.print("オープンエラー (%s) ", file_name);
    screen.wait_key();
    end_on_open_failure(file_name, err);
}

void note_write_failure(const char* file_name, int err)
{
    pc::leave_message(failure_text("書き込みエラー", file_name, err));
}

bool lock_card_file(int fd) { return dos::lock(fd) == 0; }

std::int64_t whole_records(int fd)
{
    const std::int64_t size = dos::file_size(fd);
    return size < 0 ? -1 : size / static_cast<std::int64_t>(CARD_SIZE);
}

namespace {

bool keep_for_undo(int fd, std::int64_t offset, std::int64_t length, store_undo* undo)
{
    undo->file = dos::file_serial(fd);
    undo->size = dos::file_size(fd);
    undo->offset = offset;
    undo->bytes.clear();
    if (undo->size < 0)
        return false;
    const std::int64_t kept = std::min(length, undo->size - offset);
    if (kept <= 0)
        return true;
    undo->bytes.resize(static_cast<std::size_t>(kept));
    return dos::seek(fd, offset) == offset &&
           dos::read(fd, undo->bytes.data(), static_cast<unsigned>(kept)) == kept;
}

}  // namespace

// A journal left by a store that no program finished is settled first: the
// bytes kept must be those of whole cards.
bool begin_change(int fd, const char* file_name, std::int64_t offset, std::int64_t length, store_undo* undo)
{
    if (settle_journal(fd, file_name, true) == journal_found::left) {
        errno = EEXIST;
        return false;
    }
    return keep_for_undo(fd, offset, length, undo) && write_journal(file_name, *undo);
}

bool write_record(int fd, const c_data* card)
{
    return disk().write(fd, card, CARD_SIZE) == static_cast<int>(CARD_SIZE);
}

// A store is the writing program's only copy of the card, so it counts only
// once every byte is on the disk and the journal that would undo it is gone
// for good.
bool finish_change(int fd, const char* file_name, const store_undo& undo)
{
    if (disk().commit(fd) == 0 && remove_journal(file_name))
        return true;
    undo_change(fd, file_name, undo);
    return false;
}

// errno stays that of the failed store, whose reason the user is told.
void undo_change(int fd, const char* file_name, const store_undo& undo)
{
    const int err = errno;
    if (roll_back(fd, undo))
        remove_journal(file_name);
    errno = err;
}

// The lock is taken here as well, so that a store of one record is safe
// by itself; a handle that holds the lock already simply keeps it.
bool put_record(int fd, const char* file_name, const c_data* card)
{
    const std::int64_t at = dos::position(fd);
    store_undo undo;
    if (at < 0 || !lock_card_file(fd) || !begin_change(fd, file_name, at, CARD_SIZE, &undo))
        return false;
    if (dos::seek(fd, at) == at && write_record(fd, card))
        return finish_change(fd, file_name, undo);
    undo_change(fd, file_name, undo);
    return false;
}

std::int64_t record_offset(std::int64_t number)
{
    const std::int64_t offset = (number - 1) * static_cast<std::int64_t>(CARD_SIZE);
    return number <= 0 || offset > LARGEST_RECORD_OFFSET ? -1 : offset;
}

// A whole record is read even where the system hands it over in pieces;
// fewer bytes come only from the end of the file.
int read_record(int fd, c_data* card)
{
    char* bytes = reinterpret_cast<char*>(card);
    c_data partial;
    char* into = reinterpret_cast<char*>(&partial);
    int got = 0;
    while (got < static_cast<int>(CARD_SIZE)) {
        const int n = dos::read(fd, into + got, static_cast<unsigned>(CARD_SIZE - got));
        if (n < 0 && got == 0)
            return -1;
        if (n <= 0)
            break;
        got += n;
    }
    if (got == static_cast<int>(CARD_SIZE))
        std::memcpy(bytes, into, CARD_SIZE);
    else if (got > 0)
        std::memset(bytes, 0, CARD_SIZE);
    return got;
}
