#include "expand/expand.h"

#include <cstdint>
#include <string>

#include "expand/copy_layout.h"
#include "midi/file_reader.h"

namespace {

// One expansion: the reading of the input, the output, and the outcome so far.
struct Expansion {
    FileReading reading;
    std::FILE* output = nullptr;
    std::string copy;  // what is ready to be written
    std::uint64_t split_tracks = 0;
    ExpandResult result;
};

// Hands x.copy to the output; false when the write fails.
bool write_copy(Expansion& x) {
    const bool written = std::fwrite(x.copy.data(), 1, x.copy.size(), x.output) == x.copy.size();
    x.copy.clear();
    x.result.output_failed |= !written;
    return written;
}

const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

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
    if (!r.header.is_track) {
        x.copy.append(reinterpret_cast<const char*>(r.head), chunk_header_size);
        x.copy += r.chunk;
        return true;
    }
    TrackFault fault;
    const std::uint8_t* data = bytes_of(r.chunk);
    if (!split) return copy_track(data, r.chunk.size(), x.copy, x.result.forms, fault) || track_fails(r, fault);
    const std::uint32_t chunks = split_track(data, r.chunk.size(), x.copy, x.result.forms, fault);
    if (chunks == 0) return track_fails(r, fault);
    x.result.split_chunks += chunks;
    ++x.split_tracks;
    return true;
}

// Copies a format-1 or format-2 file: its header at once, then chunk by chunk.
void copy_tracks(Expansion& x, const FileHeader& header) {
    append_header(x.copy, header, header.chunk_count);
    if (!write_copy(x)) return;
    for (bool done = false; copy_chunk(x, false, done) && !done;)
        if (!write_copy(x)) return;
}

// Splits a format-0 file: every chunk first, then the header that counts them.
void split_tracks(Expansion& x, const FileHeader& header) {
    for (bool done = false; !done;)
        if (!copy_chunk(x, true, done)) return;
    const std::uint64_t chunks = copy_chunk_count(header.chunk_count, x.split_tracks, x.result.split_chunks);
    if (chunks > max_chunk_count) {
        reading_fails(x.reading, ReadError::too_many_chunks, 0);
        return;
    }
    std::string body = std::move(x.copy);
    x.copy.clear();
    append_header(x.copy, header, static_cast<std::uint16_t>(chunks));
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
        if (header.format == 0)
            split_tracks(x, header);
        else
            copy_tracks(x, header);
    }
    x.result.error = x.reading.error;
    x.result.offset = x.reading.error_offset;
    return x.result;
}
