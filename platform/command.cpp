// The command interpreter: one command line at a time, waited for.
#include "platform/command.h"

#include <cstdlib>
#include <string>

#include "host/hostterm.h"
#include "platform/sjis.h"

namespace pc {
namespace {

std::function<int(std::string_view)>& stand_in()
{
    static std::function<int(std::string_view)> hook;
    return hook;
}

}  // namespace

int run_command(const char* sjis_line)
{
    if (stand_in())
        return stand_in()(sjis_line);
    host::suspend();
    const std::string line = sjis::to_utf8(sjis_line);
    const int status = std::system(line.c_str());
    host::resume();
    return status;
}

void set_command_stand_in(std::function<int(std::string_view)> hook) { stand_in() = std::move(hook); }

}  // namespace pc
