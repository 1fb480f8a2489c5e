// The card store of cardview: reads, stores and the check before a store,
// with their messages.  Records and files are compared whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "cardview/CHKDATA.h"
#include "unwritable.h"
#include "view_fixture.h"

namespace {

c_data blank_numbered(const char* text)
{
    c_data c = blank_record(1);
    SET(c, CARD_NO, text);
    return c;
}

std::vector<c_data> deck_of(long n)
{
    std::vector<c_data> cards;
    for (long i = 1; i <= n; ++i)
        cards.push_back(titled_card(i, ("card " + std::to_string(i)).c_str()));
    return cards;
}

class ViewStore : public ViewTest {};

// --- Reading -------------------------------------------------------------

TEST_F(ViewStore, AMissingFileIsCreatedEmptyAndCardOneIsBlank)
{
    read_card_data();
    ASSERT_TRUE(std::filesystem::exists(kCardFile));
    EXPECT_EQ(deck(), "");
    EXPECT_STREQ(msg, "未登録です");
    EXPECT_EQ(current_card(), record_bytes(blank_record(1)));
}

// A deck of three cards, a hole of unwritten (zero) places 4 to 6, card 7,
// then card 9 at place 8.  The file ends at place 8.
std::string holed_deck()
{
    std::string bytes = deck_bytes(deck_of(3));
    bytes += std::string(3 * CARD_SIZE, '\0');
    bytes += record_bytes(titled_card(7, "after the hole"));
    bytes += record_bytes(titled_card(9, "nine at eight"));
    return bytes;
}

TEST_F(ViewStore, ReadFindsTheCardAtItsPlaceOrShowsABlankOne)
{
    const struct {
        const char* aaa;
        const char* msg;
        c_data card;  // CARD afterwards
    } cases[] = {
        {"0000002", "", titled_card(2, "card 2")},
        {"0000007", "", titled_card(7, "after the hole")},
        {"0000005", "未登録です", blank_record(5)},        // in the hole
        {"0000008", "未登録です", blank_record(8)},        // another number at the place
        {"0000010", "未登録です", blank_record(10)},       // beyond the end
        {"0070000", "未登録です", blank_record(70000)},    // far beyond, read as itself
        {"3253764", "未登録です", blank_record(3253764)},  // the last place a position reaches
        {"0000000", "未登録です", blank_record(0)},        // no place at all
        {"3253765", "未登録です", blank_numbered("3253765")},
        {"9999999", "未登録です", blank_numbered("9999999")},
        {"2", "", titled_card(2, "card 2")},               // read as 0000002
        {" 7", "", titled_card(7, "after the hole")},
        {"10", "未登録です", blank_record(10)},
    };
    write_file(kCardFile, holed_deck());
    const std::string before = deck();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aaa);
        *CARD = titled_card(1, "shown before");
        set_aaa(c.aaa);
        EXPECT_EQ(read_card_data(), 0);
        EXPECT_STREQ(msg, *c.msg ? c.msg : std::string(50, ' ').c_str());
        EXPECT_EQ(current_card(), record_bytes(c.card));
        EXPECT_EQ(card_number(aaa), card_number(c.aaa));
        EXPECT_EQ(deck(), before);
    }
    EXPECT_EQ(pc::text_screen().row_text(1), std::string(80, ' ')) << "nothing is printed";
}

// A failed read or positioning leaves the buffer as it was, so a card shown
// before with the number asked for stays, with the failure's message.
TEST_F(ViewStore, AFailedReadKeepsTheCardShownWhenItHasTheNumber)
{
    write_deck(deck_of(2));
    const struct {
        const char* aaa;
        const char* msg;
    } cases[] = {
        {"0000005", "読み込みエラーですね。"},
        {"4000000", "入力番号が大きいです。"},
    };
    for (const auto& c : cases) {
        const c_data shown = blank_numbered(c.aaa);
        *CARD = shown;
        set_aaa(c.aaa);
        read_card_data();
        EXPECT_STREQ(msg, c.msg);
        EXPECT_EQ(current_card(), record_bytes(shown));
    }
}

// A record cut short at the end of the file is no card: its bytes must not
// be laid over the card shown before.
TEST_F(ViewStore, ARecordCutShortAtTheEndIsNoCard)
{
    const std::string third = record_bytes(titled_card(3, "cut short"));
    write_file(kCardFile, deck_bytes(deck_of(2)) + third.substr(0, 100));
    *CARD = titled_card(2, "card 2");
    set_aaa("0000003");
    read_card_data();
    EXPECT_STREQ(msg, "未登録です");
    EXPECT_EQ(current_card(), record_bytes(blank_record(3)));
}

TEST_F(ViewStore, FieldsWithoutTerminatorsAreCutToTheirWidth)
{
    c_data odd = titled_card(2, "");
    std::memset(odd.TITLE, 'T', sizeof odd.TITLE);
    std::memset(odd.EXE_NAME05, 'E', sizeof odd.EXE_NAME05);
    write_deck({titled_card(1, "one"), odd});
    set_aaa("0000002");
    read_card_data();
    EXPECT_EQ(std::string(CARD->TITLE), std::string(42, 'T'));
    EXPECT_EQ(std::string(CARD->EXE_NAME05), std::string(12, 'E'));
}

// --- Storing -------------------------------------------------------------

struct StoreCase {
    const char* name;
    long cards_before;  // the file holds cards 1..cards_before
    long stored;
    // The file afterwards, by place: 'k' the card kept from before, 's' the
    // stored card, '0' a place left unwritten.
    const char* places;
};

const StoreCase kStores[] = {
    {"first card of an empty file", 0, 1, "s"},
    {"next card", 2, 3, "kks"},
    {"in place", 5, 3, "kkskk"},
    {"beyond the end, leaving a hole", 3, 7, "kkk000s"},
    {"into an empty file far from the start", 0, 4, "000s"},
};

TEST_F(ViewStore, StoreWritesOnlyTheCardAtItsPlace)
{
    for (const StoreCase& c : kStores) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kCardFile);
        const std::vector<c_data> before = deck_of(c.cards_before);
        write_deck(before);
        const c_data stored = titled_card(c.stored, "stored card");
        *CARD = stored;
        set_aaa("0000001");
        EXPECT_EQ(write_card_data(), 0);

        std::string expected;
        for (std::size_t i = 0; c.places[i]; ++i)
            expected += c.places[i] == 'k'   ? record_bytes(before[i])
                        : c.places[i] == 's' ? record_bytes(stored)
                                             : std::string(CARD_SIZE, '\0');
        EXPECT_EQ(deck(), expected);
        EXPECT_STREQ(msg, std::string(50, ' ').c_str());
        EXPECT_EQ(current_card(), record_bytes(stored));
        EXPECT_EQ(std::string(aaa), std::string(stored.CARD_NO));
    }
}

// Bytes that do not survive a trip through Unicode, and bytes after a
// field's terminator, come back from a read and a store as they were.
TEST_F(ViewStore, ACardReadAndStoredAgainKeepsEveryByte)
{
    std::vector<c_data> cards = deck_of(3);
    SET(cards[1], TITLE, "\x87\x40\x86\xA3\xED\x40\x81\x5C");
    SET(cards[1], TEXT_CARD31, "\xED\x40\xED\x41 \x87\x90");
    std::memcpy(cards[1].DOC_NAME02, "ab\0after-nul", 13);
    cards[1].DOC_NAME02[12] = '\0';
    write_deck(cards);
    const std::string before = deck();
    set_aaa("0000002");
    read_card_data();
    EXPECT_EQ(write_card_data(), 0);
    EXPECT_EQ(deck(), before);
}

TEST_F(ViewStore, RefusedAndFailedStoresWriteNothing)
{
    c_data leads_nowhere = titled_card(2, "t");
    SET(leads_nowhere, NEXT_CARD1, "0000000");
    c_data blank_lines_lead_nowhere = blank_record(2);
    SET(blank_lines_lead_nowhere, NEXT_CARD1, "0000000");
    const struct {
        const char* name;
        c_data card;
        int result;
        const char* msg;
    } cases[] = {
        {"number 0", titled_card(0, "zero"), 1, "入力番号のエラーですね。"},
        {"no number at all", numbered("abc"), 1, "入力番号のエラーですね。"},
        {"text in choice 1 leads nowhere", leads_nowhere, 1, "関連番号のエラーですね。（０１）"},
        {"blank lines are text", blank_lines_lead_nowhere, 1, "関連番号のエラーですね。（０１）"},
        {"beyond the last place", titled_card(9999999, "far"), 0, "入力番号が大きいです。"},
        {"first beyond the last place", titled_card(3253765, "far"), 0, "入力番号が大きいです。"},
        {"a negative number from the file", numbered("-000003"), 0, "入力番号が大きいです。"},
    };
    write_deck(deck_of(3));
    const std::string before = deck();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *CARD = c.card;
        EXPECT_EQ(write_card_data(), c.result);
        EXPECT_STREQ(msg, c.msg);
        EXPECT_EQ(current_card(), record_bytes(c.card));
        EXPECT_EQ(deck(), before);
    }
}

TEST_F(ViewStore, ValidationHasNoUpperLimitAndLooksOnlyAtChoiceOne)
{
    c_data second_leads_nowhere = titled_card(3253764, "t");
    SET(second_leads_nowhere, NEXT_CARD2, "0000000");
    c_data empty_first = titled_card(500000, "t");
    SET(empty_first, NEXT_CARD1, "0000000");
    SET(empty_first, TEXT_CARD11, "");
    SET(empty_first, TEXT_CARD12, "");
    for (const c_data& card : {titled_card(9999999, "t"), second_leads_nowhere, empty_first}) {
        *CARD = card;
        std::strcpy(msg, "old");
        EXPECT_EQ(chk_input_data(), 0) << card.CARD_NO;
        EXPECT_STREQ(msg, std::string(50, ' ').c_str());
    }
}

// The file may grow to 1000 bytes: the store of card 2 gets 340 of its 660
// bytes on the file and then none.  That is a write error, not a store.
TEST_F(ViewStore, AWriteThatStopsShortIsAWriteError)
{
    write_deck(deck_of(1));
    const c_data second = titled_card(2, "second");
    *CARD = second;
    int result;
    {
        FileSizeLimit limit(1000);
        result = write_card_data();
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(msg, "書き込みエラーです。");
    EXPECT_EQ(current_card(), record_bytes(second));
}

// --- Opening -------------------------------------------------------------

// A card file that exists but cannot be opened is never replaced: a read
// reports it, waits for a key and ends the program.
TEST_F(ViewStore, ACardFileThatCannotBeOpenedEndsTheProgram)
{
    const struct {
        const char* name;
        void (*make)();
        bool needs_non_root;  // root opens any file, whatever its mode
    } files[] = {
        {"directory", [] { std::filesystem::create_directory(kCardFile); }, false},
        {"unreadable file", [] { write_file(kCardFile, "x"); chmod(kCardFile, 0222); }, true},
    };
    for (const auto& file : files) {
        if (file.needs_non_root && geteuid() == 0)
            continue;
        SCOPED_TRACE(file.name);
        std::filesystem::remove_all(kCardFile);
        file.make();
        const auto kind = std::filesystem::status(kCardFile).type();
        pc::text_screen().clear();
        press({' '});
        try {
            read_card_data();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(screen_row(1), padded("オープンエラー (norvask.kun) "));
        EXPECT_EQ(std::filesystem::status(kCardFile).type(), kind);
        chmod(kCardFile, 0644);
    }
}

// A store on a card file that became unwritable is a write error in msg, or
// on a file that can still be read the refusal of a store on a read-only
// file; the edited card stays, the program goes on, and the reason of a
// write error waits for standard error at the end.  A file that can still
// be read is read.
TEST_F(ViewStore, AStoreOnACardFileThatBecameUnwritableIsRefused)
{
    const c_data edited = titled_card(2, "edited");
    const std::string skipped = try_unwritable_stores(
        "run", "norvask.kun",
        [](const std::string& path) {
            write_file(path, deck_bytes(deck_of(3)));
            std::snprintf(file_name, sizeof file_name, "%s", path.c_str());
        },
        [&](bool read_only) {
            *CARD = edited;
            msg[0] = '\0';
            EXPECT_EQ(write_card_data(), 0);
            EXPECT_STREQ(msg, read_only ? "読み出し専用で記憶できません。" : "書き込みエラーです。");
            EXPECT_EQ(current_card(), record_bytes(edited));
        },
        [] {
            set_aaa("0000002");
            read_card_data();
            EXPECT_STREQ(msg, BLANK_TEXT);
            EXPECT_EQ(current_card(), record_bytes(titled_card(2, "card 2")));
        });
    if (!skipped.empty())
        GTEST_SKIP() << "not tried: " << skipped;
}

// --- A read-only card file -------------------------------------------------

// Each store that the check lets through is refused before anything is
// opened for writing: the file keeps every byte, the card stays as edited,
// msg says why and no write error waits for the end.  A card that the check
// refuses gets the check's message, as on any card file.
TEST_F(ViewStore, AStoreOnAReadOnlyCardFileWritesNothingAndSaysSo)
{
    const struct {
        const char* name;
        c_data card;
        int result;
        const char* msg;
    } cases[] = {
        {"a card in place", titled_card(2, "edited"), 0, "読み出し専用で記憶できません。"},
        {"beyond the end", titled_card(7, "far"), 0, "読み出し専用で記憶できません。"},
        {"beyond the last place", titled_card(9999999, "farthest"), 0, "読み出し専用で記憶できません。"},
        {"refused by the check", titled_card(0, "zero"), 1, "入力番号のエラーですね。"},
    };
    std::filesystem::create_directory("ro");
    write_file("ro/norvask.kun", deck_bytes(deck_of(3)));
    std::strcpy(file_name, "ro/norvask.kun");
    ReadOnlyCardFile read_only("ro", "ro/norvask.kun");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::leave_message("");
        *CARD = c.card;
        EXPECT_EQ(write_card_data(), c.result);
        EXPECT_STREQ(msg, c.msg);
        EXPECT_EQ(current_card(), record_bytes(c.card));
        EXPECT_EQ(file_bytes("ro/norvask.kun"), deck_bytes(deck_of(3)));
        EXPECT_EQ(farewell_now(), "");
    }
}

// At the start the message tells of a card file that can be read but not
// written, and of no other.
TEST_F(ViewStore, TheStartTellsOfAReadOnlyCardFileOnly)
{
    std::filesystem::create_directory("ro");
    write_file("ro/norvask.kun", deck_bytes(deck_of(3)));
    std::strcpy(file_name, "ro/norvask.kun");
    std::strcpy(msg, "kept");
    tell_if_read_only();
    EXPECT_STREQ(msg, "kept");
    ReadOnlyCardFile read_only("ro", "ro/norvask.kun");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    tell_if_read_only();
    EXPECT_STREQ(msg, "読み出し専用です。");
}

}  // namespace
