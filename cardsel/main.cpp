// cardsel: the card navigator.  Everything is typed at run time; the command
// line only answers --help and --version, before the terminal is taken.
#include "cardsel/SELMAIN.h"
#include "platform/arguments.h"
#include "platform/machine.h"

namespace {

// ASCII only: this file's literals are compiled to Shift-JIS, and the usage
// goes to the user's terminal as it stands.
const pc::ProgramInfo program = {
    "cardsel", QUILVAR_VERSION,
    "The full-screen card navigator for a UTF-8 terminal of at least 80x24 cells:\n"
    "it shows the cards of a card file, follows their choices, pages through\n"
    "them, shows their documents, runs their commands, edits and stores cards,\n"
    "and searches titles and log files.\n"
    "\n"
    "It asks for a registered name at start-up; the card file is that name with\n"
    ".kun added, in the current directory (a new name starts an empty one).\n"
    "Start it in the directory of your card file and its documents.\n"};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto answered = pc::answer_arguments(argc, argv, program))
        return *answered;
    if (!pc::power_on(pc::Keyboard::pc98, "cardsel"))
        return 1;
    selmain();
}
