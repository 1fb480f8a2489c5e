// Every key of the host terminal, typed through the scan codes of the
// program's keyboard into the keyboard BIOS and read back by `cgetch` with
// the key table of the console the test binary links.  The scan codes and
// the key tables are each tested against themselves elsewhere; only this
// shows that the two agree, so that no key the user presses is dead.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "console/CGETCH.h"
#include "host/keydecode.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/scancodes.h"

struct HostKeyCode {
    host::HostKey key;
    int code;  // what cgetch returns; KEY_NONE for a key the programs ignore
};

// One row per key from Enter to back tab, in the order of HostKey.  Both
// keyboards must give the same codes: the programs read the same keys.
inline constexpr HostKeyCode kHostKeyCodes[] = {
    {host::HostKey::enter, KEY_ENTER},        {host::HostKey::tab, KEY_TAB},
    {host::HostKey::esc, KEY_ESC},            {host::HostKey::backspace, KEY_BS},
    {host::HostKey::up, KEY_UP},              {host::HostKey::down, KEY_DOWN},
    {host::HostKey::left, KEY_LEFT},          {host::HostKey::right, KEY_RIGHT},
    {host::HostKey::page_up, KEY_ROLL_UP},    {host::HostKey::page_down, KEY_ROLL_DOWN},
    {host::HostKey::home, KEY_HOME},          {host::HostKey::end, KEY_NONE},
    {host::HostKey::insert, KEY_INS},         {host::HostKey::del, KEY_DEL},
    {host::HostKey::f1, KEY_F1},              {host::HostKey::f2, KEY_F2},
    {host::HostKey::f3, KEY_F3},              {host::HostKey::f4, KEY_F4},
    {host::HostKey::f5, KEY_F5},              {host::HostKey::f6, KEY_F6},
    {host::HostKey::f7, KEY_F7},              {host::HostKey::f8, KEY_F8},
    {host::HostKey::f9, KEY_F9},              {host::HostKey::f10, KEY_F10},
    {host::HostKey::f11, KEY_NONE},           {host::HostKey::f12, KEY_NONE},
    {host::HostKey::shift_f1, KEY_HELP},      {host::HostKey::shift_f2, KEY_NONE},
    {host::HostKey::shift_f3, KEY_NONE},      {host::HostKey::shift_f4, KEY_NONE},
    {host::HostKey::shift_f5, KEY_NONE},      {host::HostKey::shift_f6, KEY_NONE},
    {host::HostKey::shift_f7, KEY_NONE},      {host::HostKey::shift_f8, KEY_NONE},
    {host::HostKey::shift_f9, KEY_NONE},      {host::HostKey::shift_f10, KEY_NONE},
    {host::HostKey::back_tab, KEY_NONE},
};

// Typed text and control characters: one cgetch per Shift-JIS byte, as the
// line editors read them; a control character reads as the special key of
// its number, as on the machine.
struct HostTextCode {
    host::Decoded key;
    std::vector<int> bytes;  // what cgetch returns, as unsigned bytes
};

inline const HostTextCode kHostTextCodes[] = {
    {{host::HostKey::character, U'a'}, {'a'}},
    {{host::HostKey::character, U'あ'}, {0x82, 0xA0}},
    {{host::HostKey::character, U'ｱ'}, {0xB1}},
    {{host::HostKey::control, 4}, {KEY_UP}},   // Ctrl+D
    {{host::HostKey::control, 19}, {KEY_F6}},  // Ctrl+S
};

// What cgetch returns, as unsigned bytes, for each key the host key made.
inline std::vector<int> codes_read(pc::Keyboard keyboard, const host::Decoded& key)
{
    pc::kb_flush();
    pc::push_key(keyboard, key);
    std::vector<int> codes;
    while (pc::kb_sense())
        codes.push_back(static_cast<unsigned char>(cgetch()));
    return codes;
}

inline void expect_every_host_key_reads_its_code(pc::Keyboard keyboard)
{
    // The keys are read until the buffer is empty, so an empty buffer must
    // not end the run.
    pc::kb_set_idle([] {});
    constexpr int first = static_cast<int>(host::HostKey::enter);
    ASSERT_EQ(std::size(kHostKeyCodes), static_cast<std::size_t>(static_cast<int>(host::HostKey::back_tab) - first + 1));
    for (std::size_t i = 0; i < std::size(kHostKeyCodes); ++i) {
        const HostKeyCode& c = kHostKeyCodes[i];
        ASSERT_EQ(static_cast<int>(c.key), first + static_cast<int>(i)) << "the table must follow HostKey";
        EXPECT_EQ(codes_read(keyboard, {c.key}), std::vector<int>{c.code}) << "host key " << static_cast<int>(c.key);
    }
    for (const HostTextCode& c : kHostTextCodes)
        EXPECT_EQ(codes_read(keyboard, c.key), c.bytes) << "character U+" << std::hex << unsigned(c.key.ch);
}
