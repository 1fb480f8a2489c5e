// The description format as --help shows it.
#include "tools/deck_usage.h"

#include "cards/card.h"

namespace deck {

// The text names the limits as they stand in cards/card.h.
static_assert(LAST_PLACED_CARD == 3253764 && TITLE_BYTES == 42 && CARD_NUMBER_DIGITS == 7);
// Each of these fields is one byte wider than the limit the text gives, as the last byte is kept
// for the NUL: 8 bytes of date in a field of 9, 12 of a name in a field of 13. A changed width
// stops the build here until the help text is brought into line. The defaults the text quotes,
// such as 11 blanks for names, are not compared, so a change to the blank card calls for a look at
// the text as well.
static_assert(sizeof(card_660::MOD_YMD) == 8 + 1 && sizeof(card_660::DOC_NAME01) == 12 + 1 &&
              sizeof(card_660::EXE_NAME01) == 12 + 1);

std::string_view usage_text()
{
    return R"(A deck description is UTF-8 text, one keyword and its value per line:

  card N              starts card N (1 to 3253764); the lines below fill it in
  number N            the card number stored in the record, when it should
                      differ from N (for making damaged files)
  title TEXT          the title, at most 42 bytes of Shift-JIS
  date TEXT           the date of the last edit, at most 8 bytes (YY/MM/DD)
  choice K            starts choice K (1 to 5) of the card
  choice K -> N       the same, leading to card N
    text TEXT         a text line of the choice, at most two, 42 bytes each
    doc NAME          the document of the choice, at most 12 bytes
    exec COMMAND      the command of the choice, at most 12 bytes
  unwritten N-M       places N to M (or N alone) are left as NUL bytes, as
                      cardview leaves the places it skips

A full-width character takes 2 bytes.  Lines starting with # are comments;
indentation is free.  Blanks around a value are dropped: wrap the value in
double quotes to keep them ("  like this  ").  Inside a value \\ stands for a
backslash and \xNN for a raw byte; after \x00, which ends the text, come
the bytes an earlier, longer text left behind it.  The yen sign ¥ and the
overline ‾ are refused, as CP932 stores them as the backslash and the tilde:
write ￥ and ￣ (full-width) instead.  A field that is not given
keeps the value of the blank card (42 blanks for the title and text lines,
"00/00/00" for the date, 1 for every next card, 11 blanks for names); a card
number missing between the described cards becomes a blank card with that
number, as cardsel fills a gap, unless it is unwritten.  A line
with a keyword and no value gives an empty field.  Where a number goes, a
quoted text of up to 7 bytes is stored as it stands instead.
)";
}

}  // namespace deck
