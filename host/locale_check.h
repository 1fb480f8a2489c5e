// The locale the host terminal needs: one whose character set is UTF-8.
// When the user's is not, the message says which variable to change (LC_ALL
// wins over LC_CTYPE, which wins over LANG) and offers only UTF-8 locales
// that this machine has.
#pragma once

#include <string>
#include <vector>

namespace host {

// The locale variables as the environment sets them; empty when unset.
struct LocaleVariables {
    std::string lc_all, lc_ctype, lang;
};

LocaleVariables locale_variables();

// Of the UTF-8 locales a Japanese user may want (ja_JP.UTF-8, C.UTF-8,
// en_US.UTF-8), those that can be opened here, in that order.
std::vector<std::string> installed_utf8_locales();

// The message for a locale whose character set is `codeset` (not UTF-8).
std::string locale_advice(const std::string& codeset, const LocaleVariables& set,
                          const std::vector<std::string>& installed);

}  // namespace host
