// The card file's primitives, the same for both programs: opening it without
// ever replacing it, and storing one whole record.
#include "cards/cardfile.h"

#include <cerrno>

#include "platform/dos.h"

// The card file, opened for reading and writing.  Only a file that does not
// exist yet is created: anything else that stops the open (a directory, a
// file without permission) is reported to the caller instead of being
// replaced by a new, empty card file.  -1 when no handle can be had.
int open_card_file(const char* file_name)
{
    const int fd = dos::open_rw(file_name);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const int created = dos::create(file_name);
    if (created < 0 || dos::close(created) != 0)
        return -1;
    return dos::open_rw(file_name);
}

// A store is the writing program's only copy of the card, so it counts only
// once every byte is on the disk.
bool put_record(int fd, const c_data* card)
{
    return dos::write(fd, card, CARD_SIZE) == static_cast<int>(CARD_SIZE) && dos::commit(fd) == 0;
}


std::int64_t record_offset(std::int64_t number)
{
    const std::int64_t offset = (number - 1) * static_cast<std::int64_t>(CARD_SIZE);
    return number <= 0 || offset > LARGEST_RECORD_OFFSET ? -1 : offset;
}

int read_record(int fd, c_data* card) { return dos::read(fd, card, CARD_SIZE); }
