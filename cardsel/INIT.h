// Start-up: the paths and search-key buffers of the run.
#pragma once

// Room for any host directory, so the start-up directory is never cut short.
constexpr int PATH_BYTES = 4096;

extern char in_path[80];
extern char ot_path[PATH_BYTES];
extern char* find_key_1;
extern char* find_key_2;
extern char* find_key_3;
extern char* log_key_1;
extern char* log_key_2;

int init_first();
// The current drive and directory, "A:\dir\sub", into a PATH_BYTES buffer.
char* current_directory(char* path);
