// The run of tonvalo-expand, from the command line to the exit status.
#pragma once

#include "console/console.h"

// Runs tonvalo-expand on its command line (EINGABE AUSGABE, "-" for
// standard input and output); returns a CompanionStatus.
int expand_program(int argc, const char* const* argv, const ConsoleStreams& streams);
