// The UTF-8 encoder of the host terminal.
#include "host/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoCharacter)
{
    EXPECT_EQ(host::utf8(U'A'), "A");
    // U+00E9 splits into 00011 and 101001, giving C3 and A9.
    EXPECT_EQ(host::utf8(U'é'), "\xC3\xA9");
    EXPECT_EQ(host::utf8(U'亜'), "\xE4\xBA\x9C");
    EXPECT_EQ(host::utf8(U'😀'), "\xF0\x9F\x98\x80");
    // A surrogate, and the first value past U+10FFFF, both become U+FFFD.
    EXPECT_EQ(host::utf8(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(host::utf8(0x110000), "\xEF\xBF\xBD");
}

}  // namespace
