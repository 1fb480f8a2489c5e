#include "host/two_columns.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* line;
    bool ambiguous_wide;
    const char* shown;
};

// Box characters running right continue their stroke, other ambiguous
// characters get a blank; wide and narrow characters and a wide terminal
// need nothing.
const LineCase kLines[] = {
    {"┌─┐", false, "┌───┐ "},
    {"┏━┓", false, "┏━━━┓ "},
    {"├┼┤│", false, "├─┼─┤ │ "},
    {"①☆α", false, "① ☆ α "},
    {"あｱa\t", false, "あｱa\t"},
    {"x─y", false, "x──y"},
    {"┌─┐①", true, "┌─┐①"},
    {"", false, ""},
};

TEST(TwoColumns, EachAmbiguousCharacterTakesTwoColumns)
{
    for (const LineCase& c : kLines)
        EXPECT_EQ(host::in_two_columns(c.line, c.ambiguous_wide), c.shown)
            << c.line << (c.ambiguous_wide ? " (wide)" : " (narrow)");
}

}  // namespace
