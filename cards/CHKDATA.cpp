// The check before a store: it keeps the card file's numbering dense and
// bounded, and keeps a first choice with text from leading nowhere.
#include "cards/CHKDATA.h"

#include <cstdint>

#include "cards/FILE4.h"
#include "cards/msgcode.h"

namespace {

std::int64_t card_no() { return card_number(CARD->CARD_NO); }

bool has_no_number() { return card_no() == 0; }
// In 64 bits, so that no highest number can make the limit wrap around.
bool too_far_beyond_last() { return card_no() > std::int64_t{MAX_CARD_NO} + LARGEST_STEP_BEYOND_LAST; }
bool above_highest_storable() { return card_no() > HIGHEST_STORABLE_CARD; }
// A line of blanks is text; only a line of length 0 is empty.
bool first_choice_leads_nowhere()
{
    return card_number(CARD->NEXT_CARD1) == 0 &&
           (CARD->TEXT_CARD11[0] != '\0' || CARD->TEXT_CARD12[0] != '\0');
}

// The tests in the order they run; the first that refuses decides.
struct Rule {
    bool (*refuses)();
    int msg_code;
};
constexpr Rule RULES[] = {
    {has_no_number, MSG_NUMBER_ERROR},
    {too_far_beyond_last, MSG_NUMBER_TOO_LARGE},
    {above_highest_storable, MSG_NUMBER_TOO_LARGE},
    {first_choice_leads_nowhere, MSG_NUMBER_ERROR},
};

}  // namespace

int chk_input_data()
{
    for (const Rule& rule : RULES) {
        if (rule.refuses()) {
            MSG_CODE = rule.msg_code;
            return 1;
        }
    }
    return 0;
}
