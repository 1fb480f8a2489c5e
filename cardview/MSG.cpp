/*
 * Keeps only the latest message, in one shared buffer.
 */
#include "cardview/MSG.h"

#include <cstdio>

char msg[80];

// Text beyond 79 bytes is cut; percent signs stay literal.
void set_msg(const char* text) { std::snprintf(msg, sizeof msg, "%s", text); }
