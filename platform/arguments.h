// The command line of a program that takes no arguments: --help and
// --version are answered on standard output before the machine powers on,
// anything else is refused with the usage on standard error.
#pragma once

#include <optional>

namespace pc {

struct ProgramInfo {
    const char* name;
    const char* version;
    // What the program does and where its card file comes from, one or more
    // lines each ending in a newline.
    const char* about;
};

// The exit status when the command line has been answered (0 for --help and
// --version, 2 for anything else); nothing when there are no arguments and
// the program is to start.
std::optional<int> answer_arguments(int argc, char** argv, const ProgramInfo& program);

}  // namespace pc
