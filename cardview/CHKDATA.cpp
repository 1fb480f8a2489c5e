// The check before a store: a card must have a number, and a first choice
// with text must lead somewhere.  There is no upper limit: any seven-digit
// number passes, and the store's positioning decides what can be written.
#include "cardview/CHKDATA.h"

#include "cardview/FILE4.h"
#include "cardview/MSG.h"

namespace {

bool has_no_number() { return card_number(CARD->CARD_NO) == 0; }

// A line of blanks is text; only a line of length 0 is empty.
bool first_choice_leads_nowhere()
{
    return card_number(CARD->NEXT_CARD1) == 0 &&
           (CARD->TEXT_CARD11[0] != '\0' || CARD->TEXT_CARD12[0] != '\0');
}

// The tests in the order they run; the first that refuses decides.
struct Rule {
    bool (*refuses)();
    const char* text;
};
constexpr Rule RULES[] = {
    {has_no_number, NUMBER_ERROR_TEXT},
    {first_choice_leads_nowhere, NEXT_CARD_ERROR_TEXT},
};

}  // namespace

int chk_input_data()
{
    set_msg(BLANK_TEXT);
    for (const Rule& rule : RULES) {
        if (rule.refuses()) {
            set_msg(rule.text);
            return 1;
        }
    }
    return 0;
}
