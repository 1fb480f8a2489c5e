// cardview's store cut by a power loss at any moment, on a recorded disk:
// after the next read every card is whole, the old one or the new one.
#include <cstring>
#include <filesystem>
#include <string>

#include "cards/journal.h"
#include "read_only.h"
#include "recorded_disk.h"
#include "store_in_progress.h"
#include "view_fixture.h"

namespace {

constexpr char kJournal[] = "norvask.kun.jnl";

std::string old_deck(long n)
{
    std::string bytes;
    for (long i = 1; i <= n; ++i)
        bytes += record_bytes(full_card(i, "old"));
    return bytes;
}

class ViewStoreCrash : public ViewTest {
protected:
    // The bytes of the card file once cardview has read card 1 from it; the
    // journal must be gone.
    std::string opened(const recorded::Files& files)
    {
        recorded::put_files(dir_, files);
        set_aaa("0000001");
        read_card_data();
        EXPECT_FALSE(std::filesystem::exists(kJournal));
        return file_bytes(kCardFile);
    }
};

// cardview writes a card beyond the end without filling the places between;
// a failed sync of the record (call 4) undoes the store.
TEST_F(ViewStoreCrash, EveryCrashPointLeavesTheOldFileOrTheNew)
{
    const struct {
        const char* name;
        long cards, stored;
        int failing;
    } cases[] = {
        {"in place", 3, 2, -1},
        {"beyond the end", 2, 5, -1},
        {"the undo of a failed store", 3, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_bytes = old_deck(c.cards);
        recorded::put_files(dir_, {{kCardFile, old_bytes}});
        const recorded::Files before = recorded::files_in(dir_);
        const std::vector<recorded::Op> ops = recorded::record(
            [&] {
                *CARD = full_card(c.stored, "new");
                write_card_data();
            },
            c.failing);
        EXPECT_STREQ(msg, c.failing < 0 ? BLANK_TEXT : WRITE_ERROR_TEXT);
        const std::string new_bytes = file_bytes(kCardFile);
        EXPECT_EQ(new_bytes == old_bytes, c.failing >= 0);
        recorded::for_each_crash(before, ops, [&](const recorded::Files& files) {
            const std::string after = opened(files);
            ASSERT_TRUE(after == old_bytes || after == new_bytes) << "a mixed file of " << after.size() << " bytes";
        });
    }
}

// cardsel's store half-way, cardview's read meanwhile: it waits, and shows
// the stored card, or the old one when the store was killed.
TEST_F(ViewStoreCrash, AReadWaitsForAStoreOfAnotherProgram)
{
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "the store finishes" : "the store is killed");
        write_file(kCardFile, old_deck(3));
        const c_data stored = full_card(2, "new");
        const ReadDuringStore r = read_during_store(kCardFile, 2, stored, finished, [] {
            set_aaa("0000002");
            read_card_data();
            return current_card();
        });
        EXPECT_TRUE(r.waited) << "the read did not wait for the store";
        EXPECT_EQ(r.read, finished ? record_bytes(stored) : old_deck(3).substr(CARD_SIZE, CARD_SIZE));
        EXPECT_FALSE(std::filesystem::exists(kJournal));
    }
}

// The journal of a store of card 2 beside a card file that may not be
// written: the cards are shown as they are, and the message says so.
TEST_F(ViewStoreCrash, AReadOnlyCardFileWithAJournalIsShownAsItIs)
{
    std::filesystem::create_directory("ro");
    std::string mixed = old_deck(3);
    mixed.replace(CARD_SIZE, 100, record_bytes(full_card(2, "new")).substr(0, 100));
    write_file("ro/norvask.kun", mixed);
    const int fd = dos::open_read("ro/norvask.kun");
    store_undo undo;
    undo.file = dos::file_serial(fd);
    dos::close(fd);
    undo.size = 3 * CARD_SIZE;
    undo.offset = CARD_SIZE;
    undo.bytes = old_deck(3).substr(CARD_SIZE, CARD_SIZE);
    write_file("ro/norvask.kun.jnl", journal_bytes(undo));
    ReadOnlyCardFile read_only("ro", "ro/norvask.kun");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    std::strcpy(file_name, "ro/norvask.kun");
    tell_if_read_only();
    EXPECT_STREQ(msg, "記憶途中のまま読み出し専用です。");
    set_aaa("0000002");
    read_card_data();
    EXPECT_EQ(current_card().substr(0, 100), mixed.substr(CARD_SIZE, 100));
    EXPECT_EQ(file_bytes("ro/norvask.kun"), mixed);
    EXPECT_TRUE(std::filesystem::exists("ro/norvask.kun.jnl"));
}

}  // namespace
