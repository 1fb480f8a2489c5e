// The launchers of the standard view: the marked choice's document and
// command, a second command interpreter, and the configured editor.  Each
// hands one line to the command interpreter, makes the start-up directory
// current again and returns to the standard view (2).
#pragma once

int type_doc();      // mode 14
int exec_command();  // mode 13
int dos_mode();      // mode 11
int edit_doc();      // mode 10
