/*
 * Compares the whole advice text for a locale without UTF-8 against a table. Each row gives the
 * variables and the installed locales, and the test joins its ending to one shared start, so any
 * change of wording shows up here.
 */
#include "host/locale_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AdviceCase {
    // Filled in the order LC_ALL, LC_CTYPE, LANG: "POSIX" in second place yields advice naming
    // LC_CTYPE.
    host::LocaleVariables set;
    // Order matters: the first entry becomes the main suggestion and the others follow in
    // parentheses.
    std::vector<std::string> installed;
    const char* advice;  // what follows the common start
};

// The variable that decides is named, with what overrides the others, and
// only installed locales are offered.
const AdviceCase kAdvice[] = {
    {{"C", "", "ja_JP.UTF-8"}, {"C.UTF-8"}, "LC_ALL=C overrides LANG and LC_CTYPE; set LC_ALL=C.UTF-8"},
    {{"", "POSIX", ""}, {"ja_JP.UTF-8", "C.UTF-8"},
     "LC_CTYPE=POSIX overrides LANG; set LC_CTYPE=ja_JP.UTF-8 (or LC_CTYPE=C.UTF-8)"},
    {{"", "", "ja_JP.eucJP"}, {"ja_JP.UTF-8", "C.UTF-8", "en_US.UTF-8"},
     "set LANG=ja_JP.UTF-8 (or LANG=C.UTF-8, or LANG=en_US.UTF-8)"},
    {{"", "", ""}, {},
     "this machine has no UTF-8 locale (locale -a lists those it has); install one, such as ja_JP.UTF-8 or "
     "C.UTF-8, and set LANG to it"},
    {{"POSIX", "", ""}, {}, "this machine has no UTF-8 locale (locale -a lists those it has); install one, "
                            "such as ja_JP.UTF-8 or C.UTF-8, and set LC_ALL to it"},
};

TEST(LocaleAdvice, NamesTheDecidingVariableAndOnlyInstalledLocales)
{
    const std::string start = "the locale's character set is ANSI_X3.4-1968, but Japanese text needs UTF-8: ";
    for (const AdviceCase& c : kAdvice)
        EXPECT_EQ(host::locale_advice("ANSI_X3.4-1968", c.set, c.installed), start + c.advice);
}

}  // namespace
