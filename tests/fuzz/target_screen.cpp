// The text screen and the console driver, written to in any order, with
// the codec converting what they show.
//
// Input: a script of operations, one byte each, most followed by their
// operands: place the cursor, write bytes through the text screen or the
// console driver, switch reverse video, scroll.  The script is played twice,
// the second time with every write to the console driver cut into single
// bytes: a program may write a sequence in pieces, and the screen must come
// out the same.
#include <string>
#include <string_view>

#include "fuzz/fuzz.h"
#include "fuzz/screen_check.h"
#include "platform/condrv.h"
#include "platform/textscreen.h"

namespace fuzz {
namespace {

constexpr const char* kName = "screen";

// Everything the screen shows, as one text.
std::string snapshot()
{
    const pc::TextScreen& s = pc::text_screen();
    std::string all;
    for (int y = 1; y <= pc::kRows; ++y) {
        all += s.row_text(y) + s.row_attrs(y);
        for (int x = 1; x <= pc::kColumns; ++x)
            all += static_cast<char>('0' + static_cast<int>(s.at(x, y).half));
    }
    all += std::to_string(s.cursor_x()) + "," + std::to_string(s.cursor_y()) + "," +
           std::to_string(static_cast<int>(s.attr())) + std::to_string(s.cursor_shown()) +
           std::to_string(s.function_row_shown());
    return all;
}

void write_driver(std::string_view bytes, bool split)
{
    if (!split)
        pc::con_write(bytes);
    else
        for (std::size_t k = 0; k < bytes.size(); ++k)
            pc::con_write(bytes.substr(k, 1));
}

std::string play(const std::uint8_t* data, std::size_t size, bool split)
{
    pc::TextScreen& s = pc::text_screen();
    // An ESC sequence the last input left open ends here; whatever it lets
    // through is cleared with the rest.
    pc::con_write("\x1b[0m");
    s.clear();
    s.set_attr(pc::Attr::normal);
    s.show_cursor(true);
    s.show_function_row(true);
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
            write_driver(piece(next() % 16), split);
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
    check_screen(kName, !split);
    return snapshot();
}

void run(const std::uint8_t* data, std::size_t size)
{
    if (play(data, size, false) != play(data, size, true))
        fuzz_fail(kName, "the console driver shows bytes written in pieces differently");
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
