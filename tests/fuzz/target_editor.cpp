// The line editor over any field length, initial text, position and keys.
//
// Input: byte 0 the field length, bytes 1 and 2 the column and row, byte 3
// the length of the initial text, which follows; then the keys: 0xFF and a
// byte is a special key, 0xFE and a byte a key with character code 0 and that
// scan code, any other byte a key with that character code.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "console/CGETCH.h"
#include "console/ED.h"
#include "fuzz/fuzz.h"
#include "fuzz/screen_check.h"
#include "keys.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

namespace fuzz {
namespace {

constexpr const char* kName = "editor";

struct KeysRanOut {};

constexpr int kSpecialKeys[] = {
    KEY_INS, KEY_HOME, KEY_HELP, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ROLL_UP,
    KEY_ROLL_DOWN, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_DEL,
};

struct Field {
    int length, x, y;
    std::string initial;
};

Field parse_and_press(const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    Field f;
    f.length = next() % 48;
    f.x = 1 + next() % pc::kColumns;
    f.y = 1 + next() % pc::kRows;
    const std::size_t initial = next() % 64;
    while (f.initial.size() < initial && i < size && data[i] != 0)
        f.initial += static_cast<char>(data[i++]);
    pc::kb_flush();
    while (i < size) {
        const std::uint8_t b = next();
        pc::KeyData key{0, b};
        if (b == 0xFF) {
            const int special = kSpecialKeys[next() % std::size(kSpecialKeys)];
            key = special == KEY_ENTER ? pc::KeyData{0x1C, 13} : pc::KeyData{scan_code_of(keytab, special), 0};
        } else if (b == 0xFE) {
            key = {next(), 0};
        }
        pc::kb_push(key);
    }
    return f;
}

bool ending_result(int r)
{
    constexpr int results[] = {ED98_PREVIOUS, ED98_CANCEL, ED98_NEXT, ED98_JUMP, ED98_EXIT, ED98_F4, ED98_F5, ED98_STORE, ED98_F3};
    return std::find(std::begin(results), std::end(results), r) != std::end(results);
}

// After the editing: the field gets the edited text or keeps its own, the
// text holds no more than the field (or the longer initial text) and no
// trailing blank, and the field area is blank in normal video.
void check_result(const Field& f, int result, const char* fld)
{
    if (!ending_result(result))
        fuzz_fail(kName, "ln_ed returned " + std::to_string(result));
    const std::string text = fld;
    if ((result == ED98_CANCEL || result == ED98_EXIT) && text != f.initial)
        fuzz_fail(kName, "a cancelled edit changed the field");
    const std::size_t most = std::max<std::size_t>(f.length, f.initial.size());
    if (text.size() > most)
        fuzz_fail(kName, "the edited text has " + std::to_string(text.size()) + " bytes, more than " +
                             std::to_string(most));
    if (result != ED98_CANCEL && result != ED98_EXIT && !text.empty() && text.back() == ' ')
        fuzz_fail(kName, "the edited text ends in a blank");
    // Typing stays within the field: of an initial text longer than the
    // field, the bytes past the field and the cell after it come back as
    // they were (that cell may take the blank for a character cut in two).
    if (result != ED98_CANCEL && result != ED98_EXIT && f.initial.size() > static_cast<std::size_t>(f.length) + 1) {
        std::string tail = f.initial.substr(f.length + 1);
        tail.erase(tail.find_last_not_of(' ') + 1);
        if (!tail.empty() && (text.size() < f.length + 1u || text.substr(f.length + 1) != tail))
            fuzz_fail(kName, "typing changed the text past the field");
    }
    if (f.x + f.length > pc::kColumns)
        return;  // the guide wrapped onto the next row
    const pc::TextScreen& s = pc::text_screen();
    for (int x = f.x; x <= f.x + f.length; ++x)
        if (s.at(x, f.y).byte != ' ' || s.at(x, f.y).attr != pc::Attr::normal)
            fuzz_fail(kName, "the field area is not blank after the editing");
}

void run(const std::uint8_t* data, std::size_t size)
{
    const Field f = parse_and_press(data, size);
    pc::kb_set_idle([] { throw KeysRanOut{}; });
    pc::set_terminate_hook([](int status) { fuzz_fail(kName, "the program ended with " + std::to_string(status)); });
    pc::TextScreen& s = pc::text_screen();
    s.clear();
    s.set_attr(pc::Attr::normal);

    // The field holds what its callers give it: length + 1 bytes, or the
    // initial text and its terminator when that is longer, and not a byte
    // more, so that a write past it is caught.
    const std::size_t room = std::max<std::size_t>(f.length, f.initial.size()) + 1;
    std::unique_ptr<char[]> fld(new char[room]);
    std::memset(fld.get(), 0, room);
    std::memcpy(fld.get(), f.initial.data(), f.initial.size());
    try {
        const int result = ln_ed(f.x, f.y, f.length, f.length, fld.get());
        check_result(f, result, fld.get());
    } catch (const KeysRanOut&) {
    }
    check_screen(kName, false);
}

}  // namespace

const Target line_editor_target = {
    kName,
    run,
    {"\xff\x06", "\xff\x07", "\xff\x07\xff\x07", "\x82\xa0", "\x88\x9f", "\x81\x40", "\xe0\x40", "\xfc\xfc", "  ",
     "\x0d", "\x1b", "\xff\x0f"},
    512,
};

}  // namespace fuzz
