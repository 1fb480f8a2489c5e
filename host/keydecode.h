// The key decoder of the host terminal: a pure function from the bytes the
// terminal sends to keys.  It does no I/O and knows no time: the caller
// decides that a lone Esc is the Esc key when no byte follows it in time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class HostKey {
    none,        // bytes that make no key (unknown or malformed sequences)
    character,   // a typed character: `ch` holds its code point
    control,     // a control byte 0x00-0x1F other than the keys below: `ch`
    enter, tab, esc, backspace,
    up, down, left, right,
    page_up, page_down, home, end, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    shift_f1, shift_f2, shift_f3, shift_f4, shift_f5,
    shift_f6, shift_f7, shift_f8, shift_f9, shift_f10,
    back_tab,
    position_report,  // ESC [ row ; col R: `row`, `col`
};

struct Decoded {
    HostKey key = HostKey::none;
    char32_t ch = 0;
    int row = 0, col = 0;
};

// One key sequence and the key it gives (terminfo's key strings and the
// common xterm ones).
struct KeySequence {
    std::string bytes;
    HostKey key;
    char32_t ch = 0;  // the character, for keypad keys that type one
};

class KeyDecoder {
public:
    // The built-in xterm, VT and Linux console sequences, then `extra`
    // (usually the terminal's own terminfo key strings).
    explicit KeyDecoder(std::vector<KeySequence> extra = {});

    // Decodes the key at the start of buf.  Returns how many bytes made it
    // (at least 1), or 0 when buf is the beginning of a longer sequence and
    // more bytes are needed to tell.  A lone ESC returns 0; the caller takes
    // it for lone_esc() when no byte followed in time.
    std::size_t decode(const unsigned char* buf, std::size_t len, Decoded* out) const;

    // The Esc key, for an ESC (or an unfinished sequence) left alone.
    static Decoded lone_esc() { return Decoded{HostKey::esc, 0x1B}; }

private:
    std::vector<KeySequence> sequences_;
};

// The terminal's reply to a cursor position request (ESC [ 6 n), looked for
// in bytes that may also hold keys typed just before or after it.  This is
// separate from the decoder because the reply at row 1, column 2 has the same
// bytes as xterm's Shift+F3: while a reply is awaited, those bytes are the
// reply.
struct PositionReply {
    bool found = false;
    int row = 0, col = 0;
    std::string others;  // every byte that is not the reply, in order
    bool partial = false;  // the bytes end inside what may still become a reply
};
PositionReply find_position_reply(std::string_view bytes);

// How the terminal draws an East Asian ambiguous-width character, from where
// the cursor stood after one such character written at column 1: two columns
// (cursor in column 3) is wide; one column, or no reply at all, is narrow.
bool ambiguous_is_wide(const PositionReply& reply);

}  // namespace host
