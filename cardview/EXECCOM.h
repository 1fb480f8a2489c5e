// The launchers of cardview: a choice's command, or its document shown
// through "type" and "more".  Each asks which choice to use.
#pragma once

int exec_command();
int type_doc();
