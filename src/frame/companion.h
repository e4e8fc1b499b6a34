// The frame of a companion program (tonvalo-expand, tonvalo-wav, ...): the
// command line, the console, the lost console, memory running out, the status.
//
// Each companion names its usage text and its two steps; the frame runs them.
// A path "-" is standard input as the input and standard output as the
// output; a run whose output is standard output, under any name, shows its
// texts on standard error, so that the data stream holds the data alone.
#pragma once

#include <cstddef>
#include <cstdio>
#include <new>

#include "console/console.h"

// Exit statuses of every companion.
enum CompanionStatus {
    companion_ok = 0,
    companion_usage = 1,   // a bad command line: the usage text is shown
    companion_failed = 2,  // any other failure: a "Fehler: " line says which
};

// The files a companion's command line names; every command holds them as `paths`.
struct CompanionPaths {
    const char* input = nullptr;   // "-" for standard input
    const char* output = nullptr;  // "-" for standard output; null for a program that writes only its console
};

// A companion program, for a command type holding CompanionPaths `paths`.
template <class Command>
struct Companion {
    const char* usage;  // own text, shown for a bad command line
    // Fills `command` from argv[1..]; false for a bad command line, after
    // saying why where there is more to say than the usage text. Says
    // nothing on the console otherwise.
    bool (*parse)(int argc, const char* const* argv, Command& command, Console& console);
    // Does the work; returns a CompanionStatus after saying what was done or why not.
    int (*run)(const Command& command, Console& console);
};

// The run of a companion: its console and the streams it may use.
struct CompanionRun {
    ConsoleStreams streams;
    Console console;
};

// Starts a run showing its texts on streams.out.
void companion_start(CompanionRun& run, const ConsoleStreams& streams);
// Moves the console to streams.err when `output` is standard output, which
// carries the data.
void companion_divert_console(CompanionRun& run, const char* output);
// Shows the usage text; returns companion_ok when it was `asked` for with
// -h or --help, else companion_usage.
int companion_show_usage(CompanionRun& run, const char* usage, bool asked);
// Says that memory ran out while reading `input`; returns companion_failed.
int companion_out_of_memory(CompanionRun& run, const char* input);
// Ends the run with `status`: a console that could not be written makes a
// run that did its work a failure, said on standard error.
int companion_end(CompanionRun& run, int status);

// True when argv[1..] asks for the usage text: "-h" or "--help" among them.
bool asks_for_help(int argc, const char* const* argv);

// Runs `program` on its command line, which fills in `command`; returns the exit status.
template <class Command>
int run_companion(const Companion<Command>& program, int argc, const char* const* argv,
                  const ConsoleStreams& streams, Command command = {}) {
    CompanionRun run;
    companion_start(run, streams);
    const bool help = asks_for_help(argc, argv);
    if (help || !program.parse(argc, argv, command, run.console))
        return companion_end(run, companion_show_usage(run, program.usage, help));
    companion_divert_console(run, command.paths.output);
    try {
        return companion_end(run, program.run(command, run.console));
    } catch (const std::bad_alloc&) {
        return companion_end(run, companion_out_of_memory(run, command.paths.input));
    }
}

// Opens the command's input, refusing an output that names the same file,
// which it would destroy, as msg_same_file says with the own text `input_is`
// (msg_input_snd ...). Returns the stream, or null after saying why.
std::FILE* companion_open_input(const CompanionPaths& paths, const char* input_is, Console& console);

// Says that `path` is damaged at byte `offset`, for the own text `reason`.
void say_error_at(Console& console, const char* path, std::size_t offset, const char* reason);

// Says `message` (msg_open_failed, msg_read_failed, msg_write_failed) of
// `path`, whose call failed with the errno value `error`, and why.
void say_path_failed(Console& console, const char* message, const char* path, int error);
