// The card editor: field order, number normalisation, storing with the date
// stamp, and what abandoning leaves behind.
#include <cstring>

#include "console/CGETCH.h"
#include "cards/FILE4.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SELMAIN.h"
#include "cardsel/SET_DATA.h"
#include "cardsel/SHOW.h"
#include "cards_fixture.h"
#include "golden.h"

namespace {

// Seven blanks clear the rest of a number field after what is typed.
const char kClear7[] = "       ";

class CardEditor : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        std::vector<c_data> cards;
        for (long n = 1; n <= 20; ++n)
            cards.push_back(blank_record(n));
        SET(cards[11], TITLE, "十二番");
        write_file("deck.kun", deck_bytes(cards));
        use_card_file("deck.kun");
        init_max();
        std::strcpy(aaa, "0000012");
        read_card_data();
        original_ = file_bytes("deck.kun");
    }

    int edit()
    {
        disp_screen(MODE_CARD_EDIT);
        return set_config_data();
    }

    std::string original_;
};

// f6 gives the card back as the editor found it, whichever fields were
// left with edits, so that a later store of the card writes nothing new.
TEST_F(CardEditor, AbandoningGivesTheCardBackAsItWasEntered)
{
    const std::string entered = record_bytes(*CARD);
    press({KEY_DOWN});
    type("新しい題");
    press({KEY_TAB, KEY_TAB});  // to DOC_NAME01
    type("abandon.doc");
    press({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP});
    type("7");  // CARD_NO, left with f6
    press({KEY_F6});
    EXPECT_EQ(edit(), MODE_STANDARD);
    EXPECT_EQ(status, MODE_EXIT);
    EXPECT_EQ(record_bytes(*CARD), entered);
    EXPECT_STREQ(aaa, "0000012");
    press({KEY_F2});
    disp_screen(MODE_STANDARD);
    EXPECT_EQ(show_config_data(), MODE_STANDARD);
    EXPECT_EQ(file_bytes("deck.kun"), original_);
}

// A refused store keeps the edited card; an abandon after it gives back
// that card, the one the editor was entered with.
TEST_F(CardEditor, AnAbandonAfterARefusedStoreKeepsTheRefusedCard)
{
    type("600");
    type(kClear7 + 3);
    press({KEY_DOWN});
    type("拒否");
    press({KEY_F2});
    edit();
    const std::string refused = record_bytes(*CARD);
    EXPECT_EQ(std::string(CARD->TITLE, 4), "拒否");
    press({KEY_DOWN});
    type("捨てる");
    press({KEY_DOWN, KEY_F6});
    edit();
    EXPECT_EQ(record_bytes(*CARD), refused);
    EXPECT_EQ(file_bytes("deck.kun"), original_);
}

TEST_F(CardEditor, NumberFieldsLeaveAsSevenDigitsOfAtLeastOne)
{
    const struct {
        const char* typed;
        const char* number;
    } cases[] = {
        {"5", "0000005"}, {"", "0000001"}, {"0", "0000001"}, {"-3", "0000001"},
        {"ab", "0000001"}, {"9999999", "9999999"}, {"  42", "0000042"},
    };
    for (const auto& c : cases) {
        std::strcpy(CARD->CARD_NO, "0000012");
        type(c.typed);
        type(kClear7 + std::strlen(c.typed) % 8);
        press({KEY_DOWN});
        EXPECT_THROW(edit(), KeysRanOut);
        EXPECT_STREQ(CARD->CARD_NO, c.number) << c.typed;
    }
}

TEST_F(CardEditor, LeavingANumberFieldWithEscStillNormalisesIt)
{
    std::strcpy(CARD->NEXT_CARD1, "0000000");
    press({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP});  // to NEXT_CARD1, field 22
    type("5");
    press({KEY_ESC});
    EXPECT_THROW(edit(), KeysRanOut);
    EXPECT_STREQ(CARD->NEXT_CARD1, "0000001");
}

// The fields visited are told apart by a letter typed into each.
TEST_F(CardEditor, FieldOrderOfUpDownAndTab)
{
    press({KEY_UP});  // field 0 goes to 26
    type("7");
    type(kClear7 + 1);
    press({KEY_DOWN});  // 26 goes to 0
    press({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});  // field 5, TEXT_CARD22
    press({KEY_TAB});
    type("x");  // EXE_NAME02
    press({KEY_TAB});
    type("8");
    type(kClear7 + 1);  // NEXT_CARD2
    press({KEY_TAB});
    type("xy");  // TEXT_CARD31
    press({KEY_F3, KEY_F4, KEY_F5});  // each starts the same field again
    type("z");
    press({KEY_DOWN});
    EXPECT_THROW(edit(), KeysRanOut);
    EXPECT_STREQ(CARD->NEXT_CARD5, "0000007");
    EXPECT_EQ(CARD->EXE_NAME02[0], 'x');
    EXPECT_STREQ(CARD->NEXT_CARD2, "0000008");
    EXPECT_STREQ(CARD->TEXT_CARD31, "zy");
}

TEST_F(CardEditor, StoringStampsTodayAndWritesTheCardInPlace)
{
    press({KEY_DOWN});
    type("題");
    press({KEY_F2});
    EXPECT_EQ(edit(), MODE_STANDARD);
    EXPECT_EQ(status, MODE_STANDARD);
    EXPECT_STREQ(CARD->MOD_YMD, "26/03/03");
    const std::string file = file_bytes("deck.kun");
    ASSERT_EQ(file.size(), original_.size());
    c_data expected;
    std::memcpy(&expected, original_.data() + 11 * CARD_SIZE, CARD_SIZE);
    SET(expected, TITLE, "題二番");
    SET(expected, MOD_YMD, "26/03/03");
    EXPECT_EQ(file.substr(11 * CARD_SIZE, CARD_SIZE), record_bytes(expected));
    EXPECT_EQ(file.substr(0, 11 * CARD_SIZE), original_.substr(0, 11 * CARD_SIZE));
    EXPECT_EQ(file.substr(12 * CARD_SIZE), original_.substr(12 * CARD_SIZE));
}

TEST_F(CardEditor, TheYearIsTheRealOne)
{
    dos::set_clock([] { return dos::Date{2031, 11, 9}; });
    press({KEY_F2});
    edit();
    EXPECT_STREQ(CARD->MOD_YMD, "31/11/09");
}

TEST_F(CardEditor, ANewNumberStoresACopyAndFillsTheGap)
{
    type("40");
    type(kClear7 + 2);
    press({KEY_F2});
    edit();
    const std::string file = file_bytes("deck.kun");
    ASSERT_EQ(file.size(), 40 * CARD_SIZE);
    EXPECT_EQ(file.substr(0, 20 * CARD_SIZE), original_);
    for (long n = 21; n <= 39; ++n)
        EXPECT_EQ(file.substr((n - 1) * CARD_SIZE, CARD_SIZE), record_bytes(blank_record(n))) << n;
    EXPECT_EQ(file.substr(39 * CARD_SIZE, 8), std::string("0000040", 8));
    EXPECT_STREQ(aaa, "0000040");
    EXPECT_STREQ(CARD->CARD_NO, "0000040");
    EXPECT_STREQ(max_card_no, "0000040");
}

TEST_F(CardEditor, ARefusedStoreLeavesTheFileAndShowsWhy)
{
    type("600");
    type(kClear7 + 3);
    press({KEY_F2});
    edit();
    EXPECT_EQ(MSG_CODE, 5);
    EXPECT_STREQ(CARD->CARD_NO, "0000600");
    EXPECT_EQ(file_bytes("deck.kun"), original_);
    disp_screen(MODE_STANDARD);
    EXPECT_EQ(screen_row(21), padded("入力番号が大きいです。          ", 7));
}

TEST_F(CardEditor, TheFieldUnderEditIsAReverseBarOneCellLonger)
{
    press({KEY_DOWN});
    EXPECT_THROW(edit(), KeysRanOut);
    EXPECT_EQ(screen_attrs(3), std::string(24, 'N') + std::string(43, 'R') + std::string(13, 'N'));
    expect_screen("card_editor_title");
}

}  // namespace
