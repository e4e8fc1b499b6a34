#include "expand/expand.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "midi/chunk_headers.h"

namespace {

// The fields behind the header chunk's length: format, chunk count, division.
constexpr std::size_t header_fields_size = 6;

// One expansion: the streams, the place in the input, and the outcome so far.
struct Expansion {
    std::FILE* input = nullptr;
    std::FILE* output = nullptr;
    std::size_t offset = 0;  // of the next byte to read
    std::size_t size = 0;    // of the input, when it is a regular file; else 0
    std::string chunk;       // the data of the chunk being read
    std::string copy;        // what is ready to be written
    ExpandResult result;
};

// Records `error` at `offset`; returns false so callers can end with it.
bool fail(Expansion& x, ExpandError error, std::size_t offset) {
    x.result.error = error;
    x.result.offset = offset;
    return false;
}

// Reads up to `size` bytes into x.chunk; returns how many arrived. The buffer
// grows as the bytes come, so a bogus length costs no more memory than the
// file holds.
std::size_t read_bytes(Expansion& x, std::size_t size) {
    constexpr std::size_t portion = 1 << 20;
    x.chunk.clear();
    // The room the bytes need at once where the file's size is known, so the
    // buffer holds the chunk without growing past it.
    if (x.offset < x.size) x.chunk.reserve(std::min(size, x.size - x.offset));
    while (x.chunk.size() < size) {
        const std::size_t had = x.chunk.size(), want = std::min(portion, size - had);
        x.chunk.resize(had + want);
        const std::size_t got = std::fread(x.chunk.data() + had, 1, want, x.input);
        x.chunk.resize(had + got);
        if (got < want) break;
    }
    x.offset += x.chunk.size();
    return x.chunk.size();
}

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

// Reads the header chunk into `header`; false after recording an error.
bool read_header(Expansion& x, FileHeader& header) {
    std::uint8_t bytes[file_header_size] = {};
    const std::size_t got = read_bytes(x, chunk_header_size);
    std::memcpy(bytes, x.chunk.data(), got);
    if (got < 4 || std::memcmp(bytes, "MThd", 4) != 0) return fail(x, ExpandError::not_midi, 0);
    if (got < chunk_header_size) return fail(x, ExpandError::chunk_past_end, 0);
    const std::uint32_t length = parse_file_header(bytes).length;
    if (length < header_fields_size) return fail(x, ExpandError::short_header, 0);
    if (read_bytes(x, length) < length) return fail(x, ExpandError::chunk_past_end, 0);
    std::memcpy(bytes + chunk_header_size, x.chunk.data(), header_fields_size);
    header = parse_file_header(bytes);
    x.result.counts.header_trimmed = length > header_fields_size;
    return true;
}

// Reads the next chunk and appends its copy to x.copy; `split` for the tracks
// of a format-0 file. Sets `done` at the end of the file; false after an error.
bool copy_chunk(Expansion& x, bool split, bool& done) {
    const std::size_t at = x.offset;
    const std::size_t got = read_bytes(x, chunk_header_size);
    done = got == 0;
    if (done) return true;
    if (got < chunk_header_size) return fail(x, ExpandError::chunk_past_end, at);
    const std::string head = x.chunk;
    const ChunkHeader header = parse_chunk_header(bytes_of(head));
    if (read_bytes(x, header.length) < header.length) return fail(x, ExpandError::chunk_past_end, at);
    if (!header.is_track) {
        x.copy += head;
        x.copy += x.chunk;
        return true;
    }
    TrackFault fault;
    const bool copied = split ? split_track(bytes_of(x.chunk), x.chunk.size(), x.copy, x.result.counts, fault) != 0
                              : copy_track(bytes_of(x.chunk), x.chunk.size(), x.copy, x.result.counts, fault);
    if (copied) return true;
    const std::size_t data_at = at + chunk_header_size;
    return fail(x, fault.error, fault.error == ExpandError::chunk_too_large ? at : data_at + fault.offset);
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
    std::uint64_t chunks = header.chunk_count;
    for (bool done = false; !done;) {
        const std::uint32_t split_before = x.result.counts.split_chunks;
        if (!copy_chunk(x, true, done)) return;
        if (x.result.counts.split_chunks != split_before) {
            chunks += x.result.counts.split_chunks - split_before - 1;  // the track itself was counted
        }
    }
    if (chunks > 0xffff) {
        fail(x, ExpandError::too_many_chunks, 0);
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
    x.input = input;
    x.output = output;
    struct stat info;
    if (fstat(fileno(input), &info) == 0 && S_ISREG(info.st_mode)) x.size = static_cast<std::size_t>(info.st_size);
    FileHeader header{};
    if (!read_header(x, header)) return x.result;
    if (header.format == 0)
        split_tracks(x, header);
    else
        copy_tracks(x, header);
    return x.result;
}
