// The text screen and the console driver, written to in any order, with
// the codec converting what they show.
//
// Input: a script of operations, one byte each, most followed by their
// operands: place the cursor, write bytes through the text screen or the
// console driver, switch reverse video, scroll.
#include <string_view>

#include "fuzz/fuzz.h"
#include "fuzz/screen_check.h"
#include "platform/condrv.h"
#include "platform/textscreen.h"

namespace fuzz {
namespace {

constexpr const char* kName = "screen";

void run(const std::uint8_t* data, std::size_t size)
{
    pc::TextScreen& s = pc::text_screen();
    s.clear();
    s.set_attr(pc::Attr::normal);
    pc::con_write("\x1b[0m");  // ends any sequence the last input left open
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    auto piece = [&](std::size_t n) {
        n = std::min(n, size - i);
        const std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return bytes;
    };
    // The cells are checked every few operations, as well as at the end:
    // a broken pair stays broken until its cells are written again.
    for (int op = 1; i < size; ++op) {
        switch (next() % 8) {
        case 0: {
            // Positions off the screen too: the screen keeps the cursor on it.
            const int x = next() % 90 - 5;
            const int y = next() % 32 - 3;
            s.locate(x, y);
            break;
        }
        case 1:
            s.put(piece(next() % 16));
            break;
        case 2:
            pc::con_write(piece(next() % 16));
            break;
        case 3:
            s.set_attr(next() & 1 ? pc::Attr::reverse : pc::Attr::normal);
            break;
        case 4:
            s.scroll_up();
            break;
        case 5:
            s.put_byte(next());
            break;
        case 6:
            pc::con_write(piece(1));
            break;
        default:
            if (next() == 0)
                s.clear();
            break;
        }
        if (op % 8 == 0)
            check_screen(kName, false);
    }
    check_screen(kName, true);
}

}  // namespace

const Target text_screen_target = {
    kName,
    run,
    {"\x82\xa0", "\x88\x9f", "\x86\xa3", "\x81\x40", "\x1b[7m", "\x1b[0m", "\x1b[>1h", "\x1b[>5l", "\r\n",
     "\x05", "\x01", "\x02"},
    256,
};

}  // namespace fuzz
