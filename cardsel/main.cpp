// cardsel: the card navigator.  It takes no arguments; everything is typed
// at run time.
#include "cardsel/SELMAIN.h"
#include "platform/machine.h"

int main()
{
    if (!pc::power_on(pc::Keyboard::pc98, "cardsel"))
        return 1;
    selmain();
}
