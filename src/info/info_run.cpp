#include "info/info_run.h"

#include <algorithm>
#include <cstring>

#include "console/companion.h"
#include "console/messages.h"
#include "console/read_errors.h"
#include "files/input_file.h"
#include "info/info_messages.h"
#include "info/report.h"
#include "info/survey.h"

namespace {

// The commands take three lines: a small buffer holds them.
constexpr std::size_t commands_buffer_size = 1 << 12;

struct InfoCommand {
    CompanionPaths paths;           // the input alone: the report is the console
    const char* program = nullptr;  // the name tonvalo-info was run by, argv[0]
    bool commands_alone = false;    // -c
};

// Where -c writes the commands: the run's standard output, whose console is
// then standard error. Set by info_program for its run.
std::FILE* commands_stream = nullptr;

bool is_commands_option(const char* arg) { return std::strcmp(arg, "-c") == 0; }

// Reads -c, at most once, and exactly one path.
bool parse_info(int argc, const char* const* argv, InfoCommand& command, OutBuffer&) {
    for (int i = 1; i < argc; ++i) {
        if (!is_commands_option(argv[i])) {
            if (command.paths.input != nullptr) return false;
            command.paths.input = argv[i];
        } else if (command.commands_alone) {
            return false;
        } else {
            command.commands_alone = true;
        }
    }
    command.program = argv[0];
    return command.paths.input != nullptr;
}

// Writes the commands alone to the commands stream; returns the exit status.
int write_commands_alone(const InfoCommand& command, const FileSurvey& survey, OutBuffer& console) {
    OutBuffer commands;
    console_open(commands, commands_stream, commands_buffer_size);
    const bool any = print_commands_alone(commands, console, command.program, command.paths.input, survey);
    if (!out_flush(commands)) {
        say(console, msg_console_lost);
        return companion_failed;
    }
    return any ? companion_ok : info_no_commands;
}

// Surveys the input and prints the report or the commands; returns the exit status.
int survey_file(const InfoCommand& command, OutBuffer& console) {
    const char* input = command.paths.input;
    std::FILE* in = companion_open_input(command.paths, nullptr, console);  // no output to be the input
    if (in == nullptr) return companion_failed;
    const FileSurvey survey = survey_stream(in);
    close_input(in);
    if (survey.read_error != 0) {
        say_path_failed(console, msg_read_failed, input, survey.read_error);
        return companion_failed;
    }
    if (survey.error != ReadError::none) {
        say_error_at(console, input, survey.offset, read_error_text(survey.error));
        return companion_failed;
    }
    if (command.commands_alone) return write_commands_alone(command, survey, console);
    print_info_report(console, command.program, input, survey);
    return companion_ok;
}

constexpr Companion<InfoCommand> tonvalo_info{msg_info_usage, parse_info, survey_file};

}  // namespace

int info_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    // With -c, standard output carries the commands alone, for a shell to
    // run: every other text, the usage too, goes to standard error.
    if (argc < 2 || std::none_of(argv + 1, argv + argc, is_commands_option))
        return run_companion(tonvalo_info, argc, argv, streams);
    commands_stream = streams.out;
    return run_companion(tonvalo_info, argc, argv, {streams.err, streams.err});
}
