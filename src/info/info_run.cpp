#include "info/info_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/companion.h"
#include "console/messages.h"
#include "info/commands.h"
#include "info/info_messages.h"
#include "info/report.h"
#include "info/song_batch.h"

namespace {

// The commands take three lines: a small buffer holds them.
constexpr std::size_t commands_buffer_size = 1 << 12;

struct InfoCommand {
    // The streams of the run: -c writes the commands to `out`, whose
    // console is then standard error; -x shows its progress on `err`.
    ConsoleStreams streams{};
    CompanionPaths paths;           // the input alone: the report is the console
    const char* program = nullptr;  // the name tonvalo-info was run by, argv[0]
    bool commands_alone = false;    // -c
    bool make_tunes = false;        // -x
    std::vector<const char*> songs; // with -x, in the order of the command line
    unsigned jobs = 0;              // -j; 0 for one a core
};

bool is_commands_option(const char* arg) { return std::strcmp(arg, "-c") == 0; }

// Reads the number of songs at once behind -j, 1 to most_jobs, into `jobs`;
// false after saying why on `console` when it is none of them.
bool parse_jobs(const char* text, unsigned& jobs, Console& console) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || value < 1 || value > most_jobs) {
        say(console, msg_info_bad_jobs, most_jobs);
        return false;
    }
    jobs = static_cast<unsigned>(value);
    return true;
}

// Reads one of -c and -x, at most once, -j N at most once and only with -x,
// and the paths: exactly one, or with -x one or more.
bool parse_info(int argc, const char* const* argv, InfoCommand& command, Console& console) {
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        const bool commands = is_commands_option(argv[i]), tunes = std::strcmp(argv[i], "-x") == 0;
        if (commands || tunes) {
            if (command.commands_alone || command.make_tunes) return false;
            command.commands_alone = commands;
            command.make_tunes = tunes;
        } else if (std::strcmp(argv[i], "-j") == 0) {
            if (command.jobs != 0 || i + 1 == argc || !parse_jobs(argv[++i], command.jobs, console)) return false;
        } else {
            paths.push_back(argv[i]);
        }
    }
    command.program = argv[0];
    if (command.make_tunes) {
        command.songs = paths;
        return !paths.empty();
    }
    if (command.jobs != 0 || paths.size() != 1) return false;
    command.paths.input = paths.front();
    return true;
}

// Writes the commands alone to the run's standard output; returns the exit status.
int write_commands_alone(const InfoCommand& command, const FileSurvey& survey, Console& console) {
    const TunePlan plan = plan_tune(console, command.program, command.paths.input, survey);
    if (plan.why_none != nullptr) {
        say(console, plan.why_none);
        return info_no_commands;
    }
    Console commands;
    console_open(commands, command.streams.out, commands_buffer_size, ConsoleUse::report);
    for (const Command& line : plan.commands) say(commands, msg_info_command, "", shell_line(line).c_str());
    if (!out_flush(commands.out)) {
        say(console, msg_console_lost);
        return companion_failed;
    }
    return companion_ok;
}

// Surveys the input and prints the report or the commands, or makes every
// song's tune; returns the exit status.
int run_info(const InfoCommand& command, Console& console) {
    if (command.make_tunes)
        return make_tunes({command.songs, command.jobs != 0 ? command.jobs : cores_at_hand(), command.program},
                          console, command.streams.err);
    const std::optional<FileSurvey> survey = read_survey(command.paths.input, console);
    if (!survey) return companion_failed;
    if (command.commands_alone) return write_commands_alone(command, *survey, console);
    print_info_report(console, command.program, command.paths.input, *survey);
    return companion_ok;
}

constexpr Companion<InfoCommand> tonvalo_info{msg_info_usage, parse_info, run_info};

}  // namespace

int info_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    InfoCommand command;
    command.streams = streams;
    // With -c, standard output carries the commands alone, for a shell to
    // run: every other text, the usage too, goes to standard error.
    if (argc < 2 || std::none_of(argv + 1, argv + argc, is_commands_option))
        return run_companion(tonvalo_info, argc, argv, streams, command);
    return run_companion(tonvalo_info, argc, argv, {streams.err, streams.err}, command);
}
