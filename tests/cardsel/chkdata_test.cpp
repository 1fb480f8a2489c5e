// The check before a store: which cards may be stored, the order of its
// tests, and that a refusal changes nothing but the message code.
#include <cstdint>
#include <cstring>

#include "cards/CHKDATA.h"
#include "cards/FILE4.h"
#include "cards_fixture.h"
#include "support.h"

namespace {

constexpr int kUntouched = 77;  // a message code that no check sets

struct CheckCase {
    std::int32_t highest;  // MAX_CARD_NO
    const char* number;
    const char* next1;
    const char* line11;
    const char* line12;
    int msg_code;  // kUntouched: accepted
};

const CheckCase kChecks[] = {
    // How far beyond the highest card a number may go, and the ceiling.
    {0, "0000001", "0000001", "", "", kUntouched},
    {0, "0000050", "0000001", "", "", kUntouched},
    {0, "0000051", "0000001", "", "", 5},
    {0, "0065536", "0000001", "", "", 5},
    {480, "0000500", "0000001", "", "", kUntouched},
    {480, "0000501", "0000001", "", "", 5},
    {500, "0000500", "0000001", "", "", kUntouched},
    {500, "0000501", "0000001", "", "", 5},
    // A limit near the largest 32-bit value must not wrap around.
    {INT32_MAX, "0000400", "0000001", "", "", kUntouched},
    // No number: zero, or text without digits.
    {0, "0000000", "0000001", "", "", 10},
    {0, "abc", "0000001", "", "", 10},
    // A negative number passes; the store's positioning refuses it later.
    {3, "-000005", "0000001", "", "", kUntouched},
    // A first choice with text must lead somewhere; blanks are text.
    {0, "0000001", "0000000", "", "", kUntouched},
    {0, "0000001", "0000000", " ", "", 10},
    {0, "0000001", "0000000", "", "x", 10},
    {0, "0000001", "       ", "text", "", 10},
    // The first test that fails decides.
    {0, "0000000", "0000000", "text", "", 10},
    {0, "0000600", "0000000", "text", "", 5},
};

TEST(CardCheck, AcceptsOrRefusesWithTheReason)
{
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(std::string(c.number) + " next " + c.next1 + " max " + std::to_string(c.highest));
        c_data candidate = blank_record(1);
        SET(candidate, CARD_NO, c.number);
        SET(candidate, NEXT_CARD1, c.next1);
        SET(candidate, TEXT_CARD11, c.line11);
        SET(candidate, TEXT_CARD12, c.line12);
        // Choice 2 leads nowhere with text: only choice 1 is checked.
        SET(candidate, NEXT_CARD2, "0000000");
        SET(candidate, TEXT_CARD21, "text");
        *CARD = candidate;
        MAX_CARD_NO = c.highest;
        MSG_CODE = kUntouched;
        std::strcpy(aaa, "0000009");

        EXPECT_EQ(chk_input_data(), c.msg_code == kUntouched ? 0 : 1);
        EXPECT_EQ(MSG_CODE, c.msg_code);
        EXPECT_EQ(record_bytes(*CARD), record_bytes(candidate));
        EXPECT_EQ(MAX_CARD_NO, c.highest);
        EXPECT_STREQ(aaa, "0000009");
    }
    MAX_CARD_NO = 0;
}

}  // namespace
