// The run of tonvalo-wav, from the command line to the exit status.
#pragma once

#include "console/console.h"

// Runs tonvalo-wav on its command line ([-b TEMPO] SND-DATEI WAV-DATEI, "-"
// for standard input and output); returns a CompanionStatus.
int wav_program(int argc, const char* const* argv, const ConsoleStreams& streams);
