// The key decoder: which bytes make which key, how much input a key takes,
// and when the decoder must wait for more.
#include "host/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Decoded;
using host::HostKey;
using K = HostKey;

struct Result {
    std::size_t used;
    Decoded key;
};

Result decode(const host::KeyDecoder& d, const std::string& bytes)
{
    Result r{};
    r.used = d.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &r.key);
    return r;
}

// Every key the decoder reads the same way whatever follows it: the key,
// and that exactly its own bytes were taken.
struct KeyCase {
    std::string bytes;
    HostKey key;
    char32_t ch = 0;
};

const KeyCase kKeys[] = {
    {"\x1b[A", K::up},          {"\x1b[B", K::down},        {"\x1b[C", K::right},
    {"\x1b[D", K::left},        {"\x1bOA", K::up},          {"\x1bOB", K::down},
    {"\x1bOC", K::right},       {"\x1bOD", K::left},        {"\x1b[5~", K::page_up},
    {"\x1b[6~", K::page_down},  {"\x1b[2~", K::insert},     {"\x1b[3~", K::del},
    {"\x1b[H", K::home},        {"\x1bOH", K::home},        {"\x1b[1~", K::home},
    {"\x1b[7~", K::home},       {"\x1b[F", K::end},         {"\x1bOF", K::end},
    {"\x1b[4~", K::end},        {"\x1b[8~", K::end},        {"\x1bOP", K::f1},
    {"\x1bOQ", K::f2},          {"\x1bOR", K::f3},          {"\x1bOS", K::f4},
    {"\x1b[11~", K::f1},        {"\x1b[12~", K::f2},        {"\x1b[13~", K::f3},
    {"\x1b[14~", K::f4},        {"\x1b[[A", K::f1},         {"\x1b[[B", K::f2},
    {"\x1b[[C", K::f3},         {"\x1b[[D", K::f4},         {"\x1b[[E", K::f5},
    {"\x1b[15~", K::f5},        {"\x1b[17~", K::f6},        {"\x1b[18~", K::f7},
    {"\x1b[19~", K::f8},        {"\x1b[20~", K::f9},        {"\x1b[21~", K::f10},
    {"\x1b[23~", K::f11},       {"\x1b[24~", K::f12},       {"\x1b[1;2P", K::shift_f1},
    {"\x1bO2P", K::shift_f1},   {"\x1b[1;2Q", K::shift_f2}, {"\x1b[1;2R", K::shift_f3},
    {"\x1b[1;2S", K::shift_f4}, {"\x1b[15;2~", K::shift_f5}, {"\x1b[17;2~", K::shift_f6},
    {"\x1b[18;2~", K::shift_f7}, {"\x1b[19;2~", K::shift_f8}, {"\x1b[20;2~", K::shift_f9},
    {"\x1b[21;2~", K::shift_f10}, {"\x1b[25~", K::shift_f3}, {"\x1b[34~", K::shift_f10},
    {"\x1b[Z", K::back_tab},    {"\x1bOM", K::enter},       {"\x1bOu", K::character, U'5'},
    // Control bytes.
    {"\r", K::enter, 0x0D},     {"\n", K::enter, 0x0A},     {"\t", K::tab, 0x09},
    {"\x7f", K::backspace, 0x7F},
    {"\x08", K::backspace, 0x08}, {"\x04", K::control, 4},  {"\x03", K::control, 3},
    {std::string("\0", 1), K::control, 0},
    // Text.
    {"a", K::character, U'a'},  {"~", K::character, U'~'},  {"\u00e9", K::character, U'\u00e9'},
    {"\u3042", K::character, U'\u3042'}, {"\uff71", K::character, U'\uff71'},
    {"\U0001F600", K::character, U'\U0001F600'},
    // An Esc followed by anything that starts no sequence is the Esc key.
    {"\x1b\x1b", K::esc, 0x1B}, {"\x1b" "a", K::esc, 0x1B},
    // A cursor position report.
    {"\x1b[12;40R", K::position_report},
};

TEST(KeyDecoder, EachSequenceGivesItsKeyAndTakesOnlyItsBytes)
{
    const host::KeyDecoder d;
    for (const KeyCase& c : kKeys) {
        const std::string& bytes = c.bytes;
        const std::size_t expected_length = c.key == K::esc ? 1 : bytes.size();
        // Whatever follows must stay for the next key.
        const Result r = decode(d, bytes + "x");
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(r.used, expected_length);
        EXPECT_EQ(r.key.key, c.key);
        EXPECT_EQ(r.key.ch, c.ch);
    }
}

TEST(KeyDecoder, PositionReportCarriesRowAndColumn)
{
    const Result r = decode(host::KeyDecoder{}, "\x1b[12;40R");
    EXPECT_EQ(r.key.key, K::position_report);
    EXPECT_EQ(r.key.row, 12);
    EXPECT_EQ(r.key.col, 40);
}

// Bytes that arrived in two reads must not turn into two wrong keys: every
// proper beginning of a key asks for more.
TEST(KeyDecoder, EveryProperPrefixNeedsMore)
{
    const host::KeyDecoder d;
    for (const KeyCase& c : kKeys) {
        const std::string& bytes = c.bytes;
        if (c.key == K::esc)
            continue;
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            SCOPED_TRACE(testing::PrintToString(bytes.substr(0, n)));
            EXPECT_EQ(decode(d, bytes.substr(0, n)).used, 0u);
        }
    }
}

// Malformed and unknown input is swallowed whole as no key, so that it
// never shows up as typed text; a sequence broken off by a byte that cannot
// continue it is dropped and that byte is read anew.
TEST(KeyDecoder, UnknownAndMalformedInputMakesNoKey)
{
    const struct {
        const char* bytes;
        std::size_t used;
    } cases[] = {
        {"\x1b[1;5A", 6},          // Ctrl+Up: a well-formed sequence nobody asked for
        {"\x1b[200~", 6},          // bracketed paste start
        {"\x1b[?1;2c", 7},         // a device attributes reply
        {"\x1b[[Z", 4},            // a Linux console function key beyond F5
        {"\x1bOz", 3},
        {"\x1b[12\x1b[A", 4},      // broken off by a new Esc
        {"\x80", 1},               // a stray continuation byte
        {"\xff", 1},
        {"\xc0\x80", 1},           // an overlong NUL
        {"\xe0\x80\x80", 1},       // overlong
        {"\xed\xa0\x80", 1},       // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", 1},   // past U+10FFFF
        {"\xe3\x81" "a", 2},       // cut short by a plain letter
    };
    const host::KeyDecoder d;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const Result r = decode(d, c.bytes);
        EXPECT_EQ(r.used, c.used);
        EXPECT_EQ(r.key.key, K::none);
    }
}

TEST(KeyDecoder, PartialUtf8AndLoneEscNeedMore)
{
    const host::KeyDecoder d;
    for (const char* bytes : {"\x1b", "\xe3", "\xe3\x81", "\xf0\x9f\x98", "\x1b[", "\x1bO", "\x1b[12;4", "\x1b[["})
        EXPECT_EQ(decode(d, bytes).used, 0u) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(decode(d, "").used, 0u);
}

TEST(KeyDecoder, RunawaySequenceIsDroppedInsteadOfWaitedOn)
{
    const std::string noise = "\x1b[" + std::string(40, '1');
    const Result r = decode(host::KeyDecoder{}, noise);
    EXPECT_GT(r.used, 0u);
    EXPECT_EQ(r.key.key, K::none);
}

TEST(KeyDecoder, TerminalKeyStringsOverrideAndAdd)
{
    const host::KeyDecoder d({{"\x1b[11~", K::f5}, {"\x1b[99q", K::insert}, {"\x1b[1;9Z", K::end}});
    EXPECT_EQ(decode(d, "\x1b[11~").key.key, K::f5);   // overrides the built-in F1
    EXPECT_EQ(decode(d, "\x1b[99q").key.key, K::insert);
    EXPECT_EQ(decode(d, "\x1b[1;9").used, 0u);           // a prefix of an added one
    EXPECT_EQ(decode(d, "\x1b[1;9Z").key.key, K::end);
    EXPECT_EQ(decode(d, "\x1b[A").key.key, K::up);       // the rest stay
}

// The reply to the width probe among keys typed at the same time.
TEST(PositionReply, FoundAmongOtherBytes)
{
    const struct {
        const char* bytes;
        bool found, partial, wide;
        const char* others;
    } cases[] = {
        {"\x1b[1;2R", true, false, false, ""},
        {"\x1b[1;3R", true, false, true, ""},
        {"ab\x1b[1;3Rc", true, false, true, "abc"},
        {"\x1b[A\x1b[1;2R\x1b[B", true, false, false, "\x1b[A\x1b[B"},
        {"\x1b[1;1R", true, false, false, ""},      // the character was not drawn: narrow
        {"", false, false, false, ""},
        {"xy", false, false, false, "xy"},
        {"x\x1b", false, true, false, "x\x1b"},
        {"\x1b[1;", false, true, false, "\x1b[1;"},
        {"\x1b[1;2~", false, false, false, "\x1b[1;2~"},
        {"\x1b[;3R", false, false, false, "\x1b[;3R"},
        // Without the "[" it is an Esc and typed text, not the reply.
        {"\x1bR1;3", false, false, false, "\x1bR1;3"},
        {"\x1bR", false, false, false, "\x1bR"},
        {"a\x1bR12;40", false, false, false, "a\x1bR12;40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const host::PositionReply r = host::find_position_reply(c.bytes);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.partial, c.partial);
        EXPECT_EQ(host::ambiguous_is_wide(r), c.wide);
        EXPECT_EQ(r.others, c.others);
    }
}

}  // namespace
