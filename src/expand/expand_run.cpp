#include "expand/expand_run.h"

#include <cstdint>
#include <new>
#include <string>

#include "app/messages.h"
#include "expand/expand.h"
#include "expand/expand_messages.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/same_file.h"

namespace {

// Returns the console text that names `error`.
const char* reason(ExpandError error) {
    switch (error) {
    case ExpandError::not_midi: return msg_expand_not_midi;
    case ExpandError::chunk_past_end: return msg_expand_chunk_past_end;
    case ExpandError::no_status: return msg_expand_no_status;
    case ExpandError::cut_off: return msg_expand_cut_off;
    case ExpandError::chunk_too_large: return msg_expand_chunk_too_large;
    case ExpandError::none: break;
    }
    return "";
}

// Reads `input` whole into `bytes`, refusing an `output` that names the same
// file; returns expand_ok or, after printing why, expand_failed.
int read_input(const char* input, const char* output, std::string& bytes, std::FILE* console) {
    std::FILE* stream = std::fopen(input, "rb");
    if (stream == nullptr) {
        std::fprintf(console, msg_cannot_open, input);
        return expand_failed;
    }
    const bool same = is_same_file(stream, output);
    const bool read = !same && read_whole(stream, bytes);
    std::fclose(stream);
    if (same)
        std::fprintf(console, msg_expand_same_file, output);
    else if (!read)
        std::fprintf(console, msg_expand_cannot_read, input);
    return read ? expand_ok : expand_failed;
}

// Expands `input` into `output`, which is written only once the whole
// expansion succeeded; returns the exit status.
int expand_files(const char* input, const char* output, std::FILE* console) {
    std::string bytes, expanded;
    if (read_input(input, output, bytes, console) != expand_ok) return expand_failed;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const ExpandResult result = expand_midi(data, bytes.size(), expanded);
    if (result.error != ExpandError::none) {
        std::fprintf(console, msg_expand_at, input, result.offset, reason(result.error));
        return expand_failed;
    }
    if (!write_output(output, expanded)) {
        std::fprintf(console, msg_cannot_write, output);
        return expand_failed;
    }
    std::fprintf(console, msg_expand_done, input, output, static_cast<unsigned long long>(result.added));
    return expand_ok;
}

}  // namespace

int expand_program(int argc, const char* const* argv, std::FILE* console) {
    if (argc != 3) {
        std::fputs(msg_expand_usage, console);
        return expand_usage;
    }
    try {
        return expand_files(argv[1], argv[2], console);
    } catch (const std::bad_alloc&) {
        std::fprintf(console, msg_expand_no_memory, argv[1]);
        return expand_failed;
    }
}
