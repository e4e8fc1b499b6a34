// The run of tonvalo-wav, from the command line to the exit status.
#pragma once

#include "console/console.h"

// The tempos that -b takes, in quarter notes a minute, and the one without it.
inline constexpr unsigned wav_slowest_tempo = 20, wav_fastest_tempo = 600, wav_default_tempo = 120;

// Runs tonvalo-wav on its command line ([-b TEMPO] SND-DATEI WAV-DATEI, "-"
// for standard input and output); returns a CompanionStatus.
int wav_program(int argc, const char* const* argv, const ConsoleStreams& streams);
