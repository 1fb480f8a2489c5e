// Faults that are known and being mended in other branches.  While a name is
// listed here, the targets step around the fault so that the passes of
// ./test stay green; `fuzz_driver --all-faults` ignores the list and finds
// them.  A name leaves the list together with the mend of its fault.
#include <cstring>

#include "fuzz/fuzz.h"

namespace fuzz {
namespace {

const char* const kGuarded[] = {
    // The reply finder takes ESC R row;col (no "[") for a cursor position
    // report, reading the rest of the input as its numbers.
    "position-reply-without-bracket",
    // The line editor with a field of length 0 types past the field.
    "editor-zero-length",
    // The line editor takes the key after a lead byte for its trail byte
    // whatever it is; a key that reads as code 0 puts a NUL into the text,
    // and the rest of the field is lost.
    "editor-nul-trail-byte",
    // A record cut short at the end of the card file is read over the bytes
    // of the record read before it.
    "short-last-record",
};

bool guards_on = true;

}  // namespace

bool known_fault(const char* name)
{
    if (!guards_on)
        return false;
    for (const char* guarded : kGuarded)
        if (std::strcmp(guarded, name) == 0)
            return true;
    return false;
}

void disable_known_fault_guards() { guards_on = false; }

}  // namespace fuzz
