// The log search's walk over the search directory, and the matcher that
// appends every hit of a file, with the lines around it, to the report.
#pragma once

#include "cardsel/INIT.h"

extern char wkfile_name[80];                // the report's own name: a000012.doc
extern char otfile_name[PATH_BYTES + 96];   // the report's full name
extern char* infile_name;                   // the full name of the file being searched

// How many files the walk searches at a time; 0, as it starts: one for each
// of the processor's cores.
extern unsigned search_threads;

// What a walk did: the files it searched (of the text kinds; the report
// itself is not searched) and the blocks it wrote into the report.
struct WalkCounts {
    long files = 0;
    long blocks = 0;
};

// Walks in_path, listing every file on the screen and searching those of
// the text kinds, several at a time but shown and reported in the walk's
// order; `counts`, where given, learns what it did.  0 when the walk ran;
// -1, with a message and a key wait, when the search directory cannot be
// entered (then nothing was searched) or the report can be neither opened
// nor written (then the walk stopped there, the blocks written before stay).
// The start-up directory is current again in every case.
int tsfind(WalkCounts* counts = nullptr);

// Searches one file for log_key_1 and log_key_2 and appends a block per hit
// to otfile_name.  Returns 0; -1, with a message and a key wait, when the
// report can be neither opened nor written; ends the program on any other
// fatal error.
int find_log_data(char* infile_name);

// Whether a file name ends in one of the kinds the walk searches: .DOC,
// .LOG, .TXT, .MAN, .CPP, .C, .H, in any case.
bool is_log_kind(const char* name);
