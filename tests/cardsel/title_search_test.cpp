// The title search: the title test, the keys cut at their first word, the
// block scan of the card file against a scan of one record after another,
// and the dialog.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cardsel/INP_KEY.h"
#include "cardsel/SHOWL.h"
#include "cardsel/title_match.h"
#include "console/CGETCH.h"
#include "views_fixture.h"

namespace {

TEST(TitleTest, KeysAgainstTitles)
{
    const std::string ten = "0123456789";
    const std::string at40 = std::string(40, '.') + "zz";
    const std::string at32 = std::string(32, '.') + "zz";
    const std::string unterminated = std::string(42, '.') + "Q";  // 43 bytes, no terminator
    const struct {
        const char* why;
        std::string key1, key2, key3, title;
        bool hit;
    } cases[] = {
        {"letters fold", "abc", "$$$$$$", "$$$$$$", "xABCx", true},
        {"letters fold both ways", "ABC", "$$$$$$", "$$$$$$", "xaBcx", true},
        {"key 2 is tried", "qqq", "bc", "$$$$$$", "abcd", true},
        {"key 3 is tried", "qqq", "rrr", "cd", "abcd", true},
        {"no key occurs", "qqq", "rrr", "sss", "abcd", false},
        // "ア" is 0x83 0x41, "ヂ" 0x83 0x61 and "ャ" 0x83 0x83: no key is
        // found in the halves of double-byte characters.
        {"a key starts only where a character starts", "a", "$$$$$$", "$$$$$$", "ア", false},
        {"a key ends only where a character ends", "x\x83", "$$$$$$", "$$$$$$", "xャ", false},
        {"a key across two characters", "\x41\x83", "$$$$$$", "$$$$$$", "アア", false},
        {"second bytes do not fold", "ヂ", "$$$$$$", "$$$$$$", "ア", false},
        {"a key of double-byte characters", "ヂア", "$$$$$$", "$$$$$$", "xヂア", true},
        {"a letter after a double-byte character folds", "アb", "$$$$$$", "$$$$$$", "アB", true},
        {"full-width letters do not fold", "ａ", "$$$$$$", "$$$$$$", "Ａ", false},
        {"each key is bounded by its own length", ten, "zz", "$$$$$$", at40, true},
        {"key 3 late in a long title", ten, "qqq", "zz", at40, true},
        {"key 2 early in the title", ten, "zz", "$$$$$$", at32, true},
        {"a key longer than the rest of the title", "abc", "$$$$$$", "$$$$$$", "xab", false},
        {"a key ending on the last byte", "zz", "$$$$$$", "$$$$$$", at40, true},
        {"an empty key matches anywhere", "qqq", "", "", "abcd", true},
        {"a title is at most 42 bytes", "Q", "$$$$$$", "$$$$$$", unterminated, false},
        {"the title ends at its terminator", "bc", "$$$$$$", "$$$$$$", std::string("ab\0bc", 5), false},
        {"a 42-byte key of a 42-byte title", std::string(42, 'k'), "$$$$$$", "$$$$$$", std::string(42, 'K'), true},
        {"broken Shift-JIS in the title", "\x82", "$$$$$$", "$$$$$$", "ab\x82", true},
    };
    for (const auto& c : cases) {
        // The title in a card record, with a date after it, as the scan
        // sees it; the quick test may say yes too often, never too seldom.
        c_data record = blank_record(1);
        std::memset(record.TITLE, 0, sizeof record.TITLE);
        std::memcpy(record.TITLE, c.title.data(), std::min<std::size_t>(c.title.size(), 43));
        const title_keys keys(c.key1.c_str(), c.key2.c_str(), c.key3.c_str());
        EXPECT_EQ(keys.match(record.TITLE), c.hit) << c.why;
        if (c.hit) {
            EXPECT_TRUE(keys.may_match(record.TITLE)) << c.why;
        }
    }
}

TEST(TitleTest, KeysAreCutAtTheirFirstWord)
{
    const struct {
        std::string typed, key;
    } cases[] = {
        {"abc def", "abc"},
        {"abc　def", "abc"},
        {"  abc def", "  abc"},
        {"　abc　", "　abc"},
        {"", "$$$$$$"},
        {"   ", "$$$$$$"},
        {"　　　", "$$$$$$"},
        {"　 　", "$$$$$$"},
        // "ａ" is 0x82 0x81 and "@" 0x40: the bytes 0x81 0x40 inside are no
        // full-width space.
        {"ａ@b", "ａ@b"},
        {"ア　イ", "ア"},
        {"abc\x82", "abc\x82"},
        {"\x81 x", "\x81"},
        {std::string(42, 'k'), std::string(42, 'k')},
    };
    for (const auto& c : cases) {
        char key[SEARCH_KEY_BYTES] = {};
        std::snprintf(key, sizeof key, "%s", c.typed.c_str());
        cut_at_first_word(key, BLANK_KEY);
        EXPECT_EQ(std::string(key), c.key) << sjis::to_utf8(c.typed);
    }
}

class TitleSearch : public ViewsTest {
protected:
    void set_keys(const char* k1, const char* k2 = "$$$$$$", const char* k3 = "$$$$$$")
    {
        std::strcpy(find_key_1, k1);
        std::strcpy(find_key_2, k2);
        std::strcpy(find_key_3, k3);
    }
};

// The scan as one read of 660 bytes into CARD after another would do it;
// a record cut short is the end of the file.
struct ScanResult {
    std::string card, aaa, key1;
    int message;
};

ScanResult scan_one_by_one(const std::string& file, long start, const std::string& card_before, const char* key)
{
    const title_keys keys(key, "$$$$$$", "$$$$$$");
    ScanResult r{card_before, "", key, 0};
    char number[11];
    std::snprintf(number, sizeof number, "%07ld", start);
    for (std::size_t at = (start - 1) * CARD_SIZE; at + CARD_SIZE <= file.size(); at += CARD_SIZE) {
        r.card = file.substr(at, CARD_SIZE);
        r.card[50] = '\0';
        if (keys.match(r.card.data() + 8)) {
            r.aaa = r.card.substr(0, strnlen(r.card.data(), 7));
            r.message = MSG_FOUND;
            return r;
        }
    }
    r.aaa = number;
    r.key1 = "";
    r.message = MSG_NOTHING_MORE_FOUND;
    return r;
}

TEST_F(TitleSearch, TheBlockScanFindsWhatAScanOfEveryRecordFinds)
{
    std::vector<c_data> deck;
    for (long n = 1; n <= 2600; ++n) {
        deck.push_back(blank_record(n));
        const bool needle = n == 5 || n == 1024 || n == 1025 || n == 2048 || n == 2600;
        std::snprintf(deck.back().TITLE, sizeof deck.back().TITLE, needle ? "card %ld needle" : "card %ld", n);
    }
    c_data tail = blank_record(2601);
    SET(tail, TITLE, "a short needle");
    const std::string whole = deck_bytes(deck);
    const std::string decks[] = {whole, whole + record_bytes(tail).substr(0, 300),
                                 whole + record_bytes(tail).substr(0, 30)};
    for (const std::string& file : decks) {
        write_file("deck.kun", file);
        for (const char* key : {"NEEDLE", "NOWHERE"})
        for (long start : {1L, 6L, 1024L, 1026L, 2049L, 2600L, 2601L, 3000L}) {
            SCOPED_TRACE(std::string(key) + " from " + std::to_string(start) + " in " + std::to_string(file.size()));
            go_to_card(3);
            const std::string before = record_bytes(*CARD);
            set_keys(key);
            write_card_number(aaa, sizeof aaa, start);
            const ScanResult expected = scan_one_by_one(file, start, before, key);
            EXPECT_EQ(find_proc(), MODE_TITLE_LIST);
            EXPECT_EQ(record_bytes(*CARD), expected.card);
            EXPECT_EQ(std::string(aaa), expected.aaa);
            EXPECT_EQ(MSG_CODE, expected.message);
            EXPECT_EQ(std::string(find_key_1), expected.key1);
            EXPECT_EQ(file_bytes("deck.kun"), file);
        }
    }
}

TEST_F(TitleSearch, AnEmptyOrMissingCardFileIsTheEndOfTheFile)
{
    const std::string before = record_bytes(*CARD);
    std::filesystem::remove("deck.kun");
    set_keys("LAST");
    EXPECT_EQ(find_proc(), MODE_TITLE_LIST);
    EXPECT_EQ(MSG_CODE, MSG_NOTHING_MORE_FOUND);
    EXPECT_EQ(record_bytes(*CARD), before);
    EXPECT_STREQ(find_key_1, "");
    EXPECT_EQ(file_bytes("deck.kun"), "");
}

TEST_F(TitleSearch, AStartPastEveryFilePositionIsTheEndOfTheFile)
{
    set_keys("LAST");
    std::strcpy(aaa, "9999999");
    EXPECT_EQ(find_proc(), MODE_TITLE_LIST);
    EXPECT_EQ(MSG_CODE, MSG_NOTHING_MORE_FOUND);
    EXPECT_STREQ(find_key_1, "");
}

// A card file larger than a file position reaches (sparse: holes hold no
// title): the last card a position reaches is 3253764, and a record beyond
// it is no card, for the title search as for every other read.
TEST_F(TitleSearch, TheScanEndsAtTheLastCardAFilePositionReaches)
{
    constexpr long kLast = 3253764;
    for (const long titled : {kLast, kLast + 1}) {
        SCOPED_TRACE(titled);
        std::filesystem::remove("deck.kun");
        c_data card = blank_record(titled);
        SET(card, TITLE, "far away");
        {
            std::ofstream out("deck.kun", std::ios::binary);
            out.seekp(static_cast<std::streamoff>(titled - 1) * static_cast<std::streamoff>(CARD_SIZE));
            out << record_bytes(card) << std::string(CARD_SIZE, '\0');
        }
        set_keys("FAR");
        write_card_number(aaa, sizeof aaa, kLast - 2000);
        EXPECT_EQ(find_proc(), MODE_TITLE_LIST);
        if (titled == kLast) {
            EXPECT_EQ(MSG_CODE, MSG_FOUND);
            EXPECT_STREQ(aaa, "3253764");
        } else {
            EXPECT_EQ(MSG_CODE, MSG_NOTHING_MORE_FOUND);
            EXPECT_STREQ(find_key_1, "");
            // The last card examined is the last one a position reaches,
            // a place never written: the card of that place.
            EXPECT_EQ(record_bytes(*CARD), record_bytes(blank_record(kLast)));
            EXPECT_STREQ(aaa, "3253764");
        }
    }
}

// A search that ends at the last card a position reaches, on a place never
// written (its number NUL bytes), leaves the views at that place's card with
// the search's message: the list and its f6 read no card 0.
TEST_F(TitleSearch, AScanEndingOnAnUnwrittenPlaceLeavesTheViewsAtThatPlace)
{
    constexpr long kLast = 3253764;
    std::filesystem::remove("deck.kun");
    {
        std::ofstream out("deck.kun", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kLast + 1) * static_cast<std::streamoff>(CARD_SIZE));
        out << record_bytes(blank_record(kLast + 2));
    }
    set_keys("FAR");
    write_card_number(aaa, sizeof aaa, kLast - 20);
    find_proc();
    EXPECT_EQ(record_bytes(*CARD), record_bytes(blank_record(kLast)));
    EXPECT_STREQ(aaa, "3253764");
    disp_screen(MODE_TITLE_LIST);
    EXPECT_EQ(screen_row(21), padded("これ以上検索文字列はありません。", 7));
    press({KEY_F6});
    EXPECT_EQ(show_l_data(), MODE_STANDARD);
    EXPECT_EQ(current(), "3253764");
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(screen_row(row).find("SEEK"), std::string::npos) << row;
}

// A card file whose reads fail: the scan ends, the keys are emptied, the
// card in `aaa` is read again and no message is shown.
TEST_F(TitleSearch, AReadErrorEndsTheScanWithoutAMessage)
{
    std::filesystem::remove("deck.kun");
    std::filesystem::create_symlink("/proc/self/clear_refs", "deck.kun");
    if (dos::open_rw("deck.kun") < 0)
        GTEST_SKIP() << "no file whose reads fail can be opened here";
    set_keys("LAST");
    const std::string before = record_bytes(*CARD);
    std::strcpy(aaa, "0000001");
    EXPECT_EQ(find_proc(), MODE_TITLE_LIST);
    EXPECT_EQ(MSG_CODE, 0);
    EXPECT_STREQ(find_key_1, "");
    // The read of card 1 fails too and leaves the card shown before.
    EXPECT_EQ(record_bytes(*CARD), before);
}

TEST_F(TitleSearch, TheDialogSearchesForTheFirstWordOfEachKeyFromCardOne)
{
    type("ＬＡＳＴ word");
    press({KEY_ENTER, KEY_ENTER});
    type("　　");
    press({KEY_ENTER});
    disp_screen(MODE_TITLE_SEARCH);
    EXPECT_EQ(input_key(), MODE_TITLE_LIST);
    EXPECT_EQ(screen_row(7).substr(22, 13), "ＬＡＳＴ word");
    EXPECT_STREQ(find_key_1, "ＬＡＳＴ");
    EXPECT_STREQ(find_key_2, "$$$$$$");
    EXPECT_STREQ(find_key_3, "$$$$$$");
    EXPECT_EQ(current(), "0000005");
    EXPECT_EQ(MSG_CODE, MSG_FOUND);
}

// f6 in any field leaves without a search and without keys, so that the
// next "F" on the list opens the dialog again.
TEST_F(TitleSearch, F6InTheDialogLeavesWithoutASearchOrKeys)
{
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        go_to_card(2);
        std::strcpy(find_key_3, "old");
        for (int k = 0; k < field; ++k) {
            type("枚目 二");
            press({KEY_ENTER});
        }
        press({KEY_F6});
        disp_screen(MODE_TITLE_SEARCH);
        EXPECT_EQ(input_key(), MODE_TITLE_LIST);
        for (const char* key : {find_key_1, find_key_2, find_key_3})
            EXPECT_STREQ(key, "");
        EXPECT_EQ(current(), "0000002");
        press({'F'});
        disp_screen(MODE_TITLE_LIST);
        EXPECT_EQ(show_l_data(), MODE_TITLE_SEARCH);
        EXPECT_EQ(current(), "0000002");
    }
}

// However the dialog is reached, its message row starts empty: after Page
// Up onto unregistered cards the list leaves "未登録です。" behind.
TEST_F(TitleSearch, TheDialogOpensOnAnEmptyMessageRow)
{
    go_to_card(5);
    press({KEY_ROLL_UP, 'F'});
    disp_screen(MODE_TITLE_LIST);
    EXPECT_EQ(show_l_data(), MODE_TITLE_LIST);
    disp_screen(MODE_TITLE_LIST);
    EXPECT_EQ(show_l_data(), MODE_TITLE_SEARCH);
    press({KEY_F6});
    disp_screen(MODE_TITLE_SEARCH);
    input_key();
    EXPECT_EQ(screen_row(21), std::string(80, ' '));
}

TEST_F(TitleSearch, KeysOfFortyTwoBytesOrOfBlanksOnlyFindNothing)
{
    type("ＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡ");
    press({KEY_ENTER});
    type("　　　　");
    press({KEY_ENTER, KEY_ENTER});
    disp_screen(MODE_TITLE_SEARCH);
    EXPECT_EQ(input_key(), MODE_TITLE_LIST);
    EXPECT_EQ(screen_row(7).substr(22, 42), "ＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡ");
    EXPECT_EQ(screen_row(7).substr(64, 14), std::string(14, ' '));
    EXPECT_EQ(MSG_CODE, MSG_NOTHING_MORE_FOUND);
    EXPECT_EQ(current(), "0000005");
    EXPECT_STREQ(find_key_1, "");
}

}  // namespace
