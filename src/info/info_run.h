// The run of tonvalo-info, from the command line to the exit status.
#pragma once

#include "console/console.h"

// The exit status of tonvalo-info -c where there are no commands to write.
inline constexpr int info_no_commands = 3;

// Runs tonvalo-info on its command line ([-c] MIDI-DATEI, "-" for standard
// input); returns a CompanionStatus, or info_no_commands.
int info_program(int argc, const char* const* argv, const ConsoleStreams& streams);
