// The command interpreter of the machine, standing in for COMMAND.COM: runs
// one command line and waits until it has ended.
//
// Lines it understands itself: a drive change "X:"; "cd"/"CD" with a
// directory, which changes the program's own current directory; "type NAME",
// alone or piped into "more", which shows the Shift-JIS file on the terminal
// a screen at a time; "command.com", the user's login shell.  Every other
// line goes to /bin/sh -c, converted to the terminal's encoding.
//
// While a launched program runs it has the user's terminal, which first
// shows what the text screen held above the cursor (the system's echo of
// the line).  Afterwards the terminal stays lent, showing what the program
// left on it, so that a key wait can happen with that output still visible,
// until the launcher takes it back with take_terminal_back(); the screen is
// then drawn whole.  The hand-over itself is the host terminal's
// (host/handover.h).
//
// A launched program runs as a job of this process (platform/job.h): a stop
// of it stops this process too, and the shell's fg continues both.  Keys
// typed ahead are never dropped on the way, in either direction: the host
// terminal reads no key before the program asks for it, so keys typed with
// the one that launches a program stay in the terminal's queue for that
// program; the document display and the key wait after a launch read the
// keyboard BIOS like the program itself; and the terminal changes its modes
// without flushing its input.  The key wait after a launched program shows
// a prompt on the terminal's last row.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pc {

// Runs one Shift-JIS command line; returns the interpreter's status: 0 for
// success, the program's exit status, 128 + the signal that ended it, or
// -1 when it could not be started.
int run_command(const char* sjis_line);

// Ends a launch, once its key wait is over: the text screen has the
// terminal again and is drawn whole at the next key wait.  Nothing when no
// program was launched since the last call.
void take_terminal_back();

// Tells the user about the launch that has just ended, where they are
// looking: on the terminal while it is still lent, before the key wait,
// else on the text screen.  UTF-8, lines ended by CR LF; nothing for an
// empty text.
void tell_user(const std::string& utf8_text);

// Replaces the interpreter (tests record the lines); nullptr restores it.
void set_command_stand_in(std::function<int(std::string_view sjis_line)> stand_in);

// The line as one argument for /bin/sh: in single quotes, with every quote
// inside closed, escaped and opened again.  Works on Shift-JIS bytes, since
// the quote (0x27) is never the second byte of a double-byte character.
std::string shell_quoted(std::string_view sjis_text);

}  // namespace pc
