// The run of the program, from the command line to the exit status.
#pragma once

#include <cstdio>

#include "app/options.h"
#include "console/console.h"

struct RunState;

// Exit statuses of a run.
enum RunStatus {
    status_ok = 0,
    status_usage = 1,          // bad command line
    status_input = 2,          // the MIDI file cannot be opened or held in memory
    status_output = 3,         // the SND file cannot be opened or written, or the console
    status_not_midi = 4,       // not a MIDI file, or cut off
    status_not_format_1 = 5,
};

// Runs the whole program on its command line, its console on streams.out, or
// on streams.err when the SND file is streams.out.
int run_program(int argc, const char* const* argv, const ConsoleStreams& streams);

// Runs everything after the files are open, on the state `run` of a run
// whose options are read: writes the SND header to `snd` (when not null),
// reads `midi` and prints to run.console. Closes nothing.
int run_on_files(RunState& run, std::FILE* midi, std::FILE* snd);

// Runs on open files as run_on_files does, in a run of its own with
// `options`, printing to `console`.
int run_on_streams(const Options& options, std::FILE* midi, std::FILE* snd, std::FILE* console);
