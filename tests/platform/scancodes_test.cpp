// What the keyboard BIOS receives for each key of the host terminal, on the
// PC-98 keyboard and on the PC/AT keyboard.
#include "platform/scancodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Decoded;
using K = host::HostKey;
using pc::Keyboard;

std::vector<std::pair<int, int>> pairs(Keyboard kb, Decoded key)
{
    std::vector<std::pair<int, int>> out;
    for (const pc::KeyData& k : pc::key_data(kb, key))
        out.emplace_back(k.scan, k.code);
    return out;
}

// The special keys, as the two keyboards report them.  The programs' own key
// tables look these scan codes up, so one wrong entry is one dead key.
TEST(ScanCodes, SpecialKeysOnBothKeyboards)
{
    const struct {
        K key;
        int pc98_scan, pc98_code, pcat_scan, pcat_code;
    } cases[] = {
        {K::enter, 0x1C, 13, 0x1C, 13},  {K::tab, 0x0F, 9, 0x0F, 9},
        {K::esc, 0x00, 27, 0x01, 27},    {K::backspace, 0x0E, 8, 0x0E, 8},
        {K::insert, 0x38, 0, 0x52, 0},   {K::del, 0x39, 0, 0x53, 0},
        {K::page_up, 0x36, 0, 0x49, 0},  {K::page_down, 0x37, 0, 0x51, 0},
        {K::up, 0x3A, 0, 0x48, 0},       {K::left, 0x3B, 0, 0x4B, 0},
        {K::right, 0x3C, 0, 0x4D, 0},    {K::down, 0x3D, 0, 0x50, 0},
        {K::home, 0x3E, 0, 0x47, 0},     {K::shift_f1, 0x3F, 0, 0x54, 0},
        {K::f1, 0x62, 0, 0x3B, 0},       {K::f5, 0x66, 0, 0x3F, 0},
        {K::f10, 0x6B, 0, 0x44, 0},      {K::end, 0x00, 0, 0x4F, 0},
        {K::f11, 0x00, 0, 0x85, 0},      {K::f12, 0x00, 0, 0x86, 0},
        {K::shift_f2, 0x00, 0, 0x55, 0}, {K::shift_f10, 0x00, 0, 0x5D, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        const Decoded key{c.key};
        EXPECT_EQ(pairs(Keyboard::pc98, key), (std::vector<std::pair<int, int>>{{c.pc98_scan, c.pc98_code}}));
        EXPECT_EQ(pairs(Keyboard::pcat, key), (std::vector<std::pair<int, int>>{{c.pcat_scan, c.pcat_code}}));
    }
}

// Function keys in a row: a shifted table would still pass the spot checks
// above at its ends.
TEST(ScanCodes, FunctionKeysRunInOrder)
{
    for (int i = 0; i < 10; ++i) {
        const Decoded key{static_cast<K>(static_cast<int>(K::f1) + i)};
        EXPECT_EQ(pc::key_data(Keyboard::pc98, key).at(0).scan, 0x62 + i);
        EXPECT_EQ(pc::key_data(Keyboard::pcat, key).at(0).scan, 0x3B + i);
    }
}

TEST(ScanCodes, TextBecomesShiftJisBytesOneKeyEach)
{
    for (Keyboard kb : {Keyboard::pc98, Keyboard::pcat}) {
        using P = std::vector<std::pair<int, int>>;
        EXPECT_EQ(pairs(kb, {K::character, U'A'}), (P{{0, 'A'}}));
        EXPECT_EQ(pairs(kb, {K::character, U'\u3042'}), (P{{0, 0x82}, {0, 0xA0}}));  // あ
        EXPECT_EQ(pairs(kb, {K::character, U'\uFF71'}), (P{{0, 0xB1}}));             // half-width ｱ
        EXPECT_EQ(pairs(kb, {K::character, U'\u2500'}), (P{{0, 0x84}, {0, 0x9F}}));  // ─
        EXPECT_EQ(pairs(kb, {K::character, U'\U0001F600'}), P{});                   // not in CP932
        EXPECT_EQ(pairs(kb, {K::control, 4}), (P{{0, 4}}));                         // Ctrl+D
        EXPECT_EQ(pairs(kb, {K::control, 19}), (P{{0, 19}}));                       // Ctrl+S
        EXPECT_EQ(pairs(kb, {K::none}), P{});
        EXPECT_EQ(pairs(kb, {K::position_report, 0, 1, 2}), P{});
    }
}

}  // namespace
