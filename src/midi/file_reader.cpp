#include "file_reader.h"

#include <algorithm>
#include <cstring>
#include <sanitizer/asan_interface.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tells AddressSanitizer, in a sanitizer build, that the room of `c` behind
// the bytes read is not to be read.
void close_room(ChunkData& c) { ASAN_POISON_MEMORY_REGION(c.bytes.get() + c.size, c.capacity - c.size); }

// Gives `c` room for at least `needed` bytes, those read kept, the rest
// not written: twice the room where it must grow, so that reading a chunk
// of unknown length in portions copies each byte about once.
void make_room(ChunkData& c, std::size_t needed) {
    if (needed <= c.capacity) return;
    const std::size_t capacity = std::max(needed, 2 * c.capacity);
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (c.size != 0) std::memcpy(bytes.get(), c.bytes.get(), c.size);
    ASAN_UNPOISON_MEMORY_REGION(c.bytes.get(), c.capacity);
    c.bytes = std::move(bytes);
    c.capacity = capacity;
}

// Reads up to `size` bytes into r.chunk; returns how many arrived. The buffer
// grows as the bytes come, so a bogus length costs no more memory than the
// file holds, and holds only what was read: nothing writes the room first.
std::size_t read_bytes(FileReading& r, std::size_t size) {
    constexpr std::size_t portion = 1 << 20;
    ChunkData& c = r.chunk;
    ASAN_UNPOISON_MEMORY_REGION(c.bytes.get(), c.capacity);
    c.size = 0;
    // The room the bytes need at once where the file's size is known, so the
    // buffer holds the chunk without growing past it.
    if (r.offset < r.size) make_room(c, std::min(size, r.size - r.offset));
    while (c.size < size) {
        const std::size_t want = std::min(portion, size - c.size);
        make_room(c, c.size + want);
        const std::size_t got = std::fread(c.bytes.get() + c.size, 1, want, r.input);
        c.size += got;
        if (got < want) break;
    }
    close_room(c);
    r.offset += c.size;
    return c.size;
}

}  // namespace

void reading_open(FileReading& r, std::FILE* input) {
    r.input = input;
    struct stat info;
    if (fstat(fileno(input), &info) != 0 || !S_ISREG(info.st_mode)) return;
    r.size = static_cast<std::size_t>(info.st_size);
    r.start = ftello(input);
}

std::optional<std::uint64_t> count_chunks_ahead(const FileReading& r, std::uint64_t most) {
    if (r.start < 0) return std::nullopt;
    // Read beside the stream, whose place and buffer stay as they are.
    const int fd = fileno(r.input);
    std::uint64_t count = 0;
    for (std::uint64_t at = static_cast<std::uint64_t>(r.start) + r.offset; count < most; ++count) {
        std::uint8_t head[chunk_header_size];
        const ssize_t got = pread(fd, head, sizeof head, static_cast<off_t>(at));
        if (got <= 0) break;
        if (static_cast<std::size_t>(got) < sizeof head) return count + 1;
        at += sizeof head + parse_chunk_header(head).length;
    }
    return count;
}

bool file_goes_on(FileReading& r) { return std::fgetc(r.input) != EOF; }

bool reading_fails(FileReading& r, ReadError error, std::size_t offset) {
    r.error = error;
    r.error_offset = offset;
    return false;
}

bool read_file_header(FileReading& r, FileHeader& header, LooseForms& forms) {
    std::uint8_t bytes[file_header_size] = {};
    const std::size_t got = read_bytes(r, chunk_header_size);
    if (got != 0) std::memcpy(bytes, r.chunk.bytes.get(), got);
    if (got < 4 || std::memcmp(bytes, "MThd", 4) != 0) return reading_fails(r, ReadError::not_midi, 0);
    if (got < chunk_header_size) return reading_fails(r, ReadError::chunk_past_end, 0);
    const std::uint32_t length = parse_file_header(bytes).length;
    if (length < header_fields_size) return reading_fails(r, ReadError::short_header, 0);
    if (read_bytes(r, length) < length) return reading_fails(r, ReadError::chunk_past_end, 0);
    std::memcpy(bytes + chunk_header_size, r.chunk.bytes.get(), header_fields_size);
    header = parse_file_header(bytes);
    forms.long_header = length > header_fields_size;
    return true;
}

bool read_next_chunk(FileReading& r, bool& done) {
    r.chunk_at = r.offset;
    const std::size_t got = read_bytes(r, chunk_header_size);
    done = got == 0;
    if (done) return true;
    if (got < chunk_header_size) return reading_fails(r, ReadError::chunk_past_end, r.chunk_at);
    std::memcpy(r.head, r.chunk.bytes.get(), chunk_header_size);
    r.header = parse_chunk_header(r.head);
    if (read_bytes(r, r.header.length) < r.header.length)
        return reading_fails(r, ReadError::chunk_past_end, r.chunk_at);
    return true;
}

bool track_fails(FileReading& r, const TrackFault& fault) {
    const std::size_t data_at = r.chunk_at + chunk_header_size;
    const bool whole_chunk = fault.error == ReadError::chunk_too_large;
    return reading_fails(r, fault.error, whole_chunk ? r.chunk_at : data_at + fault.offset);
}
