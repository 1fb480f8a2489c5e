// cardview: the card viewer for the PC/AT console.  It takes no arguments
// and always works on norvask.kun in the current directory.
#include "cardview/VIEWMAIN.h"
#include "platform/machine.h"

int main()
{
    if (!pc::power_on(pc::Keyboard::pcat, "cardview"))
        return 1;
    viewmain();
}
