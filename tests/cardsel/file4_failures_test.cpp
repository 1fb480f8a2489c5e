// The card store when things go wrong for real: a full disk, a file size
// limit, a second program on the same card file, a store killed half-way,
// card files that are no regular files, and a failed open told to the user.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "cards/msgcode.h"
#include "cards_fixture.h"
#include "child.h"
#include "platform/sjis.h"
#include "support.h"
#include "unwritable.h"

namespace {

constexpr char kFile[] = "deck.kun";

std::string deck(long n)
{
    std::string bytes;
    for (long i = 1; i <= n; ++i)
        bytes += record_bytes(titled_card(i, ("card " + std::to_string(i)).c_str()));
    return bytes;
}

class StoreFailures : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        use_card_file(kFile);
    }

    // The card file as the user setup leaves it: scanned, card 1 read.
    void start_on(const std::string& bytes)
    {
        write_file(kFile, bytes);
        use_card_file(kFile);
        init_max();
        std::strcpy(aaa, "0000001");
        read_card_data();
    }
};

// --- A store that fails leaves the file as it was --------------------------

struct FailingStore {
    const char* name;
    std::string before;  // the card file
    long stored;         // the card stored
    rlim_t limit;        // the file size limit during the store
};

// The limit stops each store at a different point: inside the card, inside
// a filler, after the fillers, and over a short last record.
TEST_F(StoreFailures, AStoreBeyondTheFileSizeLimitChangesNoByte)
{
    const FailingStore cases[] = {
        {"next card, cut inside it", deck(2), 3, 1500},
        {"fillers written, the card cut", deck(2), 5, 2 * 660 + 2 * 660 + 100},
        {"a filler cut", deck(2), 6, 2 * 660 + 660 + 300},
        {"over a short last record", deck(2) + record_bytes(titled_card(3, "cut")).substr(0, 100), 4, 3 * 660 + 10},
        {"the file already at the limit", deck(3), 4, 3 * 660},
    };
    for (const FailingStore& c : cases) {
        SCOPED_TRACE(c.name);
        start_on(c.before);
        const c_data stored = titled_card(c.stored, "stored");
        *CARD = stored;
        {
            FileSizeLimit limit(c.limit);
            EXPECT_EQ(write_card_data(), 0);
        }
        EXPECT_EQ(MSG_CODE, 2);
        EXPECT_EQ(file_bytes(kFile), c.before);
        EXPECT_EQ(record_bytes(*CARD), record_bytes(stored));
        EXPECT_EQ(MAX_CARD_NO, card_number(c.before.data() + (c.before.size() / 660 - 1) * 660));
    }
}

// The machine ignores SIGXFSZ from power-on, so the limit is a write error
// like any other and the program goes on.  The child has no terminal, so
// power-on refuses, but only after it has set the signal aside.
TEST_F(StoreFailures, AFileSizeLimitDoesNotEndTheProgram)
{
    start_on(deck(1));
    const ChildResult child = in_child([] {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        pc::power_on(pc::Keyboard::pc98, "cardsel");
        rlimit lower{};
        getrlimit(RLIMIT_FSIZE, &lower);
        lower.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &lower);
        *CARD = titled_card(2, "second");
        write_card_data();
        return MSG_CODE;
    });
    EXPECT_EQ(child.status, 2) << child.stderr_text;
    EXPECT_EQ(file_bytes(kFile), deck(1));
}

// A file system that is really full: a small tmpfs, filled to the brim.
TEST_F(StoreFailures, AStoreOnAFullDiskChangesNoByte)
{
    const std::string mount_point = dir_ + "/small";
    std::filesystem::create_directory(mount_point);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs (" << std::strerror(errno)
                     << "); the full-disk test needs root";
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{mount_point};

    // Six cards end 136 bytes short of the tmpfs page they began in, so the
    // next card needs a page that is not there.
    const std::string path = mount_point + "/deck.kun";
    write_file(path, deck(6));
    // Whatever room is left goes to a padding file, so the next page that
    // the card file needs is not there.
    {
        std::string pad(4096, 'p');
        const int fd = open((mount_point + "/pad").c_str(), O_WRONLY | O_CREAT, 0644);
        while (write(fd, pad.data(), pad.size()) > 0) {
        }
        close(fd);
    }
    use_card_file("small/deck.kun");
    init_max();
    ASSERT_EQ(MAX_CARD_NO, 6);
    const std::string before = file_bytes(path);
    for (long stored : {7L, 12L}) {
        SCOPED_TRACE(stored);
        *CARD = titled_card(stored, "no room");
        EXPECT_EQ(write_card_data(), 0);
        EXPECT_EQ(MSG_CODE, 2);
        EXPECT_EQ(file_bytes(path), before);
        EXPECT_EQ(MAX_CARD_NO, 6);
    }
}

// --- Short records -----------------------------------------------------------

TEST_F(StoreFailures, AStoreOverAShortLastRecordWritesWholeRecords)
{
    const std::string cut = record_bytes(titled_card(3, "cut")).substr(0, 200);
    struct Case {
        long stored;
        std::string after;
    } cases[] = {
        {3, deck(2) + record_bytes(titled_card(3, "stored"))},
        {4, deck(2) + record_bytes(blank_record(3)) + record_bytes(titled_card(4, "stored"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        start_on(deck(2) + cut);
        EXPECT_EQ(MAX_CARD_NO, 2);
        *CARD = titled_card(c.stored, "stored");
        write_card_data();
        EXPECT_EQ(MSG_CODE, 0);
        EXPECT_EQ(file_bytes(kFile), c.after);
    }
}

// A damaged file whose records carry a number higher than their count: a
// store above the real end fills the places between, never leaves a hole.
TEST_F(StoreFailures, AStoreBeyondTheRealEndLeavesNoHole)
{
    std::string bytes = deck(2);
    bytes += record_bytes(titled_card(9, "nine at place 3"));
    start_on(bytes);
    ASSERT_EQ(MAX_CARD_NO, 9);
    *CARD = titled_card(6, "six");
    write_card_data();
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(file_bytes(kFile), bytes + record_bytes(blank_record(4)) + record_bytes(blank_record(5)) +
                                     record_bytes(titled_card(6, "six")));
    EXPECT_EQ(MAX_CARD_NO, 9);
}

// --- Two programs on one card file ------------------------------------------

// The other program stored cards 3 and 4 after this one scanned the file:
// this one's gap filling must start at the file's real end.
TEST_F(StoreFailures, GapFillingNeverOverwritesAnotherProgramsCards)
{
    start_on(deck(2));
    ASSERT_EQ(MAX_CARD_NO, 2);
    const ChildResult other = in_child([] {
        use_card_file(kFile);
        init_max();
        for (long n : {3L, 4L}) {
            *CARD = titled_card(n, "the other program's");
            write_card_data();
            if (MSG_CODE != 0)
                return 1;
        }
        return 0;
    });
    ASSERT_EQ(other.status, 0) << other.stderr_text;

    *CARD = titled_card(6, "this program's");
    write_card_data();
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(file_bytes(kFile), deck(2) + record_bytes(titled_card(3, "the other program's")) +
                                     record_bytes(titled_card(4, "the other program's")) +
                                     record_bytes(blank_record(5)) + record_bytes(titled_card(6, "this program's")));
}

// The other program stored card 70 after this one scanned 20 cards: the
// limit of 50 beyond the highest card is measured on the file, so card 100
// is still storable, and this program's highest card is the file's.
TEST_F(StoreFailures, TheLimitBeyondTheHighestCardIsMeasuredOnTheFile)
{
    start_on(deck(20));
    const ChildResult other = in_child([] {
        use_card_file(kFile);
        init_max();
        *CARD = titled_card(70, "the other program's");
        write_card_data();
        return MSG_CODE;
    });
    ASSERT_EQ(other.status, 0) << other.stderr_text;
    const std::string theirs = file_bytes(kFile);
    ASSERT_EQ(theirs.size(), 70 * CARD_SIZE);

    *CARD = titled_card(30, "below theirs");
    EXPECT_EQ(write_card_data(), 0);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(MAX_CARD_NO, 70);
    EXPECT_STREQ(max_card_no, "0000070");

    const std::string before = file_bytes(kFile);
    *CARD = titled_card(121, "too far");
    EXPECT_EQ(write_card_data(), 1);
    EXPECT_EQ(MSG_CODE, 5);
    EXPECT_EQ(file_bytes(kFile), before);

    *CARD = titled_card(100, "beyond theirs");
    EXPECT_EQ(write_card_data(), 0);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_EQ(MAX_CARD_NO, 100);
    const std::string after = file_bytes(kFile);
    ASSERT_EQ(after.size(), 100 * CARD_SIZE);
    EXPECT_EQ(after.substr(0, 70 * CARD_SIZE), before);
    EXPECT_EQ(after.substr(70 * CARD_SIZE, CARD_SIZE), record_bytes(blank_record(71)));
    EXPECT_EQ(after.substr(99 * CARD_SIZE), record_bytes(titled_card(100, "beyond theirs")));
}

// While another holder has the lock, a store waits; it finishes once the
// lock is given up.
TEST_F(StoreFailures, AStoreWaitsForTheLock)
{
    start_on(deck(2));
    const int held = open(kFile, O_RDWR);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The inherited handle shares the parent's lock; only the parent's
        // close is to give it up.
        close(held);
        close(done[0]);
        *CARD = titled_card(3, "waited");
        write_card_data();
        const char code = static_cast<char>(MSG_CODE);
        [[maybe_unused]] ssize_t n = write(done[1], &code, 1);
        _exit(0);
    }
    close(done[1]);
    pollfd ready{done[0], POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 300), 0) << "the store did not wait for the lock";
    EXPECT_EQ(file_bytes(kFile), deck(2));
    close(held);
    char code = -1;
    EXPECT_EQ(read(done[0], &code, 1), 1);
    EXPECT_EQ(code, 0);
    close(done[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(file_bytes(kFile), deck(2) + record_bytes(titled_card(3, "waited")));
}

// --- A store killed at any moment --------------------------------------------

// The cards the storing child writes, in this order: steps of one to three
// places, so that most stores fill a gap first.
std::vector<long> stored_numbers()
{
    std::vector<long> numbers;
    for (long n = 1; n <= 500; n += 1 + n % 3)
        numbers.push_back(n);
    return numbers;
}

TEST_F(StoreFailures, AStoreKilledAtAnyMomentLeavesOnlyWholeValidRecords)
{
    const std::vector<long> numbers = stored_numbers();
    const std::set<long> stored(numbers.begin(), numbers.end());
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> moment_us(0, 40000);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(kFile);
        const pid_t pid = fork();
        if (pid == 0) {
            use_card_file(kFile);
            init_max();
            for (long n : numbers) {
                *CARD = titled_card(n, "stored");
                write_card_data();
            }
            _exit(0);
        }
        usleep(static_cast<useconds_t>(moment_us(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        // The kernel may cut a write short when the kill arrives while it
        // copies the record's second page: the file can then end in the
        // first bytes of the record being appended, which is no card and
        // which the next store writes over whole.  Nothing else may differ.
        const std::string bytes = file_bytes(kFile);
        const std::size_t places = (bytes.size() + CARD_SIZE - 1) / CARD_SIZE;
        for (std::size_t place = 1; place <= places; ++place) {
            const long n = static_cast<long>(place);
            const std::string expected = record_bytes(stored.count(n) ? titled_card(n, "stored") : blank_record(n));
            const std::string found = bytes.substr((place - 1) * CARD_SIZE, CARD_SIZE);
            ASSERT_EQ(found, expected.substr(0, found.size())) << "place " << place;
        }
    }
}

// --- Card files that are no regular files -------------------------------------

// A FIFO or a device as the card file is refused like any file that cannot
// be opened: a read ends the program with the open error instead of reading
// for ever, a store is a write error.
TEST_F(StoreFailures, OnlyARegularFileIsACardFile)
{
    struct Case {
        const char* name;
        void (*make)();
    } cases[] = {
        {"FIFO", [] { mkfifo(kFile, 0644); }},
        {"link to /dev/zero", [] { symlink("/dev/zero", kFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kFile);
        c.make();
        for (int (*operation)() : {init_max, read_card_data}) {
            pc::text_screen().clear();
            press({' '});
            EXPECT_THROW(operation(), ProgramExit);
            EXPECT_EQ(screen_row(1), padded("オープンエラー (deck.kun) "));
        }
        *CARD = titled_card(1, "one");
        EXPECT_EQ(write_card_data(), 0);
        EXPECT_EQ(MSG_CODE, 2);
    }
}

// --- The reason of a failed open --------------------------------------------

// The screen keeps its text; the reason goes to standard error once the
// terminal is restored, in the user's encoding.
TEST_F(StoreFailures, AFailedOpenTellsWhyOnStandardError)
{
    struct Case {
        const char* name;
        void (*make)();
        const char* told;
    } cases[] = {
        {"directory", [] { std::filesystem::create_directory(kFile); }, "オープンエラー (deck.kun) : Is a directory\n"},
        {"FIFO", [] { mkfifo(kFile, 0644); }, "オープンエラー (deck.kun) : not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kFile);
        c.make();
        const ChildResult child = in_child([] {
            press({' '});
            read_card_data();
            return 0;
        });
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.stderr_text, sjis::to_utf8(c.told));
    }
}

}  // namespace

namespace {

// --- A card file that became unwritable during the run ----------------------

// The store is a write error on the message row, or on a card file that can
// still be read the refusal of a store on a read-only file; the edited card
// stays in CARD, the program goes on, and the reason of a write error waits
// for standard error at the end.  A card file that can still be read shows
// its cards as before.
TEST_F(StoreFailures, AStoreOnACardFileThatBecameUnwritableIsRefused)
{
    const c_data edited = titled_card(2, "edited");
    const std::string skipped = try_unwritable_stores(
        "run", "deck.kun",
        [](const std::string& path) {
            write_file(path, deck(3));
            use_card_file(path.c_str());
            init_max();
        },
        [&](bool read_only) {
            *CARD = edited;
            EXPECT_EQ(write_card_data(), 0);
            EXPECT_EQ(MSG_CODE, read_only ? MSG_STORE_READ_ONLY : MSG_WRITE_ERROR);
            EXPECT_EQ(record_bytes(*CARD), record_bytes(edited));
            EXPECT_EQ(MAX_CARD_NO, 3);
        },
        [] {
            std::strcpy(aaa, "0000002");
            read_card_data();
            EXPECT_EQ(MSG_CODE, 0);
            EXPECT_EQ(record_bytes(*CARD), record_bytes(titled_card(2, "card 2")));
            EXPECT_EQ(file_bytes("run/deck.kun"), deck(3));
        });
    if (!skipped.empty())
        GTEST_SKIP() << "not tried: " << skipped;
}

}  // namespace
