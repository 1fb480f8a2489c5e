// The standard view: painting a card, the star, the moves between cards and
// the history, driven by scripted keys over a small card file.
#include <cstring>

#include "console/CGETCH.h"
#include "cards/FILE4.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SELMAIN.h"
#include "cardsel/SHOW.h"
#include "cards_fixture.h"
#include "golden.h"

namespace {

// Card 1 leads to 2 and 3; card 2 leads to 3; card 3 leads past the end.
class StandardView : public MachineTest {
protected:
    // Builds the deck on disk before use_card_file and init_max run, then loads card 1 by putting
    // its number in aaa for read_card_data. The five history slots and the star position NO_5 are
    // globals, so they are set here too; with card 1 in each slot, going back at the start of a
    // test ends on card 1.
    void SetUp() override
    {
        MachineTest::SetUp();
        c_data one = blank_record(1), two = blank_record(2), three = blank_record(3);
        SET(one, TITLE, "ようこそ　カードの森へ");
        SET(one, MOD_YMD, "26/12/20");
        SET(one, NEXT_CARD1, "0000002");
        SET(one, NEXT_CARD2, "0000003");
        SET(one, TEXT_CARD11, "二枚目のカードへ");
        SET(one, TEXT_CARD12, "ﾊﾝｶｸ half-width");
        SET(one, TEXT_CARD21, "三枚目のカードへ");
        SET(one, DOC_NAME01, "guide.txt");
        SET(one, EXE_NAME01, "date");
        SET(two, TITLE, "二枚目");
        SET(two, NEXT_CARD1, "0000003");
        SET(three, TITLE, "三枚目");
        SET(three, NEXT_CARD1, "0000009");
        write_file("deck.kun", deck_bytes({one, two, three}));
        use_card_file("deck.kun");
        init_max();
        std::strcpy(aaa, "0000001");
        read_card_data();
        for (char* n : {OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5})
            std::strcpy(n, "0000001");
        NO_5 = 1;
    }

    // One turn of the mode loop for the standard view.
    int turn(std::initializer_list<int> keys)
    {
        // The keys must include one that makes show_config_data return, or the turn ends in
        // KeysRanOut. A message code left by one turn is painted by disp_screen in the next.
        press(keys);
        disp_screen(MODE_STANDARD);
        return show_config_data();
    }

    std::string current() const { return CARD->CARD_NO; }
    // Newest entry first: OLD_NO1 is where F7 goes next, OLD_NO5 is the oldest.
    std::string history() const
    {
        return std::string(OLD_NO1) + " " + OLD_NO2 + " " + OLD_NO3 + " " + OLD_NO4 + " " + OLD_NO5;
    }
};

TEST_F(StandardView, PaintsTheWholeCardIntoTheFrame)
{
    // F6 only ends the turn; the painted card stays on the screen to be compared.
    EXPECT_EQ(turn({KEY_F6}), MODE_EXIT);
    expect_screen("standard_view");
    expect_template_attributes();
    EXPECT_TRUE(pc::text_screen().cursor_shown());
}

// Letters count in upper case only, as the next test shows with 'c', 'n' and 'x'. The cases run
// one after another on the same card, so a key that moved away would also upset the cases after
// it.
TEST_F(StandardView, KeysThatLeaveForAnotherMode)
{
    const struct {
        int key;
        int mode;
    } cases[] = {
        {KEY_F1, MODE_MENU},        {KEY_F3, MODE_CARD_EDIT}, {KEY_F4, MODE_TYPE},
        {KEY_F5, MODE_EXEC},        {KEY_F6, MODE_EXIT},      {'C', MODE_DOUBLE_CHOICES},
        {'D', MODE_DOUBLE},         {'E', MODE_EDITOR},       {'F', MODE_TITLE_SEARCH},
        {'L', MODE_TITLE_LIST},     {'N', MODE_STANDARD},     {'S', MODE_LOG_SEARCH},
        {'X', MODE_DOS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(turn({c.key}), c.mode) << c.key;
        EXPECT_EQ(current(), "0000001") << c.key;
    }
    EXPECT_EQ(history(), "0000001 0000001 0000001 0000001 0000001");
}

TEST_F(StandardView, KeysThatDoNothing)
{
    // Everything goes into a single turn: if an earlier key left the view, the result would be its
    // mode and not the MODE_EXIT of the closing F6. '6' and '0' lie just outside the choices 1 to
    // 5.
    EXPECT_EQ(turn({'c', 'n', 'x', KEY_ENTER, KEY_ESC, KEY_LEFT, KEY_RIGHT, KEY_F8, KEY_F9, KEY_F10, KEY_HELP,
                    '6', '0', KEY_F6}),
              MODE_EXIT);
    EXPECT_EQ(current(), "0000001");
    EXPECT_EQ(NO_5, 1);
}

TEST_F(StandardView, TheStarWrapsAroundTheFiveChoices)
{
    // The star moves inside the view without leaving it, so the exception is the expected end of
    // the turn. Up from choice 1 wraps to 5, which moves the star from row 7 to row 19.
    press({KEY_UP});
    EXPECT_THROW(turn({}), KeysRanOut);
    EXPECT_EQ(NO_5, 5);
    EXPECT_EQ(screen_row(19).substr(2, 2), "☆");
    EXPECT_EQ(screen_row(7).substr(2, 2), "  ");
    press({KEY_DOWN, KEY_DOWN});
    // Called without disp_screen, so the frame is not repainted and the old star on row 19 has to
    // be erased by the view itself. NO_5 carries over from the first call: 5 wraps to 1, then goes
    // to 2 on row 10.
    EXPECT_THROW(show_config_data(), KeysRanOut);
    EXPECT_EQ(NO_5, 2);
    EXPECT_EQ(screen_row(10).substr(2, 2), "☆");
    EXPECT_EQ(screen_row(19).substr(2, 2), "  ");
}

TEST_F(StandardView, DigitsFollowChoicesAndF7GoesBack)
{
    EXPECT_EQ(turn({'1'}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000002");
    EXPECT_EQ(turn({'1'}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000003");
    // Leaving card 1 and then card 2 pushed both, so 2 is newest. F7 takes 2, then 1, and after
    // that finds only the 1s from the fixture.
    EXPECT_EQ(history(), "0000002 0000001 0000001 0000001 0000001");
    turn({KEY_F7});
    EXPECT_EQ(current(), "0000002");
    turn({KEY_F7});
    EXPECT_EQ(current(), "0000001");
    turn({KEY_F7});
    EXPECT_EQ(current(), "0000001");
}

// A next-card number written without its leading zeros (by hand, or by
// another tool) leads to the card it names, with no message; storing it
// then writes that card as it is, and the reference stays as written.
TEST_F(StandardView, AShortNextCardNumberLeadsToItsCard)
{
    for (const char* written : {"2", "  2", "+2"}) {
        SCOPED_TRACE(written);
        // Clearing the field first leaves zero bytes after the copied text, which memcpy does not
        // terminate, and removes the longer form written before.
        std::memset(CARD->NEXT_CARD1, 0, sizeof CARD->NEXT_CARD1);
        std::memcpy(CARD->NEXT_CARD1, written, std::strlen(written));
        EXPECT_EQ(turn({KEY_F2}), MODE_STANDARD);
        // Taken after card 1 is stored with the short reference, so the later comparison of the
        // whole file also proves that storing card 2 leaves that reference alone.
        const std::string before = file_bytes("deck.kun");
        turn({'1'});
        // Records lie in number order from the start of the file, so card 2 begins at CARD_SIZE.
        EXPECT_EQ(record_bytes(*CARD), before.substr(CARD_SIZE, CARD_SIZE));
        EXPECT_EQ(MSG_CODE, 0);
        EXPECT_EQ(turn({KEY_F2}), MODE_STANDARD);
        EXPECT_EQ(file_bytes("deck.kun"), before);
        // Returns to card 1, whose field the next pass overwrites.
        turn({KEY_F7});
        EXPECT_EQ(current(), "0000001");
    }
}

// The oldest entry keeps its value while the others move up, so from the
// fifth step back on every step goes to the card it held.
TEST_F(StandardView, GoingBackPastTheHistoryRepeatsTheOldestEntry)
{
    // Five pages lead from card 1 to card 6, past the three stored cards, and fill the five slots
    // with 5, 4, 3, 2, 1.
    for (int key : {KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_UP})
        turn({key});
    EXPECT_EQ(current(), "0000006");
    EXPECT_EQ(history(), "0000005 0000004 0000003 0000002 0000001");
    const char* expected[] = {"0000005", "0000004", "0000003", "0000002", "0000001", "0000001", "0000001"};
    for (const char* card : expected) {
        turn({KEY_F7});
        EXPECT_EQ(current(), card);
    }
}

TEST_F(StandardView, PagingPastTheLastCardShowsBlankCards)
{
    turn({KEY_ROLL_UP});
    turn({KEY_ROLL_UP});
    // Card 4 does not exist: the view still moves there, shows a blank record and leaves message
    // code 4 for the next paint.
    EXPECT_EQ(turn({KEY_ROLL_UP}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000004");
    EXPECT_EQ(MSG_CODE, 4);
    EXPECT_EQ(std::string(CARD->TITLE), std::string(42, ' '));
    // This turn's paint puts the message on row 21 before its key moves on, so the row can be read
    // afterwards.
    turn({KEY_ROLL_UP});
    EXPECT_EQ(screen_row(21), padded("未登録です。                    ", 7));
    // Looking at blank cards writes nothing; the file keeps its three records.
    EXPECT_EQ(file_bytes("deck.kun").size(), 3 * CARD_SIZE);
}

TEST_F(StandardView, PagingDownFromCardOneStaysButIsRecorded)
{
    turn({KEY_ROLL_UP});
    EXPECT_EQ(turn({KEY_ROLL_DOWN}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000001");
    EXPECT_EQ(turn({KEY_ROLL_DOWN}), MODE_STANDARD);
    EXPECT_EQ(current(), "0000001");
    // Paging down from card 2 pushed 2, and paging down on card 1 pushed 1 although the card
    // stayed the same.
    EXPECT_EQ(history(), "0000001 0000002 0000001 0000001 0000001");
}

TEST_F(StandardView, StoringAnUnchangedCardRewritesItAsItWas)
{
    const std::string before = file_bytes("deck.kun");
    EXPECT_EQ(turn({KEY_F2}), MODE_STANDARD);
    EXPECT_EQ(file_bytes("deck.kun"), before);
    // Storing leaves the modification date as it was loaded.
    EXPECT_STREQ(CARD->MOD_YMD, "26/12/20");
}

TEST_F(StandardView, StoringABlankCardPastTheEndFillsTheGap)
{
    turn({'1'});
    turn({'1'});
    turn({'1'});  // card 3 leads to card 9
    EXPECT_EQ(current(), "0000009");
    EXPECT_EQ(turn({KEY_F2}), MODE_STANDARD);
    const std::string file = file_bytes("deck.kun");
    // Stops here on a short file, since substr below would throw for an offset past its end.
    ASSERT_EQ(file.size(), 9 * CARD_SIZE);
    // Card n starts at (n - 1) * CARD_SIZE, so card 4 is at 3 * CARD_SIZE. Cards 4 to 8 were never
    // shown, yet each is written as a blank record with its own number, and the highest number
    // rises to 9.
    for (long n = 4; n <= 9; ++n)
        EXPECT_EQ(file.substr((n - 1) * CARD_SIZE, CARD_SIZE), record_bytes(blank_record(n))) << n;
    EXPECT_STREQ(max_card_no, "0000009");
}

}  // namespace
