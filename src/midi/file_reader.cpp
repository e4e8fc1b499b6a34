#include "file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the cause of a read of r.input that came short, when it failed
// rather than met the end; called at once, before anything can change errno.
void note_read_error(FileReading& r) {
    if (std::ferror(r.input) != 0 && r.read_error == 0) r.read_error = errno;
}

// Reads up to `size` bytes into r.chunk; returns how many arrived. The buffer
// grows as the bytes come, so a bogus length costs no more memory than the
// file holds.
std::size_t read_bytes(FileReading& r, std::size_t size) {
    constexpr std::size_t portion = 1 << 20;
    r.chunk.clear();
    // The room the bytes need at once where the file's size is known, so the
    // buffer holds the chunk without growing past it.
    if (r.offset < r.size) r.chunk.reserve(std::min(size, r.size - r.offset));
    while (r.chunk.size() < size) {
        const std::size_t had = r.chunk.size(), want = std::min(portion, size - had);
        r.chunk.resize(had + want);
        const std::size_t got = std::fread(r.chunk.data() + had, 1, want, r.input);
        if (got < want) note_read_error(r);
        r.chunk.resize(had + got);
        if (got < want) break;
    }
    r.offset += r.chunk.size();
    return r.chunk.size();
}

// Takes the end of the file inside chunk `index`, which is left out; false
// after recording a fault where no chunk is left.
bool leave_out_cut_chunk(FileReading& r, std::uint64_t index, bool& done) {
    if (index == 0) return reading_fails(r, ReadError::chunk_past_end, r.chunk_at);
    r.cut = FileCut{index, r.offset};
    done = true;
    return true;
}

// Takes the end of the file inside the data of track `index`, read last:
// its data ends behind its last whole event, then an End of Track unless
// that event is one. Where an event before the end is damaged, the data
// stays as it was read, for the walk of the track to find the fault.
void end_cut_track(FileReading& r, std::uint64_t index) {
    r.cut = FileCut{index, r.offset};
    const auto* data = reinterpret_cast<const std::uint8_t*>(r.chunk.data());
    TrackFault fault;
    TrackReading reading{data, data + r.chunk.size(), fault};
    const std::uint8_t* whole = data;  // the end of the whole events
    bool ended = false;
    for (const std::uint8_t* next; whole < reading.end; whole = next) {
        MidiEvent event;
        if ((next = next_event(reading, whole, event)) == nullptr) break;
        ended = is_end_of_track(event);
    }
    if (fault.error == ReadError::no_status) return;
    r.chunk.resize(static_cast<std::size_t>(whole - data));
    if (!ended) r.chunk.append(1, '\0').append(end_of_track, sizeof end_of_track);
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
        if (static_cast<std::size_t>(got) < sizeof head) return count;
        const ChunkHeader header = parse_chunk_header(head);
        at += sizeof head + header.length;
        if (at > r.size) return count + header.is_track;
    }
    return count;
}

bool file_goes_on(FileReading& r) {
    if (std::fgetc(r.input) != EOF) return true;
    note_read_error(r);
    return false;
}

bool reading_fails(FileReading& r, ReadError error, std::size_t offset) {
    r.error = error;
    r.error_offset = offset;
    return false;
}

bool read_file_header(FileReading& r, FileHeader& header, LooseForms& forms) {
    std::uint8_t bytes[file_header_size] = {};
    const std::size_t got = read_bytes(r, chunk_header_size);
    std::memcpy(bytes, r.chunk.data(), got);
    if (got < 4 || std::memcmp(bytes, "MThd", 4) != 0) return reading_fails(r, ReadError::not_midi, 0);
    if (got < chunk_header_size) return reading_fails(r, ReadError::chunk_past_end, 0);
    const std::uint32_t length = parse_file_header(bytes).length;
    if (length < header_fields_size) return reading_fails(r, ReadError::short_header, 0);
    if (read_bytes(r, length) < length) return reading_fails(r, ReadError::chunk_past_end, 0);
    std::memcpy(bytes + chunk_header_size, r.chunk.data(), header_fields_size);
    header = parse_file_header(bytes);
    forms.long_header = length > header_fields_size;
    return true;
}

bool read_next_chunk(FileReading& r, bool& done) {
    r.chunk_at = r.offset;
    const std::size_t got = read_bytes(r, chunk_header_size);
    done = got == 0;
    if (done) return true;
    const std::uint64_t index = r.chunks_begun++;
    if (got < chunk_header_size) return leave_out_cut_chunk(r, index, done);
    std::memcpy(r.head, r.chunk.data(), chunk_header_size);
    r.header = parse_chunk_header(r.head);
    if (read_bytes(r, r.header.length) == r.header.length) return true;
    if (!r.header.is_track) return leave_out_cut_chunk(r, index, done);
    end_cut_track(r, index);
    return true;
}

bool track_fails(FileReading& r, const TrackFault& fault) {
    const std::size_t data_at = r.chunk_at + chunk_header_size;
    const bool whole_chunk = fault.error == ReadError::chunk_too_large;
    return reading_fails(r, fault.error, whole_chunk ? r.chunk_at : data_at + fault.offset);
}
