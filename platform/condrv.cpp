#include "platform/condrv.h"

#include <string>

#include "platform/textscreen.h"

namespace pc {
namespace {

// An escape sequence being collected across calls: a program may write one
// in pieces.
std::string pending;

// The sequences the console driver acts on; any other complete sequence is
// swallowed without effect.
void act_on(const std::string& seq)
{
    TextScreen& s = text_screen();
    if (seq == "\x1b[7m")
        s.set_attr(Attr::reverse);
    else if (seq == "\x1b[0m" || seq == "\x1b[m")
        s.set_attr(Attr::normal);
    else if (seq == "\x1b[>1h")
        s.show_function_row(false);
    else if (seq == "\x1b[>1l")
        s.show_function_row(true);
    else if (seq == "\x1b[>5h")
        s.show_cursor(false);
    else if (seq == "\x1b[>5l")
        s.show_cursor(true);
}

bool sequence_complete(const std::string& seq)
{
    if (seq.size() < 2)
        return false;
    if (seq[1] != '[')
        return true;  // ESC and one other byte
    const unsigned char last = seq.back();
    return seq.size() > 2 && last >= 0x40 && last <= 0x7E;
}

void put_plain(unsigned char b)
{
    TextScreen& s = text_screen();
    switch (b) {
    case '\r':
        s.locate(1, s.cursor_y());
        break;
    case '\n':
        if (s.cursor_y() == kRows)
            s.scroll_up();
        else
            s.locate(s.cursor_x(), s.cursor_y() + 1);
        break;
    case '\a':
        s.ring_bell();
        break;
    default:
        s.put_byte(b);
    }
}

// The bytes up to the next one that the driver acts on itself.
bool is_plain_text(unsigned char b) { return b != 0x1B && b != '\r' && b != '\n' && b != '\a'; }

}  // namespace

// Plain text goes to the screen as whole runs: a walk writes a line per file.
void con_write(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (pending.empty() && is_plain_text(b)) {
            std::size_t end = i + 1;
            while (end < bytes.size() && is_plain_text(static_cast<unsigned char>(bytes[end])))
                ++end;
            text_screen().put(bytes.substr(i, end - i));
            i = end - 1;
        } else if (!pending.empty()) {
            pending += static_cast<char>(b);
            if (sequence_complete(pending)) {
                act_on(pending);
                pending.clear();
            }
        } else if (b == 0x1B) {
            pending.assign(1, '\x1b');
        } else {
            put_plain(b);
        }
    }
}

}  // namespace pc
