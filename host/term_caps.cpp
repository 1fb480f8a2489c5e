#include "host/term_caps.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "host/terminfo.h"

namespace host {
namespace {

// Whether terminfo knows the terminal; if not, it is taken for an xterm.
bool g_have_terminfo = false;

// Delays in terminfo strings ("$<5>") are for hardware terminals at low
// speeds; today's terminals do not need them, and sent as they stand they
// would show.
std::string without_padding(std::string s)
{
    for (auto p = s.find("$<"); p != std::string::npos; p = s.find("$<", p)) {
        const auto end = s.find('>', p);
        if (end == std::string::npos)
            break;
        s.erase(p, end - p + 1);
    }
    return s;
}

std::string capability(const char* name)
{
    const char* s = g_have_terminfo ? terminfo_string(name) : nullptr;
    return s ? without_padding(s) : std::string();
}

std::string capability_or(const char* name, const char* ansi)
{
    std::string s = capability(name);
    return s.empty() ? ansi : s;
}

// A capability with one number, such as cuf or ech: the terminal's own, or
// for a terminal that terminfo does not know, xterm's (CSI n `final`).
std::function<std::string(int)> one_parameter(const char* name, const char* final)
{
    if (const std::string cap = capability(name); !cap.empty())
        return [cap](int n) { return without_padding(terminfo_expand(cap, n, 0)); };
    if (g_have_terminfo)
        return {};
    return [final = std::string(final)](int n) { return "\x1b[" + std::to_string(n) + final; };
}

}  // namespace

bool load_terminal_description(std::string* why)
{
    g_have_terminfo = load_terminfo();
    if (g_have_terminfo && !terminfo_string("cup")) {
        const char* term = std::getenv("TERM");
        *why = std::string("the terminal (TERM=") + (term ? term : "") +
               ") cannot place the cursor; run this in a full-screen terminal";
        return false;
    }
    return true;
}

Capabilities read_capabilities()
{
    Capabilities c;
    if (const std::string cup = capability("cup"); !cup.empty())
        c.strings.cup = [cup](int row, int col) {
            return without_padding(terminfo_expand(cup, row, col));
        };
    else
        c.strings.cup = [](int row, int col) {
            return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
        };
    if (const std::string hpa = capability("hpa"); !hpa.empty())
        c.strings.hpa = [hpa](int col) { return without_padding(terminfo_expand(hpa, col, 0)); };
    else if (!g_have_terminfo)
        c.strings.hpa = [](int col) { return "\x1b[" + std::to_string(col + 1) + "G"; };
    c.strings.cuf = one_parameter("cuf", "C");
    c.strings.cub1 = g_have_terminfo ? capability("cub1") : "\b";
    c.strings.cud1 = g_have_terminfo ? capability("cud1") : "\n";
    c.strings.ech = one_parameter("ech", "X");
    c.strings.el = g_have_terminfo ? capability("el") : "\x1b[K";
    c.strings.clear = capability_or("clear", "\x1b[H\x1b[2J");
    c.strings.sgr0 = capability_or("sgr0", "\x1b[0m");
    c.strings.rev = capability_or("rev", "\x1b[7m");
    c.strings.civis = capability_or("civis", "\x1b[?25l");
    c.strings.cnorm = capability_or("cnorm", "\x1b[?25h");
    c.strings.bel = capability_or("bel", "\a");
    // A terminal that terminfo knows and that has no alternate screen or
    // keypad mode (the Linux console) simply goes without; one that terminfo
    // does not know is taken for an xterm, as nearly every terminal is.
    const bool known = g_have_terminfo;
    c.smcup = known ? capability("smcup") : "\x1b[?1049h";
    c.rmcup = known ? capability("rmcup") : "\x1b[?1049l";
    c.smkx = known ? capability("smkx") : "\x1b[?1h\x1b=";
    c.rmkx = known ? capability("rmkx") : "\x1b[?1l\x1b>";
    c.sc = known ? capability("sc") : "\x1b" "7";
    c.rc = known ? capability("rc") : "\x1b" "8";
    return c;
}

// Only sequences that start with Esc are taken: a single byte such as the
// backspace string is already read as what it is.
std::vector<KeySequence> terminal_keys()
{
    static const struct {
        const char* name;
        HostKey key;
    } kNames[] = {
        {"kcuu1", HostKey::up},     {"kcud1", HostKey::down},     {"kcub1", HostKey::left},
        {"kcuf1", HostKey::right},  {"kpp", HostKey::page_up},    {"knp", HostKey::page_down},
        {"khome", HostKey::home},   {"kend", HostKey::end},       {"kich1", HostKey::insert},
        {"kdch1", HostKey::del},    {"kf1", HostKey::f1},         {"kf2", HostKey::f2},
        {"kf3", HostKey::f3},       {"kf4", HostKey::f4},         {"kf5", HostKey::f5},
        {"kf6", HostKey::f6},       {"kf7", HostKey::f7},         {"kf8", HostKey::f8},
        {"kf9", HostKey::f9},       {"kf10", HostKey::f10},       {"kf11", HostKey::f11},
        {"kf12", HostKey::f12},     {"kcbt", HostKey::back_tab},  {"kent", HostKey::enter},
    };
    std::vector<KeySequence> keys;
    for (const auto& n : kNames)
        if (std::string s = capability(n.name); s.size() > 1 && s[0] == '\x1b')
            keys.push_back({s, n.key});
    return keys;
}

}  // namespace host
