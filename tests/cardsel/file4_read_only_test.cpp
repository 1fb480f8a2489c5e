// cardsel's card store on a card file that can be read but not written: the
// cards are read as ever, the user setup tells of it, and a store writes
// nothing and says so, with no write error waiting for the end.
#include <cstring>
#include <filesystem>
#include <string>

#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "cards/msgcode.h"
#include "cardsel/MSGOUT.h"
#include "cards_fixture.h"
#include "read_only.h"
#include "support.h"
#include "unwritable.h"

namespace {

constexpr char kDir[] = "ro";
constexpr char kPath[] = "ro/deck.kun";

std::string deck(long n)
{
    std::string bytes;
    for (long i = 1; i <= n; ++i)
        bytes += record_bytes(titled_card(i, ("card " + std::to_string(i)).c_str()));
    return bytes;
}

class ReadOnlyStore : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        std::filesystem::create_directory(kDir);
        write_file(kPath, deck(3));
        use_card_file(kPath);
    }

    // The card file as the user setup leaves it: scanned, card 1 read.
    static void start()
    {
        init_max();
        std::strcpy(aaa, "0000001");
        read_card_data();
    }
};

// Each store is refused before anything is opened for writing: the file
// keeps every byte and its length, the card stays in CARD as edited, the
// highest card is unchanged, and the message row says why.  A card that the
// check refuses gets the check's message, as on any card file.
TEST_F(ReadOnlyStore, AStoreWritesNothingAndSaysTheFileIsReadOnly)
{
    c_data documented = titled_card(1, "card 1");
    SET(documented, DOC_NAME01, "a000001.doc");
    const struct {
        const char* name;
        c_data card;
        int result;
        int msg_code;
    } cases[] = {
        {"a card in place", titled_card(2, "edited"), 0, MSG_STORE_READ_ONLY},
        {"the next card", titled_card(4, "next"), 0, MSG_STORE_READ_ONLY},
        {"beyond the end, over a gap", titled_card(9, "far"), 0, MSG_STORE_READ_ONLY},
        {"a choice's new document", documented, 0, MSG_STORE_READ_ONLY},
        {"refused by the check", titled_card(0, "zero"), 1, MSG_NUMBER_ERROR},
        {"beyond the limit", titled_card(54, "too far"), 1, MSG_NUMBER_TOO_LARGE},
    };
    start();
    ReadOnlyCardFile read_only(kDir, kPath);
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::leave_message("");
        *CARD = c.card;
        EXPECT_EQ(write_card_data(), c.result);
        EXPECT_EQ(MSG_CODE, c.msg_code);
        EXPECT_EQ(record_bytes(*CARD), record_bytes(c.card));
        EXPECT_EQ(MAX_CARD_NO, 3);
        EXPECT_STREQ(max_card_no, "0000003");
        EXPECT_EQ(file_bytes(kPath), deck(3));
        EXPECT_EQ(farewell_now(), "");
    }
    *CARD = titled_card(2, "edited");
    write_card_data();
    msg_output();
    EXPECT_EQ(screen_row(21), padded("読み出し専用で記憶できません。", 7));
}

// The message at start-up is for a file that can be read but not written
// only: a writable file, a missing one and one that is no file at all are
// not read-only, and the look leaves each as it was.
TEST_F(ReadOnlyStore, OnlyACardFileThatCanBeReadButNotWrittenIsReadOnly)
{
    const struct {
        const char* name;
        void (*make)();
        bool read_only;
    } cases[] = {
        {"writable", [] {}, false},
        {"missing", [] { std::filesystem::remove(kPath); }, false},
        {"a directory", [] { std::filesystem::remove(kPath); std::filesystem::create_directory(kPath); }, false},
        {"read-only", [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kDir);
        std::filesystem::create_directory(kDir);
        write_file(kPath, deck(3));
        c.make();
        std::string why;
        if (c.read_only && !make_read_only(kDir, kPath, &why))
            GTEST_SKIP() << why;
        const auto kind = std::filesystem::symlink_status(kPath).type();
        MSG_CODE = MSG_NOT_REGISTERED;
        EXPECT_EQ(card_file_is_read_only(kPath), c.read_only);
        EXPECT_EQ(std::filesystem::symlink_status(kPath).type(), kind);
        tell_if_read_only();
        EXPECT_EQ(MSG_CODE, c.read_only ? MSG_READ_ONLY : MSG_NOT_REGISTERED);
        if (c.read_only)
            unmount_read_only(kDir);
    }
}

// The message row holds 32 bytes from column 7: every text fills them, so
// that a shorter text covers a longer one.
TEST_F(ReadOnlyStore, EveryMessageTextIsThirtyTwoBytes)
{
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(std::strlen(message_text(code)), 32u) << "code " << code;
    EXPECT_EQ(std::string(message_text(MSG_READ_ONLY)), "読み出し専用です。              ");
}

}  // namespace
