#include "files/midi_reading.h"

#include <cstring>
#include <new>

namespace {

// Reads up to `length` bytes of chunk data; returns how many arrived.
std::size_t read_data(FileReading& r, std::uint64_t length) {
    if (!read_chunk_data(r.reader, length)) throw std::bad_alloc();
    return chunk_size(r);
}

// Takes the end of the file inside chunk `index`, which is left out; false
// after recording a fault where no chunk is left.
bool leave_out_cut_chunk(FileReading& r, std::uint64_t index, bool& done) {
    if (index == 0) return reading_fails(r, ReadError::chunk_past_end, r.chunk_at);
    r.cut = FileCut{index, static_cast<std::size_t>(r.reader.offset)};
    done = true;
    return true;
}

// Takes the end of the file inside the data of track `index`, read last:
// its data ends behind its last whole event, then an End of Track unless
// that event is one. Where an event before the end is damaged, the data
// stays as it was read, for the walk of the track to find the fault.
void end_cut_track(FileReading& r, std::uint64_t index) {
    r.cut = FileCut{index, static_cast<std::size_t>(r.reader.offset)};
    const std::optional<WholeEvents> whole = whole_events(chunk_data(r), chunk_size(r));
    if (!whole) return;
    r.reader.held = whole->length;
    constexpr char delta_and_end[] = {0, end_of_track[0], end_of_track[1], end_of_track[2]};
    if (!whole->ends_track && !append_chunk_data(r.reader, delta_and_end, sizeof delta_and_end)) throw std::bad_alloc();
}

}  // namespace

void reading_open(FileReading& r, std::FILE* input) { chunk_reader_open(r.reader, input); }

std::optional<std::uint64_t> count_chunks_ahead(const FileReading& r, std::uint64_t most) {
    if (r.reader.start < 0) return std::nullopt;
    std::uint64_t count = 0;
    for (std::uint64_t at = r.reader.offset; count < most; ++count) {
        std::uint8_t head[chunk_header_size];
        const std::size_t got = *read_ahead(r.reader, at, head, sizeof head);
        if (got == 0) break;
        if (got < sizeof head) return count;
        const ChunkHeader header = parse_chunk_header(head);
        at += sizeof head + header.length;
        if (at > r.reader.size) return count + header.is_track;
    }
    return count;
}

bool file_goes_on(FileReading& r) { return input_goes_on(r.reader); }

bool reading_fails(FileReading& r, ReadError error, std::size_t offset) {
    r.error = error;
    r.error_offset = offset;
    return false;
}

bool read_file_header(FileReading& r, FileHeader& header, LooseForms& forms) {
    std::uint8_t bytes[file_header_size] = {};
    const std::size_t got = read_fields(r.reader, bytes, chunk_header_size);
    if (got < 4 || std::memcmp(bytes, "MThd", 4) != 0) return reading_fails(r, ReadError::not_midi, 0);
    if (got < chunk_header_size) return reading_fails(r, ReadError::chunk_past_end, 0);
    const std::uint32_t length = parse_file_header(bytes).length;
    if (length < header_fields_size) return reading_fails(r, ReadError::short_header, 0);
    if (read_data(r, length) < length) return reading_fails(r, ReadError::chunk_past_end, 0);
    std::memcpy(bytes + chunk_header_size, chunk_data(r), header_fields_size);
    header = parse_file_header(bytes);
    forms.long_header = length > header_fields_size;
    return true;
}

bool read_next_chunk(FileReading& r, bool& done) {
    r.chunk_at = static_cast<std::size_t>(r.reader.offset);
    r.reader.held = 0;
    const std::size_t got = read_fields(r.reader, r.head, chunk_header_size);
    done = got == 0;
    if (done) return true;
    const std::uint64_t index = r.chunks_begun++;
    if (got < chunk_header_size) return leave_out_cut_chunk(r, index, done);
    r.header = parse_chunk_header(r.head);
    if (read_data(r, r.header.length) == r.header.length) return true;
    if (!r.header.is_track) return leave_out_cut_chunk(r, index, done);
    end_cut_track(r, index);
    return true;
}

bool track_fails(FileReading& r, const TrackFault& fault) {
    const std::size_t data_at = r.chunk_at + chunk_header_size;
    const bool whole_chunk = fault.error == ReadError::chunk_too_large;
    return reading_fails(r, fault.error, whole_chunk ? r.chunk_at : data_at + fault.offset);
}
