// The card store: reading, storing and scanning the card file, and how it
// fails.  Records and files are compared whole.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/FILE4.h"
#include "console/IW.h"
#include "cards_fixture.h"
#include "support.h"
#include "unwritable.h"

namespace {

constexpr char kFile[] = "deck.kun";

std::string current_card() { return record_bytes(*CARD); }

void set_aaa(const char* text) { std::snprintf(aaa, sizeof aaa, "%s", text); }

// The whole file, compared record by record so that a failure names the
// place that differs.
void expect_file(const char* name, const std::vector<c_data>& expected)
{
    const std::string bytes = file_bytes(name);
    ASSERT_EQ(bytes.size(), expected.size() * CARD_SIZE);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bytes.substr(i * CARD_SIZE, CARD_SIZE), record_bytes(expected[i])) << "place " << i + 1;
}

class CardStore : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        use_card_file(kFile);
    }

    void write_deck(const std::vector<c_data>& cards) { write_file(kFile, deck_bytes(cards)); }

    // A deck of cards 1..n, each titled after its number.
    static std::vector<c_data> deck(long n)
    {
        std::vector<c_data> cards;
        for (long i = 1; i <= n; ++i)
            cards.push_back(titled_card(i, ("card " + std::to_string(i)).c_str()));
        return cards;
    }

    void scan() { init_max(); }

    // The card file's state as the user setup leaves it: scanned, card 1 read.
    void start_on(const std::vector<c_data>& cards)
    {
        write_deck(cards);
        init_max();
        set_aaa("0000001");
        read_card_data();
    }
};

// --- Reading -------------------------------------------------------------

TEST_F(CardStore, AMissingFileIsCreatedEmptyAndCardOneIsBlank)
{
    init_max();
    EXPECT_EQ(MAX_CARD_NO, 0);
    EXPECT_STREQ(max_card_no, "0000000");
    ASSERT_TRUE(std::filesystem::exists(kFile));
    EXPECT_EQ(file_bytes(kFile), "");

    set_aaa("0000001");
    read_card_data();
    EXPECT_EQ(MSG_CODE, 4);
    EXPECT_EQ(current_card(), record_bytes(blank_record(1)));
    EXPECT_EQ(file_bytes(kFile), "");
}

struct ReadCase {
    const char* name;
    const char* aaa;
    int msg_code;
    // The card expected in CARD, from the deck the case was given.
    c_data (*expected)(const std::vector<c_data>& deck);
};

// A deck of five cards whose place 4 holds card 9 and whose card 3 has a
// title of 43 bytes without its terminator.
std::vector<c_data> read_deck()
{
    std::vector<c_data> cards;
    for (long i = 1; i <= 5; ++i)
        cards.push_back(titled_card(i, "title"));
    cards[3] = titled_card(9, "nine");
    std::memset(cards[2].TITLE, 'T', sizeof cards[2].TITLE);
    return cards;
}

const ReadCase kReads[] = {
    {"registered", "0000002", 0, [](const std::vector<c_data>& d) { return d[1]; }},
    {"beyond the end", "0000007", 4, [](const std::vector<c_data>&) { return blank_record(7); }},
    {"another number at the place", "0000004", 4,
     [](const std::vector<c_data>&) { return blank_record(4); }},
    {"number without leading zeros", "2", 0, [](const std::vector<c_data>& d) { return d[1]; }},
    {"number after blanks", "  5", 0, [](const std::vector<c_data>& d) { return d[4]; }},
    {"number with a sign", "+000002", 0, [](const std::vector<c_data>& d) { return d[1]; }},
    {"short number beyond the end", "7", 4, [](const std::vector<c_data>&) { return blank_record(7); }},
    {"title without terminator", "0000003", 0,
     [](const std::vector<c_data>& d) {
         c_data c = d[2];
         c.TITLE[42] = '\0';
         return c;
     }},
};

TEST_F(CardStore, ReadFindsTheCardAtItsPlaceOrABlankOne)
{
    const std::vector<c_data> cards = read_deck();
    write_deck(cards);
    const std::string before = file_bytes(kFile);
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        *CARD = blank_record(1);
        set_aaa(c.aaa);
        read_card_data();
        EXPECT_EQ(MSG_CODE, c.msg_code);
        EXPECT_EQ(current_card(), record_bytes(c.expected(cards)));
        EXPECT_EQ(file_bytes(kFile), before);
    }
}

TEST_F(CardStore, AFailedReadKeepsTheCardShownWhenItHasTheNumber)
{
    write_deck(deck(5));
    const c_data shown = titled_card(7, "shown before");
    *CARD = shown;
    set_aaa("0000007");
    read_card_data();
    EXPECT_EQ(MSG_CODE, 3);
    EXPECT_EQ(current_card(), record_bytes(shown));
}

// A record cut short at the end of the file is what is left of a damaged
// file: it is no card, and must not be read over the card shown before.
TEST_F(CardStore, AShortLastRecordIsNoCard)
{
    std::string bytes = deck_bytes(deck(2));
    const std::string third = record_bytes(titled_card(3, "cut short"));
    write_file(kFile, bytes + third.substr(0, 100));
    *CARD = titled_card(3, "shown before");
    set_aaa("0000003");
    read_card_data();
    EXPECT_EQ(MSG_CODE, 4);
    EXPECT_EQ(current_card(), record_bytes(blank_record(3)));
}

// --- Positioning ---------------------------------------------------------

TEST_F(CardStore, CardZeroIsASeekErrorWithAKeyWait)
{
    write_deck(deck(3));
    set_aaa("0000000");
    EXPECT_THROW(read_card_data(), KeysRanOut);

    pc::text_screen().clear();
    press({' ', 'x'});
    read_card_data();
    EXPECT_EQ(screen_row(1), padded("SEEK err!!=0000000="));
    EXPECT_EQ(MSG_CODE, 4);
    EXPECT_EQ(current_card(), record_bytes(blank_record(0)));
    EXPECT_EQ(getch(), 'x');  // exactly one key was taken
}

// (n - 1) * 660 in 32 bits wraps around for large n: 6507529 lands on byte
// 1184, inside card 2.  Every number whose record lies beyond 2^31 - 1
// must fail instead.
TEST_F(CardStore, NumbersBeyondTheLargestOffsetNeverReachAnotherRecord)
{
    std::string bytes = deck_bytes(deck(3));
    bytes.replace(1184, 8, std::string("6507529\0", 8));
    write_file(kFile, bytes);
    for (const char* number : {"3253765", "4000000", "6507529", "9999999", "-000001"}) {
        SCOPED_TRACE(number);
        pc::text_screen().clear();
        press({' '});
        set_aaa(number);
        read_card_data();
        EXPECT_EQ(screen_row(1), padded(std::string("SEEK err!!=") + number + "="));
        EXPECT_EQ(MSG_CODE, 4);
        c_data blank = blank_record(1);
        SET(blank, CARD_NO, number);
        EXPECT_EQ(current_card(), record_bytes(blank));
    }
}

TEST_F(CardStore, SeekposReachesTheLastAddressableCard)
{
    write_deck(deck(1));
    const int fd = dos::open_rw(kFile);
    ASSERT_GE(fd, 0);
    set_aaa("3253764");
    EXPECT_EQ(seekpos(fd), 0);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3253763LL * 660);

    press({' '});
    set_aaa("3253765");
    EXPECT_EQ(seekpos(fd), -1);
    EXPECT_EQ(MSG_CODE, 5);
    dos::close(fd);
}

// --- Storing -------------------------------------------------------------

struct StoreCase {
    const char* name;
    long cards_before;  // the file holds cards 1..cards_before
    long stored;
    // The file expected afterwards, by place: 'k' the card kept from
    // before, 's' the stored card, 'b' a blank filler.
    const char* places;
};

const StoreCase kStores[] = {
    {"first card of an empty file", 0, 1, "s"},
    {"next card", 2, 3, "kks"},
    {"beyond the end, with fillers", 2, 5, "kkbbs"},
    {"in place", 5, 3, "kkskk"},
    {"fifty beyond the end", 1, 51, nullptr},
};

TEST_F(CardStore, StoreWritesTheCardAndFillsTheGapBelowIt)
{
    for (const StoreCase& c : kStores) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kFile);
        use_card_file(kFile);
        const std::vector<c_data> before = deck(c.cards_before);
        start_on(before);

        const c_data stored = titled_card(c.stored, "stored card");
        *CARD = stored;
        EXPECT_EQ(write_card_data(), 0);

        std::string places = c.places ? c.places : "k" + std::string(49, 'b') + "s";
        std::vector<c_data> expected;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const long n = static_cast<long>(i) + 1;
            expected.push_back(places[i] == 'k' ? before[i] : places[i] == 's' ? stored : blank_record(n));
        }
        expect_file(kFile, expected);
        EXPECT_EQ(MSG_CODE, 0);
        EXPECT_EQ(current_card(), record_bytes(stored));
        const long highest = std::max(c.cards_before, c.stored);
        EXPECT_EQ(MAX_CARD_NO, highest);
        char text[8];
        std::snprintf(text, sizeof text, "%07ld", highest);
        EXPECT_STREQ(max_card_no, text);
        EXPECT_STREQ(aaa, record_bytes(stored).substr(0, 7).c_str());
    }
}

// Bytes of CP932 that do not survive a trip through Unicode (the PC-98 box
// code 0x86A3 is not in CP932 at all; 0x8740 and 0xED40 map to characters
// that have other codes too), and bytes after a field's terminator, must
// come back from a read and a store exactly as they were.
TEST_F(CardStore, ACardReadAndStoredAgainKeepsEveryByte)
{
    std::vector<c_data> cards = deck(3);
    SET(cards[1], TITLE, "\x87\x40\x86\xA3\xED\x40\x81\x5C");
    SET(cards[1], TEXT_CARD31, "\xED\x40\xED\x41 \x87\x90");
    std::memcpy(cards[1].DOC_NAME02, "ab\0after-nul", 13);
    cards[1].DOC_NAME02[12] = '\0';
    start_on(cards);
    const std::string before = file_bytes(kFile);

    set_aaa("0000002");
    read_card_data();
    ASSERT_EQ(MSG_CODE, 0);
    EXPECT_EQ(write_card_data(), 0);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(file_bytes(kFile), before);
}

struct RefusedCase {
    const char* name;
    c_data card;
    int msg_code;
};

TEST_F(CardStore, ARefusedStoreTouchesNothing)
{
    c_data leads_nowhere = titled_card(2, "t");
    SET(leads_nowhere, NEXT_CARD1, "0000000");
    const RefusedCase cases[] = {
        {"number 0", titled_card(0, "zero"), 10},
        {"too far beyond the end", titled_card(54, "far"), 5},
        {"first choice leads nowhere", leads_nowhere, 10},
    };
    start_on(deck(3));
    const std::string before = file_bytes(kFile);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        *CARD = c.card;
        set_aaa("0000001");
        EXPECT_EQ(write_card_data(), 1);
        EXPECT_EQ(MSG_CODE, c.msg_code);
        EXPECT_EQ(current_card(), record_bytes(c.card));
        EXPECT_STREQ(aaa, "0000001");
        EXPECT_EQ(MAX_CARD_NO, 3);
        EXPECT_EQ(file_bytes(kFile), before);
    }
}

TEST_F(CardStore, ARefusedStoreCreatesNoFile)
{
    *CARD = titled_card(60, "far");
    EXPECT_EQ(write_card_data(), 1);
    EXPECT_FALSE(std::filesystem::exists(kFile));
}

// A negative number from the file passes the check; its positioning fails,
// and nothing may be written anywhere.
TEST_F(CardStore, ANegativeNumberIsNotStored)
{
    start_on(deck(3));
    const std::string before = file_bytes(kFile);
    pc::text_screen().clear();
    const c_data negative = numbered("-000003");
    *CARD = negative;
    press({' '});
    EXPECT_EQ(write_card_data(), 0);
    EXPECT_EQ(MSG_CODE, 5);
    EXPECT_EQ(screen_row(1), padded("SEEK err!!=-000003="));
    EXPECT_EQ(file_bytes(kFile), before);
    EXPECT_EQ(MAX_CARD_NO, 3);
    EXPECT_EQ(current_card(), record_bytes(negative));
}

// The file may grow to 1000 bytes: the store of card 2 gets 340 of its 660
// bytes on the file and then none.  That is a write error, not a store.
TEST_F(CardStore, AWriteThatStopsShortIsAWriteError)
{
    start_on(deck(1));
    const c_data second = titled_card(2, "second");
    *CARD = second;
    int result;
    {
        // Nothing is reported inside: the limit holds for every file.
        FileSizeLimit limit(1000);
        result = write_card_data();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(MSG_CODE, 2);
    EXPECT_EQ(file_bytes(kFile), deck_bytes(deck(1)));
    EXPECT_EQ(MAX_CARD_NO, 1);
    EXPECT_STREQ(max_card_no, "0000001");
    EXPECT_EQ(current_card(), record_bytes(second));
}

// --- Opening -------------------------------------------------------------

// A card file that exists but cannot be opened must never be replaced.  A
// read ends the program after the open error and a key; a store is a write
// error instead (file4_failures_test).
struct Unopenable {
    const char* name;
    void (*make)();
    bool needs_non_root;  // root opens any file, whatever its mode
};

const Unopenable kUnopenable[] = {
    {"directory", [] { std::filesystem::create_directory(kFile); }, false},
    {"unreadable file", [] { write_file(kFile, "x"); chmod(kFile, 0222); }, true},
};

struct Operation {
    const char* name;
    int (*run)();
    int msg_code;  // MSG_CODE at the end
};

const Operation kOperations[] = {
    {"read_card_data", read_card_data, 0},
    {"init_max", init_max, 1},
};

TEST_F(CardStore, ACardFileThatCannotBeOpenedEndsTheProgram)
{
    for (const Unopenable& file : kUnopenable) {
        if (file.needs_non_root && geteuid() == 0)
            continue;
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(std::string(file.name) + ", " + op.name);
            std::filesystem::remove_all(kFile);
            file.make();
            const auto kind = std::filesystem::status(kFile).type();
            const std::string before = std::filesystem::is_regular_file(kFile) ? file_bytes(kFile) : "";
            pc::text_screen().clear();
            MSG_CODE = 0;
            *CARD = titled_card(1, "one");
            press({' '});
            try {
                op.run();
                ADD_FAILURE() << "the program went on";
            } catch (const ProgramExit& e) {
                EXPECT_EQ(e.status, 1);
            }
            EXPECT_EQ(MSG_CODE, op.msg_code);
            EXPECT_EQ(screen_row(1), padded("オープンエラー (deck.kun) "));
            EXPECT_EQ(std::filesystem::status(kFile).type(), kind);
            if (std::filesystem::is_regular_file(kFile)) {
                EXPECT_EQ(file_bytes(kFile), before);
            }
            chmod(kFile, 0644);
        }
    }
}

// A card file that may not be written is still read, from the start on;
// only its stores fail.
TEST_F(CardStore, AReadOnlyCardFileIsRead)
{
    std::filesystem::create_directory("run");
    write_file("run/deck.kun", deck_bytes(deck(3)));
    std::string why;
    if (!make_read_only("run", "run/deck.kun", &why))
        GTEST_SKIP() << why;
    use_card_file("run/deck.kun");
    init_max();
    set_aaa("0000001");
    read_card_data();
    unmount_read_only("run");
    EXPECT_EQ(MAX_CARD_NO, 3);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(current_card(), record_bytes(deck(3)[0]));
}

TEST_F(CardStore, ACardFileThatCannotBeCreatedEndsTheProgram)
{
    use_card_file("nodir/deck.kun");
    press({' '});
    try {
        read_card_data();
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(screen_row(1), padded("オープンエラー (nodir/deck.kun) "));
}

// --- Scanning for the highest number --------------------------------------

// Numbers out of order, a gap, text that is no number, a negative number,
// and a number without its terminator, whose title must not lengthen it.
std::vector<c_data> odd_numbers()
{
    return {titled_card(3, "three"), titled_card(41, "forty-one"), numbered("abc"),
            numbered("-999999"), numbered("00000500"), titled_card(2, "two")};
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::int32_t highest;
    const char* text;
    c_data last;  // CARD afterwards
};

TEST_F(CardStore, TheScanTakesTheHighestNumberOfAnyRecord)
{
    const std::vector<c_data> odd = odd_numbers();
    c_data zero{};
    const ScanCase cases[] = {
        {"odd numbers", deck_bytes(odd), 50, "0000050", odd.back()},
        // A short last record is no card, whatever number its bytes begin with.
        {"short last record", deck_bytes(odd) + "0000999", 50, "0000050", odd.back()},
        {"no numbers", deck_bytes({numbered("abc"), numbered("-000007")}), 0, "0000000",
         numbered("-000007")},
        {"only a short record", "0000123", 0, "0000000", zero},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(kFile, c.bytes);
        use_card_file(kFile);
        scan();
        EXPECT_EQ(MAX_CARD_NO, c.highest);
        EXPECT_STREQ(max_card_no, c.text);
        EXPECT_EQ(current_card(), record_bytes(c.last));
    }
}

// The reference: one read of a whole record into a cleared CARD after
// another; a short last record is no card.
struct Scanned {
    std::int32_t highest;
    std::string card;
};

Scanned scan_record_by_record(const std::string& bytes)
{
    c_data buffer{};
    std::int32_t highest = 0;
    for (std::size_t pos = 0; pos + CARD_SIZE <= bytes.size(); pos += CARD_SIZE) {
        std::memcpy(&buffer, bytes.data() + pos, CARD_SIZE);
        highest = std::max(highest, card_number(buffer.CARD_NO));
    }
    return {highest, record_bytes(buffer)};
}

// Files around the edges of the scan's blocks, with numbers that rise and
// fall so that the highest lies anywhere.
TEST_F(CardStore, TheScanAgreesWithAReadOfOneRecordAfterAnother)
{
    const std::size_t sizes[] = {0, 1, 659, 660, 661, 199 * 660, 200 * 660, 200 * 660 + 1,
                                 200 * 660 + 659, 401 * 660 + 17, 1000 * 660};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string bytes;
        for (std::size_t i = 0; bytes.size() < size; ++i)
            bytes += record_bytes(titled_card(static_cast<long>((i * 7919) % 1009), "x"));
        bytes.resize(size);
        write_file(kFile, bytes);
        use_card_file(kFile);
        *CARD = titled_card(77, "held before");
        const Scanned expected = scan_record_by_record(bytes);
        scan();
        EXPECT_EQ(MAX_CARD_NO, expected.highest);
        EXPECT_EQ(current_card(), expected.card);
    }
}

}  // namespace
