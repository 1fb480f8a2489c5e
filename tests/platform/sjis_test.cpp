// The Shift-JIS codec: single bytes, double-byte codes, the PC-98 ruled-line
// codes, typed input, and whole texts.
#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct ToUnicodeCase {
    std::uint16_t code;
    char32_t unicode;
};

TEST(SjisToUnicode, MapsSingleBytesDoubleBytesAndPc98Boxes)
{
    const ToUnicodeCase cases[] = {
        {0x20, U' '},     {0x41, U'A'},     {0x5C, U'\\'},    {0x7E, U'~'},
        {0xA1, U'｡'},     {0xB1, U'ｱ'},     {0xDF, U'ﾟ'},     {0x82A0, U'あ'},
        {0x889F, U'亜'},  {0x815F, U'＼'},  {0x8160, U'～'},  {0x849F, U'─'},
        {0x84AA, U'━'},   {0x8740, U'①'},   {0xFA40, U'ⅰ'},   {0xF040, U'\uE000'},
        // The PC-98 ruled lines that CP932 lacks.
        {0x86A3, U'─'},   {0x86A5, U'│'},   {0x86B1, U'┌'},   {0x86B5, U'┐'},
        {0x86B9, U'└'},   {0x86BD, U'┘'},   {0x86C5, U'├'},   {0x86CD, U'┤'},
        {0x86D5, U'┬'},   {0x86DD, U'┴'},   {0x86ED, U'┼'},
        // No character: control bytes, bytes outside both ranges, unassigned
        // codes, a lead byte with a byte that cannot trail it.
        {0x00, 0},        {0x1B, 0},        {0x7F, 0},        {0x80, 0},
        {0xA0, 0},        {0xFD, 0},        {0x8840, 0},      {0x86A4, 0},
        {0x8120, 0},      {0x817F, 0},      {0x2041, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sjis::to_unicode(c.code), c.unicode) << std::hex << "code 0x" << c.code;
}

struct FromUnicodeCase {
    char32_t unicode;
    const char* bytes;
};

TEST(SjisFromUnicode, GivesCp932BytesOrNothing)
{
    const FromUnicodeCase cases[] = {
        {U'A', "A"},
        {U'\\', "\\"},
        {U'ｱ', "\xB1"},
        {U'亜', "\x88\x9F"},
        {U'─', "\x84\x9F"},  // CP932's own code, not the PC-98 one
        {U'┼', "\x84\xA9"},
        {U'①', "\x87\x40"},
        {U'é', ""},
        {U'😀', ""},
        {0xD800, ""},
        {0x110000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sjis::from_unicode(c.unicode), c.bytes) << "U+" << std::hex << unsigned(c.unicode);
}

// Every character that CP932 decodes must encode to bytes that decode to the
// same character again; duplicates (NEC and IBM rows) may choose other bytes.
TEST(SjisFromUnicode, RoundTripsEveryDoubleByteCharacter)
{
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
            const char32_t u = sjis::to_unicode(code);
            if (u == 0 || (code >= 0x86A3 && code <= 0x86ED))
                continue;
            const std::string bytes = sjis::from_unicode(u);
            ASSERT_EQ(bytes.size(), 2u) << std::hex << "code 0x" << code;
            const auto back = static_cast<std::uint16_t>(std::uint8_t(bytes[0]) << 8 | std::uint8_t(bytes[1]));
            EXPECT_EQ(sjis::to_unicode(back), u) << std::hex << "code 0x" << code;
            ++checked;
        }
    }
    EXPECT_GT(checked, 7000);
}

TEST(SjisTexts, ConvertBothWaysKeepingControlCharacters)
{
    EXPECT_EQ(sjis::to_utf8("A\x88\x9F\xB1\t\r\n\x86\xB1\x86\xA3"), "A亜ｱ\t\r\n┌─");
    // A lead byte at the end, a lead byte before a byte that cannot trail it,
    // an unassigned pair, and stray bytes each give one "?".
    EXPECT_EQ(sjis::to_utf8("\x88"), "?");
    EXPECT_EQ(sjis::to_utf8("\x88 A"), "? A");
    EXPECT_EQ(sjis::to_utf8("\x88\x40Z"), "?Z");
    EXPECT_EQ(sjis::to_utf8("\x80\xA0\xFD"), "???");

    EXPECT_EQ(sjis::from_utf8("亜─ｱ\r\n"), "\x88\x9F\x84\x9F\xB1\r\n");
    // Characters CP932 lacks and malformed UTF-8 are dropped.
    EXPECT_EQ(sjis::from_utf8("aé😀b"), "ab");
    EXPECT_EQ(sjis::from_utf8("a\xE4\xBA" "b\xFF\xC0\xAF" "c"), "abc");
}

}  // namespace
