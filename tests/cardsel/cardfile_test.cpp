// The card-file primitives both programs share: a record put anywhere is
// whole or not there at all, and a record cut short is no card.
#include <string>

#include "cards/cardfile.h"
#include "cards_fixture.h"
#include "platform/dos.h"
#include "support.h"

namespace {

constexpr char kFile[] = "shared.kun";

std::string records(std::initializer_list<long> numbers)
{
    std::string bytes;
    for (long n : numbers)
        bytes += record_bytes(blank_record(n));
    return bytes;
}

class CardFile : public MachineTest {};

struct PutCase {
    const char* name;
    std::string before;
    long place;          // where the record goes
    rlim_t limit;        // file size limit during the put
    bool stored;
    std::string after;
};

// The reduced program stores without filling gaps: a record beyond the end
// extends the file and leaves the places between unwritten.
TEST_F(CardFile, PutRecordStoresAWholeRecordOrNothing)
{
    const c_data seven = blank_record(7);
    const std::string hole(3 * CARD_SIZE, '\0');
    const PutCase cases[] = {
        {"in place", records({1, 2, 3}), 2, RLIM_INFINITY, true, records({1, 7, 3})},
        {"beyond the end", records({1, 2}), 6, RLIM_INFINITY, true, records({1, 2}) + hole + record_bytes(seven)},
        {"cut by the limit", records({1, 2}), 3, 2 * 660 + 300, false, records({1, 2})},
        {"beyond the limit", records({1, 2}), 6, 3 * 660, false, records({1, 2})},
    };
    for (const PutCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(kFile, c.before);
        const int fd = open_card_file(kFile);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(dos::seek(fd, record_offset(c.place)), record_offset(c.place));
        bool stored;
        {
            FileSizeLimit limit(c.limit);
            stored = put_record(fd, kFile, &seven);
        }
        dos::close(fd);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(file_bytes(kFile), c.after);
    }
}

TEST_F(CardFile, ARecordCutShortIsNoCard)
{
    write_file(kFile, records({1}) + records({2}).substr(0, 300));
    const int fd = open_card_file(kFile);
    ASSERT_GE(fd, 0);
    c_data card = blank_record(9);
    EXPECT_EQ(read_record(fd, &card), static_cast<int>(CARD_SIZE));
    EXPECT_EQ(record_bytes(card), records({1}));
    EXPECT_EQ(read_record(fd, &card), 300);
    EXPECT_EQ(record_bytes(card), std::string(CARD_SIZE, '\0'));
    EXPECT_EQ(read_record(fd, &card), 0);
    EXPECT_EQ(whole_records(fd), 1);
    dos::close(fd);
}

}  // namespace
