// cardview: the card viewer for the PC/AT console.  It always works on
// norvask.kun in the current directory; the command line only answers
// --help and --version, before the terminal is taken.
#include "cardview/VIEWMAIN.h"
#include "platform/arguments.h"
#include "platform/machine.h"

namespace {

const pc::ProgramInfo program = {
    "cardview", QUILVAR_VERSION,
    "The full-screen card viewer for a UTF-8 terminal of at least 80x24 cells:\n"
    "it shows the cards of a card file, follows their choices, shows their\n"
    "documents, runs their commands, edits and stores cards.\n"
    "\n"
    "It asks nothing: its card file is norvask.kun in the current directory,\n"
    "created empty when there is none.  Start it in the directory of that file\n"
    "and its documents.\n"};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto answered = pc::answer_arguments(argc, argv, program))
        return *answered;
    if (!pc::power_on(pc::Keyboard::pcat, "cardview"))
        return 1;
    viewmain();
}
