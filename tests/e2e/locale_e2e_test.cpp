// A locale without UTF-8: the program refuses to start and its message
// offers what this machine has, for the variable that decides.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

bool installed(const char* name)
{
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t(0));
    if (loc == locale_t(0))
        return false;
    freelocale(loc);
    return true;
}

class LocaleE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override { make_directory("locale-e2e"); }
};

TEST_F(LocaleE2E, TheMessageNamesLcAllAndOffersOnlyInstalledLocales)
{
    ASSERT_TRUE(installed("C.UTF-8")) << "the tests run in C.UTF-8";
    // Wide enough for the whole message on one row.
    start_through_wrapper(CARDSEL_BINARY, "env LANG=ja_JP.UTF-8 LC_ALL=C", 250, 25);
    Screen s = wait_for_wrapper_end();
    const std::string message = s.row(s.find_row("cardsel: "));
    EXPECT_NE(message.find("LC_ALL=C overrides LANG and LC_CTYPE; set LC_ALL=C.UTF-8"), std::string::npos)
        << message;
    for (const char* name : {"ja_JP.UTF-8", "en_US.UTF-8"})
        if (!installed(name)) {
            EXPECT_EQ(message.find(name), std::string::npos) << message;
        }
}

}  // namespace
}  // namespace e2e
