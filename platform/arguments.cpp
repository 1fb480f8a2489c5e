/*
 * Answers or refuses the command line and yields an exit status, or nothing when the program is to
 * start. Help and version output is flushed and checked, so a failed write turns status 0 into 1.
 */
#include "platform/arguments.h"

#include <cstdio>
#include <cstring>

namespace pc {

namespace {

void print_usage(std::FILE* to, const ProgramInfo& program)
{
    std::fprintf(to, "usage: %s [--help | --version]\n\n%s\nThe manual page tells more: man %s\n", program.name,
                 program.about, program.name);
}

// The answer reaches the caller or the exit status says it did not (a
// closed or full standard output).
int finished(std::FILE* to, int status) { return std::fflush(to) == 0 && !std::ferror(to) ? status : 1; }

}  // namespace

std::optional<int> answer_arguments(int argc, char** argv, const ProgramInfo& program)
{
    if (argc <= 1)
        return std::nullopt;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage(stdout, program);
        return finished(stdout, 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", program.name, program.version);
        return finished(stdout, 0);
    }
    // A known option gets this far only with more after it, so argv[2] exists and is the one to
    // name: "--help x" reports x, and "x --help" reports x too.
    const bool first_known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
    std::fprintf(stderr, "%s: unknown argument: %s\n", program.name, first_known ? argv[2] : argv[1]);
    print_usage(stderr, program);
    return 2;
}

}  // namespace pc
