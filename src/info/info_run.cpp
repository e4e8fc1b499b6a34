#include "info/info_run.h"

#include "console/companion.h"
#include "console/messages.h"
#include "expand/expand_messages.h"
#include "files/input_file.h"
#include "info/info_messages.h"
#include "info/report.h"
#include "info/survey.h"

namespace {

struct InfoCommand {
    CompanionPaths paths;  // the input alone: the report is the console
};

// Reads exactly one path.
bool parse_info(int argc, const char* const* argv, InfoCommand& command, OutBuffer&) {
    if (argc != 2) return false;
    command.paths.input = argv[1];
    return true;
}

// Surveys the input and prints the report; returns the exit status.
int survey_file(const InfoCommand& command, OutBuffer& console) {
    const char* input = command.paths.input;
    std::FILE* in = companion_open_input(command.paths, nullptr, console);  // no output to be the input
    if (in == nullptr) return companion_failed;
    const FileSurvey survey = survey_stream(in);
    const bool read = std::ferror(in) == 0;
    close_input(in);
    if (!read) {
        say(console, msg_cannot_read, input);
        return companion_failed;
    }
    if (survey.error != ExpandError::none) {
        say_error_at(console, input, survey.offset, expand_error_text(survey.error));
        return companion_failed;
    }
    print_report(console, input, survey);
    return companion_ok;
}

constexpr Companion<InfoCommand> tonvalo_info{msg_info_usage, parse_info, survey_file};

}  // namespace

int info_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    return run_companion(tonvalo_info, argc, argv, streams);
}
