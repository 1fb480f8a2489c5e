// A small card file for the views that show several cards, and one turn of
// the mode loop for any of them.
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/MODES.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SHOW.h"
#include "cardsel/neighbour_cards.h"
#include "cards_fixture.h"
#include "golden.h"

// Five cards.  Card 1 leads to 3 and 5, card 2 to 4 and 3, card 3 to 1.
// Card 2's title fills its field without a terminator, card 4's ends in a
// broken double-byte character.
class ViewsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        c_data cards[5];
        for (int i = 0; i < 5; ++i)
            cards[i] = blank_record(i + 1);
        SET(cards[0], TITLE, "ようこそ　カードの森へ");
        SET(cards[0], MOD_YMD, "26/12/20");
        SET(cards[0], NEXT_CARD1, "0000003");
        SET(cards[0], NEXT_CARD5, "0000005");
        SET(cards[0], TEXT_CARD11, "三枚目へ");
        SET(cards[0], TEXT_CARD12, "二行目は出ない");
        SET(cards[0], TEXT_CARD51, "ﾊﾝｶｸ で五枚目へ");
        SET(cards[0], DOC_NAME01, "guide.txt");
        SET(cards[0], EXE_NAME01, "date");
        std::memset(cards[1].TITLE, 'T', sizeof cards[1].TITLE);
        SET(cards[1], NEXT_CARD1, "0000004");
        SET(cards[1], NEXT_CARD5, "0000003");
        SET(cards[1], TEXT_CARD11, "四枚目へ");
        SET(cards[1], TEXT_CARD51, "三枚目へ");
        SET(cards[2], TITLE, "三枚目");
        SET(cards[3], TITLE, "");
        std::memset(cards[3].TITLE, 'x', 41);
        std::memcpy(cards[3].TITLE + 41, "\x82\x82", 2);
        SET(cards[4], TITLE, "五枚目　ＬＡＳＴ");
        write_file("deck.kun", deck_bytes({cards[0], cards[1], cards[2], cards[3], cards[4]}));
        use_card_file("deck.kun");
        init_max();
        go_to_card(1);
        set_history("0000009 0000008 0000007 0000006 0000005");
        NO_5 = 1;
        static char keys[3][43];
        find_key_1 = keys[0];
        find_key_2 = keys[1];
        find_key_3 = keys[2];
        for (char* k : {find_key_1, find_key_2, find_key_3})
            k[0] = '\0';
    }

    // The current card as the screen before left it.
    void go_to_card(long n)
    {
        load_neighbour(n);
        MSG_CODE = 0;
    }

    // One turn of the mode loop: the frame of `mode`, then its handler.
    int turn(int mode, int (*handler)(), std::initializer_list<int> keys)
    {
        press(keys);
        disp_screen(mode);
        return handler();
    }

    static void set_history(const char* five)
    {
        char* entries[] = {OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5};
        for (int i = 0; i < 5; ++i)
            std::snprintf(entries[i], 11, "%.7s", five + 8 * i);
    }
    static std::string history()
    {
        return std::string(OLD_NO1) + " " + OLD_NO2 + " " + OLD_NO3 + " " + OLD_NO4 + " " + OLD_NO5;
    }
    static std::string current() { return std::string(CARD->CARD_NO, strnlen(CARD->CARD_NO, 8)); }
};

// The history before a push and after one of the current card.
inline const char* const HISTORY = "0000009 0000008 0000007 0000006 0000005";
inline std::string pushed(const std::string& card) { return card + " 0000009 0000008 0000007 0000006"; }
