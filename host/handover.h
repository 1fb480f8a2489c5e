// The hand-over of the user's terminal to a program this one launches, and
// back.  The state is one value of the host terminal; the command
// interpreter moves it with the calls below and never touches the
// terminal's modes itself.
//
//   from                 call             to          what the terminal sees
//   held                 lend             lent        the modes and screen found
//                                                     at start, cleared, the text
//   lent                 lend             lent        cleared, the text
//   key_wait, prompted   lend             lent        the modes found at start,
//                                                     cleared (the prompt with it)
//   lent                 hold_keys        key_wait    raw modes; the output stays
//   key_wait, prompted   hold_keys        unchanged   raw modes again
//   key_wait             a key wait       prompted    the prompt on the last row,
//                                                     when hold_keys gave one
//   lent, key_wait,      take_back        held        the prompt taken away, raw
//   prompted                                          modes, the screen drawn whole
//                                                     at the next present()
//   any                  stop_while_lent  unchanged   the modes found at start
//                                                     while this process is stopped
//   held                 take_back,       held        nothing
//                        hold_keys
//
// Before open() and after close() every call does nothing and the state is
// `held`.  While lent, present() draws nothing and resizes wait for
// take_back; keys are read only in key_wait and prompted.
#pragma once

#include <string>

namespace host {

enum class Handover {
    held,      // this program has the terminal: raw modes, its screen shown
    lent,      // a launched program has it, in the modes found at start
    key_wait,  // the program has ended; raw modes for a key wait, its output still shown
    prompted,  // as key_wait, with the wait's prompt on the terminal's last row
};

Handover handover();
inline bool waits_for_key(Handover h) { return h == Handover::key_wait || h == Handover::prompted; }

// Lends the terminal to a launched program, showing `utf8_text` from the
// top-left of the cleared normal screen: what the system printed just
// before the launch, so that the launched program's output follows it.
void lend(const std::string& utf8_text);

// After a launched program has ended, while the terminal is still lent:
// its modes are this program's raw modes again, so that a key can be read
// with the program's output still on the screen.  `utf8_prompt`, when not
// empty, shows in reverse video on the terminal's last row when the next
// key is waited for, so that the user sees the wait.
void hold_keys(const std::string& utf8_prompt = "");

// Takes the terminal back from a launch: the prompt of the key wait leaves
// the launched program's output, and the screen is drawn anew, fitted to
// the terminal's size of now.
void take_back();

// While the terminal is lent and the launched program has stopped (or this
// process was asked to stop while it ran): stops this process as a stop
// from outside does, with the terminal in the modes it had at start for
// the shell that takes it, and returns once continued, with the modes of
// the moment of the stop back.
void stop_while_lent();

}  // namespace host
