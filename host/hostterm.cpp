// Opening and closing the host terminal, and showing the frame.  Its other
// jobs have files of their own: the modes (term_modes), the width probe
// (width_probe), the size (term_resize), the signals (term_signals,
// signal_actions), the keys (term_input) and the hand-over to launched
// programs (handover).
#include "host/hostterm.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/locale_check.h"
#include "host/term_modes.h"
#include "host/term_resize.h"
#include "host/term_signals.h"
#include "host/term_state.h"
#include "host/two_columns.h"
#include "host/width_probe.h"

namespace host {
namespace {

std::string locale_problem()
{
    std::setlocale(LC_ALL, "");
    // Numbers are always written the C way, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8")
        return {};
    return locale_advice(codeset, locale_variables(), installed_utf8_locales());
}

std::string too_small_at_start(Size size)
{
    return "端末が " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
           " しかありません。80x24 以上にしてください / the terminal is " + std::to_string(size.cols) + "x" +
           std::to_string(size.rows) + "; it must be at least 80x24";
}

}  // namespace

bool open(Hooks hooks, std::string* why)
{
    TermState& s = term_state();
    if (s.open)
        return true;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        *why = "standard input and output must be a terminal";
        return false;
    }
    if (std::string problem = locale_problem(); !problem.empty()) {
        *why = problem;
        return false;
    }
    if (!load_terminal_description(why))
        return false;
    if (const Size size = terminal_size(); !size.big_enough()) {
        *why = too_small_at_start(size);
        return false;
    }
    if (::tcgetattr(STDIN_FILENO, &s.saved) != 0) {
        *why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    if (!install_signal_handlers(why))
        return false;

    s.hooks = std::move(hooks);
    s.caps = read_capabilities();
    s.decoder = std::make_unique<KeyDecoder>(terminal_keys());
    prepare_crash_restore(give_back_bytes(s.caps), s.saved);
    take_terminal();
    s.open = true;
    static const bool restore_at_exit = (std::atexit([] { close(); }), true);
    (void)restore_at_exit;

    s.ambiguous_wide = probe_ambiguous_wide();
    write_all(s.caps.strings.clear);
    s.output = std::make_unique<TermOutput>(s.caps.strings, s.ambiguous_wide, std::min(kRows, terminal_size().rows));
    return true;
}

void present()
{
    TermState& s = term_state();
    if (!s.open || s.handover != Handover::held || s.too_small)
        return;
    s.hooks.draw(s.frame);
    s.bytes.clear();
    s.output->update(s.frame, s.bytes);
    write_all(s.bytes);
}

std::string line_for_terminal(std::string_view utf8_line)
{
    const TermState& s = term_state();
    return s.open ? in_two_columns(utf8_line, s.ambiguous_wide) : std::string(utf8_line);
}

TextAttributes text_attributes()
{
    const TermState& s = term_state();
    if (!s.open)
        return {};
    const TermStrings& t = s.caps.strings;
    return {t.rev, t.sgr0, t.el.empty() ? TextAttributes{}.erase_to_end : t.el};
}

void close()
{
    TermState& s = term_state();
    if (!s.open)
        return;
    // The screen's last state is shown first: the program's own last words
    // (the final clear at the end) must reach a terminal that has no
    // alternate screen to take them away with.  A terminal lent for a key
    // wait has this program's raw modes, which go too.
    if (s.handover == Handover::held) {
        present();
        give_back_terminal();
    } else if (waits_for_key(s.handover)) {
        set_modes(s.saved);
    }
    s.open = false;
    s.handover = Handover::held;
}

}  // namespace host
