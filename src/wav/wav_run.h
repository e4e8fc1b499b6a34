// The run of tonvalo-wav, from the command line to the exit status.
#pragma once

#include <cstdio>

// Exit statuses of tonvalo-wav.
enum WavStatus {
    wav_ok = 0,
    wav_usage = 1,   // a bad command line: the usage text is shown
    wav_failed = 2,  // any other failure: a "Fehler: " line says which
};

// Runs tonvalo-wav on its command line ([-b TEMPO] SND-DATEI WAV-DATEI), printing to `console`.
int wav_program(int argc, const char* const* argv, std::FILE* console);
