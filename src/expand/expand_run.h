// The run of tonvalo-expand, from the command line to the exit status.
#pragma once

#include <cstdio>

// Exit statuses of tonvalo-expand.
enum ExpandStatus {
    expand_ok = 0,
    expand_usage = 1,   // not exactly two paths
    expand_failed = 2,  // any failure: a "Fehler: " line says which
};

// Runs tonvalo-expand on its command line (EINGABE AUSGABE), printing to `console`.
int expand_program(int argc, const char* const* argv, std::FILE* console);
