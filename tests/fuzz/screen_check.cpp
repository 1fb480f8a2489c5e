/*
 * Tests the global text screen and passes the first broken rule to fuzz_fail, which aborts. The
 * cursor comes first, then the rows from the top, with columns and rows counted from 1. Within a
 * row the cells are checked before the text is converted, so conversion only meets rows whose
 * double-byte pairs are already known to be whole.
 */
#include "fuzz/screen_check.h"

#include <string>

#include "fuzz/fuzz.h"
#include "platform/sjis.h"
#include "platform/textscreen.h"

namespace fuzz {
namespace {

using pc::Half;

std::string where(int x, int y) { return " at column " + std::to_string(x) + ", row " + std::to_string(y); }

void check_cell(const char* target, const pc::TextScreen& s, int x, int y)
{
    const pc::Cell& c = s.at(x, y);
    if (c.half == Half::lead) {
        // The edge test comes first so that the cell past the last column is never asked for.
        if (x == pc::kColumns || s.at(x + 1, y).half != Half::trail)
            fuzz_fail(target, "a first half without its second half" + where(x, y));
        if (!sjis::is_lead_byte(c.byte) || !sjis::is_trail_byte(s.at(x + 1, y).byte))
            fuzz_fail(target, "a character of bytes that make none" + where(x, y));
    } else if (c.half == Half::trail) {
        // Looking back from the trail finds an orphan that no lead points to; the pair's bytes
        // were already checked from the lead.
        if (x == 1 || s.at(x - 1, y).half != Half::lead)
            fuzz_fail(target, "a second half without its first half" + where(x, y));
    } else if (c.half == Half::single && sjis::is_lead_byte(c.byte)) {
        fuzz_fail(target, "a lead byte shown as a character of its own" + where(x, y));
    }
}

bool well_formed_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = s[i];
        // The first byte sets the length: E2 98 86 (☆) gives 3, then 98 and 86 must each have 10
        // as their top bits. C0 and C1 could only begin overlong forms, and F5 upwards lies beyond
        // Unicode, so they give 0, as does a stray continuation byte.
        std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        // Rejecting 0 also keeps the loop from standing still, and the length test keeps s[i + k]
        // inside the string.
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

}  // namespace

void check_screen(const char* target, bool convert)
{
    const pc::TextScreen& s = pc::text_screen();
    if (s.cursor_x() < 1 || s.cursor_x() > pc::kColumns || s.cursor_y() < 1 || s.cursor_y() > pc::kRows)
        fuzz_fail(target, "the cursor is off the screen" + where(s.cursor_x(), s.cursor_y()));
    for (int y = 1; y <= pc::kRows; ++y) {
        for (int x = 1; x <= pc::kColumns; ++x)
            check_cell(target, s, x, y);
        const std::string row = s.row_text(y);
        // Blank rows skip the costlier conversion, but their cells have been checked by now.
        if (!convert || row.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::string utf8 = sjis::to_utf8(row);
        if (!well_formed_utf8(utf8))
            fuzz_fail(target, "row " + std::to_string(y) + " converts to malformed UTF-8");
        // What the terminal shows and what typing it back gives agree: the
        // text converted back and shown again is the same text.
        if (sjis::to_utf8(sjis::from_utf8(utf8)) != utf8)
            fuzz_fail(target, "row " + std::to_string(y) + " does not survive a trip through UTF-8");
    }
}

}  // namespace fuzz
