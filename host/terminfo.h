// The calls into the terminfo library, kept in a file of their own.
//
// terminfo's header defines a macro for every capability name (`lines`,
// `tab`, `back_tab`, ...), which would break ordinary code that uses those
// words; only terminfo.cpp includes it, and it holds nothing but these calls.
#pragma once

#include <string>

namespace host {

// Reads terminfo's entry for $TERM, for the terminal on standard output.
// Returns false when terminfo does not know the terminal.
bool load_terminfo();

// A string capability of the loaded entry, as terminfo has it (padding
// included); null when the terminal lacks it.
const char* terminfo_string(const char* name);

// Fills the parameters of a capability such as cup (row, column) or hpa
// (column, unused) into it.
std::string terminfo_expand(const std::string& capability, int first, int second);

}  // namespace host
