#include "platform/scancodes.h"

#include <cstdint>
#include <string>

#include "platform/sjis.h"

namespace pc {
namespace {

using host::Decoded;
using K = host::HostKey;

struct KeyRow {
    K key;
    KeyData data;
};

// One row per key from Enter to back tab, in the order of HostKey, so that a
// key's row is found by its value; `in_order` checks that at compile time.
// Enter, Tab, Esc and Backspace carry their character code, as the BIOS
// reports them.  The PC-98 has no End, F11, F12, back tab or shifted
// function keys other than HELP (Shift+f1 on a PC keyboard): those read as
// {0, 0}.
constexpr KeyRow kPc98[] = {
    {K::enter, {0x1C, 13}},    {K::tab, {0x0F, 9}},       {K::esc, {0x00, 27}},
    {K::backspace, {0x0E, 8}}, {K::up, {0x3A, 0}},        {K::down, {0x3D, 0}},
    {K::left, {0x3B, 0}},      {K::right, {0x3C, 0}},     {K::page_up, {0x36, 0}},
    {K::page_down, {0x37, 0}}, {K::home, {0x3E, 0}},      {K::end, {0x00, 0}},
    {K::insert, {0x38, 0}},    {K::del, {0x39, 0}},       {K::f1, {0x62, 0}},
    {K::f2, {0x63, 0}},        {K::f3, {0x64, 0}},        {K::f4, {0x65, 0}},
    {K::f5, {0x66, 0}},        {K::f6, {0x67, 0}},        {K::f7, {0x68, 0}},
    {K::f8, {0x69, 0}},        {K::f9, {0x6A, 0}},        {K::f10, {0x6B, 0}},
    {K::f11, {0x00, 0}},       {K::f12, {0x00, 0}},       {K::shift_f1, {0x3F, 0}},
    {K::shift_f2, {0x00, 0}},  {K::shift_f3, {0x00, 0}},  {K::shift_f4, {0x00, 0}},
    {K::shift_f5, {0x00, 0}},  {K::shift_f6, {0x00, 0}},  {K::shift_f7, {0x00, 0}},
    {K::shift_f8, {0x00, 0}},  {K::shift_f9, {0x00, 0}},  {K::shift_f10, {0x00, 0}},
    {K::back_tab, {0x00, 0}},
};

// The PC/AT keyboard's BIOS scan codes (Esc is scan code 1 there).
constexpr KeyRow kPcAt[] = {
    {K::enter, {0x1C, 13}},    {K::tab, {0x0F, 9}},       {K::esc, {0x01, 27}},
    {K::backspace, {0x0E, 8}}, {K::up, {0x48, 0}},        {K::down, {0x50, 0}},
    {K::left, {0x4B, 0}},      {K::right, {0x4D, 0}},     {K::page_up, {0x49, 0}},
    {K::page_down, {0x51, 0}}, {K::home, {0x47, 0}},      {K::end, {0x4F, 0}},
    {K::insert, {0x52, 0}},    {K::del, {0x53, 0}},       {K::f1, {0x3B, 0}},
    {K::f2, {0x3C, 0}},        {K::f3, {0x3D, 0}},        {K::f4, {0x3E, 0}},
    {K::f5, {0x3F, 0}},        {K::f6, {0x40, 0}},        {K::f7, {0x41, 0}},
    {K::f8, {0x42, 0}},        {K::f9, {0x43, 0}},        {K::f10, {0x44, 0}},
    {K::f11, {0x85, 0}},       {K::f12, {0x86, 0}},       {K::shift_f1, {0x54, 0}},
    {K::shift_f2, {0x55, 0}},  {K::shift_f3, {0x56, 0}},  {K::shift_f4, {0x57, 0}},
    {K::shift_f5, {0x58, 0}},  {K::shift_f6, {0x59, 0}},  {K::shift_f7, {0x5A, 0}},
    {K::shift_f8, {0x5B, 0}},  {K::shift_f9, {0x5C, 0}},  {K::shift_f10, {0x5D, 0}},
    {K::back_tab, {0x0F, 0}},
};

constexpr int kFirstKey = static_cast<int>(K::enter);
constexpr int kKeyCount = static_cast<int>(K::back_tab) - kFirstKey + 1;

template <std::size_t N>
constexpr bool in_order(const KeyRow (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<int>(rows[i].key) != kFirstKey + static_cast<int>(i))
            return false;
    return N == kKeyCount;
}
static_assert(in_order(kPc98), "the PC-98 table must list every key in HostKey order");
static_assert(in_order(kPcAt), "the PC/AT table must list every key in HostKey order");

const KeyRow* table_of(Keyboard keyboard) { return keyboard == Keyboard::pc98 ? kPc98 : kPcAt; }

std::vector<KeyData> typed(char32_t ch)
{
    std::vector<KeyData> keys;
    for (char byte : sjis::from_unicode(ch))
        keys.push_back({0, static_cast<std::uint8_t>(byte)});
    return keys;
}

}  // namespace

std::vector<KeyData> key_data(Keyboard keyboard, const Decoded& key)
{
    switch (key.key) {
    case K::none:
    case K::position_report:
        return {};
    case K::character:
        return typed(key.ch);
    case K::control:
        return {{0, static_cast<std::uint8_t>(key.ch)}};
    default:
        return {table_of(keyboard)[static_cast<int>(key.key) - kFirstKey].data};
    }
}

bool push_key(Keyboard keyboard, const Decoded& key)
{
    const auto keys = key_data(keyboard, key);
    for (const KeyData& k : keys)
        kb_push(k);
    return !keys.empty();
}

}  // namespace pc
