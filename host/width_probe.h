// How the terminal draws an East Asian ambiguous-width character, learnt
// once at start from where the cursor goes after one.
#pragma once

namespace host {

// Writes an ambiguous-width character at the top left and asks where the
// cursor went; true when it took two columns.  Keys typed meanwhile are
// kept for the keyboard.
bool probe_ambiguous_wide();

}  // namespace host
