// The two kinds of terminal the end-to-end tests run on, told apart by how
// they draw the East Asian ambiguous characters (box drawing, ☆, ①, Greek,
// Cyrillic): narrow (one column, the usual default) or wide (two columns, as
// many Japanese users set it).
//
// tmux takes a character's width from the C library's wcwidth in the locale
// "en_US.UTF-8" (or "C.UTF-8" when that is missing), whatever the
// environment says.  The wide terminal is therefore tmux started with
// LOCPATH pointing at a generated locale of that name whose ambiguous
// characters are two columns wide (make_wide_locale.sh).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

enum class Widths { narrow, wide };

const char* to_string(Widths widths);
inline void PrintTo(Widths widths, std::ostream* os) { *os << to_string(widths); }

// The directory of the wide locale, built on first use (once per process;
// the build is safe against other test processes doing the same).
const std::string& wide_locale_dir();

// The environment that gives tmux, and the programs in its panes, this kind
// of terminal: LANG, LC_ALL and, for the wide one, LOCPATH.
std::vector<std::string> locale_environment(Widths widths);

// The columns a character takes on the terminal: wcwidth in the locale that
// tmux uses for this kind.  Control characters count as one column.
int columns_of(char32_t ch, Widths widths);

}  // namespace e2e
