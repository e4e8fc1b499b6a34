#include "expand/expand.h"

#include <cstdint>
#include <optional>
#include <string>

#include "expand/copy_layout.h"
#include "midi/file_reader.h"

namespace {

// One expansion: the reading of the input, the output, and the outcome so far.
struct Expansion {
    FileReading reading;
    std::FILE* output = nullptr;
    std::string copy;  // what is ready to be written
    ExpandResult result;
};

// Hands x.copy to the output; false when the write fails.
bool write_copy(Expansion& x) {
    const bool written = std::fwrite(x.copy.data(), 1, x.copy.size(), x.output) == x.copy.size();
    x.copy.clear();
    x.result.output_failed |= !written;
    return written;
}

// Appends the header chunk with its 6 bytes: format 0 becomes format 1, with `chunks` chunks.
void append_header(std::string& out, const FileHeader& header, std::uint16_t chunks) {
    const std::uint16_t format = header.format == 0 ? 1 : header.format;
    const char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, header_fields_size,
                          static_cast<char>(format >> 8), static_cast<char>(format),
                          static_cast<char>(chunks >> 8), static_cast<char>(chunks),
                          static_cast<char>(header.division >> 8), static_cast<char>(header.division)};
    out.append(bytes, sizeof bytes);
}

// Reads the next chunk and appends its copy to x.copy; `split` for the tracks
// of a format-0 file. Sets `done` at the end of the file; false after an error.
bool copy_chunk(Expansion& x, bool split, bool& done) {
    FileReading& r = x.reading;
    if (!read_next_chunk(r, done)) return false;
    if (done) return true;
    ChunkCount& count = x.result.chunks;
    if (!r.header.is_track) {
        count_chunk(count, 1);
        x.copy.append(reinterpret_cast<const char*>(r.head), chunk_header_size);
        x.copy.append(reinterpret_cast<const char*>(r.chunk.bytes.get()), r.chunk.size);
        return true;
    }
    TrackFault fault;
    const std::uint8_t* data = r.chunk.bytes.get();
    if (!split) {
        count_chunk(count, 1);
        return copy_track(data, r.chunk.size, x.copy, x.result.forms, fault) || track_fails(r, fault);
    }
    const std::uint64_t room = max_copy_chunks - count.in_copy;
    const std::uint32_t chunks = split_track(data, r.chunk.size, x.copy, x.result.forms, room, fault);
    if (chunks == 0) return track_fails(r, fault);
    x.result.split_chunks += static_cast<std::uint32_t>(count_chunk(count, chunks));
    return true;
}

// Copies every chunk behind the header, and the header that counts them.
// Their count is known before they are copied from a file that can be read
// twice, and the copy goes out chunk by chunk; else, and for a format-0
// file, whose tracks become the chunks of their channels, the copy is held
// until the last chunk is read.
void copy_chunks(Expansion& x, const FileHeader& header) {
    const bool split = header.format == 0;
    const std::optional<std::uint64_t> ahead = split ? std::nullopt : count_chunks_ahead(x.reading, max_copy_chunks);
    if (ahead) {
        append_header(x.copy, header, static_cast<std::uint16_t>(*ahead));
        if (!write_copy(x)) return;
    }
    for (bool done = false; !done && copy_takes_more(x.result.chunks, x.reading);)
        if (!copy_chunk(x, split, done) || (ahead && !write_copy(x))) return;
    if (ahead) return;
    std::string body = std::move(x.copy);
    x.copy.clear();
    append_header(x.copy, header, static_cast<std::uint16_t>(x.result.chunks.in_copy));
    x.copy += body;
    write_copy(x);
}

}  // namespace

ExpandResult expand_stream(std::FILE* input, std::FILE* output) {
    Expansion x;
    reading_open(x.reading, input);
    x.output = output;
    FileHeader header{};
    if (read_file_header(x.reading, header, x.result.forms)) {
        x.result.announced = header.chunk_count;
        copy_chunks(x, header);
    }
    x.result.error = x.reading.error;
    x.result.offset = x.reading.error_offset;
    return x.result;
}
