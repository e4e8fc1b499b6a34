#include "expand/expand_run.h"

#include <cstdint>
#include <new>
#include <unistd.h>

#include "app/messages.h"
#include "console/console_text.h"
#include "expand/expand.h"
#include "expand/expand_messages.h"
#include "files/output_file.h"
#include "files/same_file.h"

namespace {

// Returns the console text that names `error`.
const char* reason(ExpandError error) {
    switch (error) {
    case ExpandError::not_midi: return msg_expand_not_midi;
    case ExpandError::short_header: return msg_expand_short_header;
    case ExpandError::chunk_past_end: return msg_expand_chunk_past_end;
    case ExpandError::no_status: return msg_expand_no_status;
    case ExpandError::cut_off: return msg_expand_cut_off;
    case ExpandError::chunk_too_large: return msg_expand_chunk_too_large;
    case ExpandError::too_many_chunks: return msg_expand_too_many_chunks;
    case ExpandError::none: break;
    }
    return "";
}

// Prints the report line of a copy: the status bytes written out, then every other change made.
void print_report(const char* input, const char* output, const ExpandCounts& counts, const Console& console) {
    own_printf(console, msg_expand_done, input, output, static_cast<unsigned long long>(counts.statuses_added));
    if (counts.note_offs > 0)
        own_printf(console, msg_expand_note_offs, static_cast<unsigned long long>(counts.note_offs));
    if (counts.packets > 0) own_printf(console, msg_expand_packets, static_cast<unsigned long long>(counts.packets));
    if (counts.split_chunks > 0) own_printf(console, msg_expand_split, counts.split_chunks);
    if (counts.header_trimmed) own_printf(console, msg_expand_header_trimmed);
    own_printf(console, ".\n");
}

// Opens `input`, refusing an `output` that names the same file; returns the
// stream, or null after printing why.
std::FILE* open_input(const char* input, const char* output, const Console& console) {
    std::FILE* stream = std::fopen(input, "rb");
    if (stream == nullptr) {
        own_printf(console, msg_cannot_open, input);
    } else if (is_same_file(stream, output)) {
        own_printf(console, msg_expand_same_file, output);
        std::fclose(stream);
        stream = nullptr;
    }
    return stream;
}

// Copies `input` into the output `out`, opened already; returns the
// result, with output_failed set when the copy did not reach it whole.
ExpandResult copy_into(std::FILE* input, OutputFile& out) {
    const int fd = dup(out.fd);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr) {
        if (fd >= 0) close(fd);
        ExpandResult result;
        result.output_failed = true;
        return result;
    }
    ExpandResult result = expand_stream(input, stream);
    result.output_failed |= std::fclose(stream) != 0;
    return result;
}

// Expands `input` into `output`; returns the exit status.
int expand_files(const char* input, const char* output, const Console& console) {
    std::FILE* in = open_input(input, output, console);
    if (in == nullptr) return expand_failed;
    OutputFile out;
    ExpandResult result;
    const bool opened = output_open(out, output);
    if (opened) result = copy_into(in, out);
    const bool read = std::ferror(in) == 0;
    std::fclose(in);
    if (opened && read && result.error == ExpandError::none && !result.output_failed && output_commit(out)) {
        print_report(input, output, result.counts, console);
        return expand_ok;
    }
    output_abort(out);
    if (!read)
        own_printf(console, msg_expand_cannot_read, input);
    else if (result.error != ExpandError::none)
        own_printf(console, msg_expand_at, input, result.offset, reason(result.error));
    else
        own_printf(console, msg_cannot_write, output);
    return expand_failed;
}

// Runs the program on its command line; returns the exit status.
int run_expand(int argc, const char* const* argv, const Console& console) {
    if (argc != 3) {
        own_printf(console, msg_expand_usage);
        return expand_usage;
    }
    try {
        return expand_files(argv[1], argv[2], console);
    } catch (const std::bad_alloc&) {
        own_printf(console, msg_expand_no_memory, argv[1]);
        return expand_failed;
    }
}

}  // namespace

int expand_program(int argc, const char* const* argv, std::FILE* console) {
    const int status = run_expand(argc, argv, console_of(console));
    // The copy is written either way; a lost report makes the run a failure.
    return console_written(console) || status != expand_ok ? status : expand_failed;
}
