#include "platform/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/hostterm.h"
#include "platform/keybios.h"
#include "platform/scancodes.h"
#include "platform/screen_frame.h"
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

// The host terminal shows the text screen and types into the keyboard BIOS,
// with the scan codes of the keyboard the program was written for.
host::Hooks machine_hooks(Keyboard keyboard)
{
    return {
        [](host::Frame& frame) { draw_frame(text_screen(), frame); },
        [keyboard](const host::Decoded& key) { return push_key(keyboard, key); },
    };
}

}  // namespace

void leave_message(std::string_view sjis_text) { farewell() = sjis::to_utf8(sjis_text); }

// A write beyond the file size limit must fail like one on a full disk and
// be reported as a write error, not end the program with the terminal raw.
bool power_on(Keyboard keyboard, const char* program_name)
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::string why;
    if (!host::open(machine_hooks(keyboard), &why)) {
        std::fprintf(stderr, "%s: %s\n", program_name, why.c_str());
        return false;
    }
    // The terminal is read only while the keyboard buffer is empty, one key
    // at a time: keys typed ahead of that stay in the terminal's queue.
    kb_set_idle([] {
        host::present();
        host::poll_input(100);
    });
    return true;
}

// Only signals: keys typed meanwhile stay with the terminal until the
// program next waits for one.
void act_on_signals() { host::handle_signals(); }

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
