/*
 * Holds the steps that run_companion strings together: start the console, divert it once the
 * output path is known, and turn the outcome into an exit status. The console stays in
 * CompanionRun throughout, and companion_end closes it last. The remaining functions open the
 * input and word the failures for the commands themselves.
 */
#include "frame/companion.h"

#include <algorithm>
#include <cstring>

#include "console/messages.h"
#include "console/system_errors.h"
#include "files/input_file.h"
#include "files/same_file.h"

namespace {

// The console takes the report and at most a few lines: a small buffer holds it.
constexpr std::size_t console_buffer_size = 1 << 12;

// Attaches the companion's console, its report, to `sink`.
void open_companion_console(CompanionRun& run, std::FILE* sink) {
    console_open(run.console, sink, console_buffer_size, ConsoleUse::report);
}

}  // namespace

void companion_start(CompanionRun& run, const ConsoleStreams& streams) {
    run.streams = streams;
    open_companion_console(run, streams.out);
}

void companion_divert_console(CompanionRun& run, const char* output) {
    // Matches "-" as well as a path that leads to the same place as streams.out.
    if (is_dash(output) || is_console_output(output, run.streams.out))
        open_companion_console(run, run.streams.err);
}

int companion_show_usage(CompanionRun& run, const char* usage, bool asked) {
    say(run.console, usage);
    return asked ? companion_ok : companion_usage;
}

int companion_out_of_memory(CompanionRun& run, const char* input) {
    say(run.console, msg_no_memory_for, input);
    return companion_failed;
}

bool asks_for_help(int argc, const char* const* argv) {
    // Skips the program name, so argc must be at least 1.
    return std::any_of(argv + 1, argv + argc, [](const char* arg) {
        return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
    });
}

int companion_end(CompanionRun& run, int status) {
    const bool shown = console_close(run.console, run.streams.err);
    // Only success is turned into failure; a run that already ended with 1 or 2 keeps its status.
    return shown || status != companion_ok ? status : companion_failed;
}

std::FILE* companion_open_input(const CompanionPaths& paths, const char* input_is, Console& console) {
    int error = 0;
    std::FILE* stream = open_input(paths.input, error);
    if (stream == nullptr) {
        // Compared while the input is open and before anything is written, so a refusal leaves the
        // file intact. A null output, from a program that writes only its console, passes.
        say_path_failed(console, msg_open_failed, paths.input, error);
    } else if (writes_over(stream, paths.output, DashPath::standard_stream)) {
        say(console, msg_same_file, paths.output, own(input_is));
        // Closed here because the caller gets null and has nothing left to close.
        close_input(stream);
        stream = nullptr;
    }
    return stream;
}

void say_error_at(Console& console, const char* path, std::size_t offset, const char* reason) {
    say(console, msg_error_at, path, offset, own(reason));
}

void say_path_failed(Console& console, const char* message, const char* path, int error) {
    say(console, message, path, own(system_error_text(error)));
}
