#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/hostterm.h"
#include "platform/keybios.h"
#include "platform/sjis.h"

namespace pc {
namespace {

std::function<void(int)>& exit_hook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::string& farewell()
{
    static std::string text;
    return text;
}

}  // namespace

void leave_message(std::string_view sjis_text) { farewell() = sjis::to_utf8(sjis_text); }

bool power_on(Keyboard keyboard, const char* program_name)
{
    std::string why;
    if (!host::open(keyboard, &why)) {
        std::fprintf(stderr, "%s: %s\n", program_name, why.c_str());
        return false;
    }
    kb_set_idle([] {
        host::present();
        host::poll_input(100);
    });
    return true;
}

void terminate(int status)
{
    if (exit_hook())
        exit_hook()(status);
    host::close();
    if (!farewell().empty())
        std::fprintf(stderr, "%s\n", farewell().c_str());
    std::exit(status);
}

void set_terminate_hook(std::function<void(int)> hook) { exit_hook() = std::move(hook); }

}  // namespace pc
