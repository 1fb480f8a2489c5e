// A store cut by a power loss at any moment, on a recorded disk: after the
// next open every card is whole, the old one or the new one, and the order
// of writes and syncs that makes it so.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "cards/journal.h"
#include "cards/msgcode.h"
#include "cards_fixture.h"
#include "read_only.h"
#include "recorded_disk.h"
#include "store_in_progress.h"
#include "support.h"

namespace {

constexpr char kFile[] = "deck.kun";
constexpr char kJournal[] = "deck.kun.jnl";

std::string deck(long n, const char* tag = "old")
{
    std::string bytes;
    for (long i = 1; i <= n; ++i)
        bytes += record_bytes(full_card(i, tag));
    return bytes;
}

class StoreCrash : public MachineTest {
protected:
    void start_on(const std::string& bytes)
    {
        recorded::put_files(dir_, {{kFile, bytes}});
        use_card_file(kFile);
        init_max();
    }

    // Opens the card file as cardsel does at start and returns its bytes
    // then; the journal must be gone.
    std::string opened(const recorded::Files& files)
    {
        recorded::put_files(dir_, files);
        use_card_file(kFile);
        init_max();
        EXPECT_FALSE(std::filesystem::exists(kJournal));
        return file_bytes(kFile);
    }
};

struct CrashCase {
    const char* name;
    long cards;       // in the file before the store
    long stored;      // the card stored
    int failing = -1; // the write or sync of the store that fails, from 0
};

// A failed sync of the card file (call 4 of an in-place store: the
// journal's write, sync and directory sync, the record, its sync) makes
// the store undo itself: that undo is cut at every point as well.
TEST_F(StoreCrash, EveryCrashPointLeavesTheOldFileOrTheNew)
{
    std::vector<CrashCase> cases = {
        {"in place", 3, 2},
        {"the next card", 2, 3},
        {"a far card and its blank cards", 2, 5},
        {"the undo of a failed store", 3, 2, 4},
        {"the undo of a far store", 1, 4, 6},
    };
    // The long sweep: every place of small decks, far stores with more
    // blank cards, and a failure at every write and sync of each store.
    if (recorded::long_sweep())
        for (long cards = 0; cards <= 4; ++cards)
            for (long stored = 1; stored <= cards + 5; ++stored)
                for (int failing = -1; failing < 4 + static_cast<int>(stored - std::min(stored, cards + 1)); ++failing)
                    cases.push_back({"sweep", cards, stored, failing});
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": card " + std::to_string(c.stored) + " over " +
                     std::to_string(c.cards) + ", failing call " + std::to_string(c.failing));
        const std::string old_bytes = deck(c.cards);
        start_on(old_bytes);
        const recorded::Files before = recorded::files_in(dir_);
        const std::vector<recorded::Op> ops = recorded::record(
            [&] {
                *CARD = full_card(c.stored, "new");
                write_card_data();
            },
            c.failing);
        EXPECT_EQ(MSG_CODE, c.failing < 0 ? MSG_NONE : MSG_WRITE_ERROR);
        const std::string new_bytes = file_bytes(kFile);
        EXPECT_EQ(new_bytes == old_bytes, c.failing >= 0);
        const long points = recorded::for_each_crash(
            before, ops,
            [&](const recorded::Files& files) {
                const std::string after = opened(files);
                ASSERT_TRUE(after == old_bytes || after == new_bytes) << "a mixed file of " << after.size() << " bytes";
            },
            recorded::long_sweep() ? 14 : 12);
        EXPECT_GT(points, static_cast<long>(ops.size()));
    }
}

// The journal and its name are on the disk before the card file is
// touched, and the journal goes only once the card file is on the disk; a
// new card file is followed by a sync of its directory.
TEST_F(StoreCrash, SyncsComeBeforeWhatReliesOnThem)
{
    struct Case {
        const char* name;
        std::string before;
        void (*run)();
        std::string calls;
    } cases[] = {
        {"a new card file", "", [] { open_card_file_or_exit(); }, "create deck.kun commit_directory "},
        {"a store", deck(2),
         [] {
             *CARD = full_card(2, "new");
             write_card_data();
         },
         "create deck.kun.jnl write deck.kun.jnl commit deck.kun.jnl commit_directory "
         "write deck.kun commit deck.kun remove deck.kun.jnl commit_directory "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kFile);
        if (!c.before.empty())
            start_on(c.before);
        use_card_file(kFile);
        recorded::Recording recording;
        c.run();
        EXPECT_EQ(recorded::kinds(recorded::log()), c.calls);
    }
}

// --- What an open finds beside the card file ----------------------------------

// The journal of a store of card 2 over deck(3), cut after the record's
// first sector: the file holds a mixed card.
struct CutStore {
    std::string journal;
    std::string file;
};

CutStore cut_store(const char* path = kFile)
{
    write_file(path, deck(3));
    const int fd = dos::open_read(path);
    store_undo undo;
    undo.file = dos::file_serial(fd);
    dos::close(fd);
    undo.size = 3 * CARD_SIZE;
    undo.offset = CARD_SIZE;
    undo.bytes = deck(3).substr(CARD_SIZE, CARD_SIZE);
    std::string mixed = deck(3);
    mixed.replace(CARD_SIZE, 512 - CARD_SIZE % 512, deck(3, "new").substr(CARD_SIZE, 512 - CARD_SIZE % 512));
    return {journal_bytes(undo), mixed};
}

TEST_F(StoreCrash, AnOpenSettlesWhatItFindsBesideTheCardFile)
{
    struct Case {
        const char* name;
        std::string journal;  // written beside the cut file; empty: none
        bool replaced;        // the card file made anew after the journal
        bool rolled_back;
    } cases[] = {
        {"a whole journal", cut_store().journal, false, true},
        {"a journal cut short", cut_store().journal.substr(0, 600), false, false},
        {"a journal with a wrong checksum", cut_store().journal.substr(0, 100) + "x" + cut_store().journal.substr(101),
         false, false},
        {"another card file's journal", cut_store().journal, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CutStore cut = cut_store();
        if (c.replaced) {
            std::filesystem::rename(kFile, "old.kun");
            write_file(kFile, cut.file);
            std::filesystem::remove("old.kun");
        } else {
            write_file(kFile, cut.file);
        }
        write_file(kJournal, c.journal);
        use_card_file(kFile);
        std::strcpy(aaa, "0000002");
        read_card_data();
        EXPECT_FALSE(std::filesystem::exists(kJournal));
        EXPECT_EQ(file_bytes(kFile), c.rolled_back ? deck(3) : cut.file);
        EXPECT_EQ(record_bytes(*CARD).substr(0, 100), (c.rolled_back ? deck(3) : cut.file).substr(CARD_SIZE, 100));
    }
}

// A card file that may not be written keeps its journal: it is shown as it
// is, with a message that says a store was cut short in it.
TEST_F(StoreCrash, AReadOnlyCardFileWithAJournalIsShownAsItIs)
{
    std::filesystem::create_directory("ro");
    const CutStore cut = cut_store("ro/deck.kun");
    write_file("ro/deck.kun", cut.file);
    write_file("ro/deck.kun.jnl", cut.journal);
    ReadOnlyCardFile read_only("ro", "ro/deck.kun");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    use_card_file("ro/deck.kun");
    init_max();
    tell_if_read_only();
    EXPECT_EQ(MSG_CODE, MSG_READ_ONLY_JOURNAL);
    EXPECT_STREQ(message_text(MSG_CODE), "記憶途中のまま読み出し専用です。");
    std::strcpy(aaa, "0000002");
    read_card_data();
    EXPECT_EQ(record_bytes(*CARD).substr(0, 100), cut.file.substr(CARD_SIZE, 100));
    EXPECT_EQ(file_bytes("ro/deck.kun"), cut.file);
    EXPECT_TRUE(std::filesystem::exists("ro/deck.kun.jnl"));
}

}  // namespace

namespace {

// --- Two programs on one card file ---------------------------------------------

// The read waits for the other program's store and then shows its card;
// when that store is killed half-way, the read rolls it back and shows the
// old card.
TEST_F(StoreCrash, AReadWaitsForAStoreOfAnotherProgram)
{
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "the store finishes" : "the store is killed");
        start_on(deck(3));
        const c_data stored = full_card(2, "new");
        const ReadDuringStore r = read_during_store(kFile, 2, stored, finished, [] {
            std::strcpy(aaa, "0000002");
            read_card_data();
            return record_bytes(*CARD);
        });
        EXPECT_TRUE(r.waited) << "the read did not wait for the store";
        const std::string expected = finished ? record_bytes(stored) : deck(3).substr(CARD_SIZE, CARD_SIZE);
        EXPECT_EQ(r.read, expected);
        std::string after = deck(3);
        after.replace(CARD_SIZE, CARD_SIZE, expected);
        EXPECT_EQ(file_bytes(kFile), after);
        EXPECT_FALSE(std::filesystem::exists(kJournal));
    }
}

}  // namespace
