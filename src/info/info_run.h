// The run of tonvalo-info, from the command line to the exit status.
#pragma once

#include "console/console.h"

// Runs tonvalo-info on its command line (MIDI-DATEI, "-" for standard
// input); returns a CompanionStatus.
int info_program(int argc, const char* const* argv, const ConsoleStreams& streams);
