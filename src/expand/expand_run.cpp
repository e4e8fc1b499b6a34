#include "expand/expand_run.h"

#include <cstdint>

#include "frame/companion.h"
#include "console/messages.h"
#include "console/read_errors.h"
#include "expand/expand.h"
#include "expand/expand_messages.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace {

struct ExpandCommand {
    CompanionPaths paths;
};

// Prints the report line of a copy: the status bytes written out, then
// every other change made; then where the file ends, if it ends inside a chunk.
void print_report(const CompanionPaths& paths, const ExpandResult& result, Console& console) {
    const CopyChanges changes = copy_changes(result.header, result.forms, result.chunks, result.cut);
    const LooseForms& forms = changes.forms;
    say(console, msg_expand_done, paths.input, paths.output, static_cast<unsigned long long>(forms.running_status));
    if (forms.silent_note_ons > 0)
        say(console, msg_expand_note_offs, static_cast<unsigned long long>(forms.silent_note_ons));
    if (forms.f7_packets > 0) say(console, msg_expand_packets, static_cast<unsigned long long>(forms.f7_packets));
    if (result.split_chunks > 0) say(console, msg_expand_split, result.split_chunks);
    if (forms.long_header) say(console, msg_expand_header_trimmed);
    if (changes.chunks_cut)
        say(console, msg_expand_cut);
    else if (changes.count_mended)
        say(console, msg_expand_count_mended, unsigned{changes.announced}, static_cast<unsigned long long>(changes.in_file));
    say(console, ".\n");
    if (changes.cut) say(console, msg_expand_file_ends, own(file_cut_text(*changes.cut).c_str()));
}

// Copies `input` into the output `out`, opened already; returns the
// result, with output_failed set when the copy did not reach it whole.
ExpandResult copy_into(std::FILE* input, OutputFile& out) {
    std::FILE* stream = output_stream(out);
    if (stream == nullptr) {
        ExpandResult result;
        result.output_failed = true;
        return result;
    }
    ExpandResult result = expand_stream(input, stream);
    result.output_failed |= std::fclose(stream) != 0 || out.failed;
    return result;
}

// Reads exactly two paths.
bool parse_expand(int argc, const char* const* argv, ExpandCommand& command, Console&) {
    if (argc != 3) return false;
    command.paths = {argv[1], argv[2]};
    return true;
}

// Expands the input into the output; returns the exit status.
int expand_files(const ExpandCommand& command, Console& console) {
    const CompanionPaths& paths = command.paths;
    std::FILE* in = companion_open_input(paths, msg_input_file, console);
    if (in == nullptr) return companion_failed;
    OutputFile out;
    ExpandResult result;
    const bool opened = output_open(out, paths.output, DashPath::standard_stream);
    if (opened) result = copy_into(in, out);
    close_input(in);
    if (opened && result.read_error == 0 && result.error == ReadError::none && !result.output_failed &&
        output_commit(out)) {
        print_report(paths, result, console);
        return companion_ok;
    }
    output_abort(out);
    if (result.read_error != 0)
        say_path_failed(console, msg_read_failed, paths.input, result.read_error);
    else if (result.error != ReadError::none)
        say_error_at(console, paths.input, result.offset, read_error_text(result.error));
    else
        say_path_failed(console, msg_write_failed, paths.output, out.error);
    return companion_failed;
}

constexpr Companion<ExpandCommand> tonvalo_expand{msg_expand_usage, parse_expand, expand_files};

}  // namespace

int expand_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    return run_companion(tonvalo_expand, argc, argv, streams);
}
