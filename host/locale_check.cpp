/*
 * Probes which of three UTF-8 locales the C library can open, and builds the message that tells
 * the user how to switch to one. The message depends on nothing but its arguments: the caller
 * gathers the variables and the list first and passes them in. A variable set to an empty string
 * counts as unset throughout.
 */
#include "host/locale_check.h"

#include <locale.h>

#include <cstdlib>

namespace host {
namespace {

constexpr const char* kCandidates[] = {"ja_JP.UTF-8", "C.UTF-8", "en_US.UTF-8"};

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The variable that decides the character set: the first one set of
// LC_ALL, LC_CTYPE and LANG.
std::string deciding_variable(const LocaleVariables& set)
{
    if (!set.lc_all.empty())
        return "LC_ALL";
    if (!set.lc_ctype.empty())
        return "LC_CTYPE";
    return "LANG";
}

// "LC_ALL=C" overrides the others that are set: changing those alone would
// not help.
std::string override_note(const LocaleVariables& set)
{
    if (!set.lc_all.empty())
        return "LC_ALL=" + set.lc_all + " overrides LANG and LC_CTYPE; ";
    if (!set.lc_ctype.empty())
        return "LC_CTYPE=" + set.lc_ctype + " overrides LANG; ";
    return "";
}

// `installed` must not be empty, since its front is read at once; locale_advice answers the empty
// list before it gets here. For LANG and two locales the text is "set LANG=C.UTF-8 (or
// LANG=en_US.UTF-8)"; a single one gets no parenthesis.
std::string offered(const std::string& name, const std::vector<std::string>& installed)
{
    std::string text = "set " + name + "=" + installed.front();
    for (std::size_t i = 1; i < installed.size(); ++i)
        text += (i == 1 ? " (or " : ", or ") + name + "=" + installed[i];
    return installed.size() > 1 ? text + ")" : text;
}

}  // namespace

LocaleVariables locale_variables() { return {variable("LC_ALL"), variable("LC_CTYPE"), variable("LANG")}; }

std::vector<std::string> installed_utf8_locales()
{
    std::vector<std::string> found;
    for (const char* name : kCandidates) {
        // Opening the locale is the test. The object is freed at once because its name is enough,
        // and the program's own locale stays as it was.
        if (const locale_t loc = ::newlocale(LC_CTYPE_MASK, name, locale_t(0)); loc != locale_t(0)) {
            ::freelocale(loc);
            found.emplace_back(name);
        }
    }
    return found;
}

std::string locale_advice(const std::string& codeset, const LocaleVariables& set,
                          const std::vector<std::string>& installed)
{
    const std::string start = "the locale's character set is " + codeset + ", but Japanese text needs UTF-8: ";
    if (installed.empty())
        return start + "this machine has no UTF-8 locale (locale -a lists those it has); install one, " +
               "such as ja_JP.UTF-8 or C.UTF-8, and set " + deciding_variable(set) + " to it";
    return start + override_note(set) + offered(deciding_variable(set), installed);
}

}  // namespace host
