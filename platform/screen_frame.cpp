#include "platform/screen_frame.h"

#include "platform/sjis.h"

namespace pc {
namespace {

host::Video video_of(Attr a) { return a == Attr::reverse ? host::Video::reverse : host::Video::normal; }

// Private-use codes (the user-defined characters) have no agreed glyph or
// width, so they show as blanks like codes without a character.
bool is_private_use(char32_t u) { return u >= 0xE000 && u <= 0xF8FF; }

// A single byte: ASCII and half-width katakana show as themselves; control
// bytes, lone halves and stray trail bytes show as blanks.
host::Cell single_cell(const Cell& c)
{
    const char32_t u = c.half == Half::single ? sjis::to_unicode(c.byte) : 0;
    return {u != 0 ? u : U' ', video_of(c.attr), false};
}

// A double-byte character covers its two cells.  The pair takes the lead's
// attribute, since a two-column glyph cannot show two; a code that stands
// for no character shows as two blanks.
void pair_cells(std::uint16_t code, Attr attr, host::Cell* cells)
{
    const char32_t u = sjis::to_unicode(code);
    const host::Video video = video_of(attr);
    if (u == 0 || is_private_use(u)) {
        cells[0] = cells[1] = {U' ', video, false};
        return;
    }
    cells[0] = {u, video, true};
    cells[1] = {U' ', video, false};
}

}  // namespace

void draw_frame(TextScreen& screen, host::Frame& frame)
{
    for (int y = 1; y <= kRows; ++y) {
        const Cell* row = screen.row_cells(y);
        for (int x = 1; x <= kColumns;) {
            const Cell& c = row[x - 1];
            if (c.half == Half::lead && x < kColumns && row[x].half == Half::trail) {
                const auto code = static_cast<std::uint16_t>(c.byte << 8 | row[x].byte);
                pair_cells(code, c.attr, &frame.at(x, y));
                x += 2;
            } else {
                frame.at(x, y) = single_cell(c);
                ++x;
            }
        }
    }
    frame.cursor_x = screen.cursor_x();
    frame.cursor_y = screen.cursor_y();
    frame.cursor_shown = screen.cursor_shown();
    frame.bells = screen.take_bells();
}

}  // namespace pc
