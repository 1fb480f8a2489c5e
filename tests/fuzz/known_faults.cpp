// Faults that are known and being mended in other branches.  While a name is
// listed here, the targets step around the fault so that the passes of
// ./test stay green; `fuzz_driver --all-faults` ignores the list and finds
// them.  A name leaves the list together with the mend of its fault.
#include <cstring>

#include "fuzz/fuzz.h"

namespace fuzz {
namespace {

// Empty while no fault is known; the null entry keeps the array well formed.
const char* const kGuarded[] = {
    nullptr,
};

bool guards_on = true;

}  // namespace

bool known_fault(const char* name)
{
    if (!guards_on)
        return false;
    for (const char* guarded : kGuarded)
        if (guarded != nullptr && std::strcmp(guarded, name) == 0)
            return true;
    return false;
}

void disable_known_fault_guards() { guards_on = false; }

}  // namespace fuzz
