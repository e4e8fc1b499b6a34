#include "expand/expand.h"

#include <cstring>
#include <limits>

#include "midi/chunk_headers.h"
#include "midi/event_reader.h"

namespace {

// One expansion: the input file, the copy being written and the outcome so far.
struct Expansion {
    const std::uint8_t* file;
    const std::uint8_t* file_end;
    std::string& out;
    ExpandResult result;
};

// One "MTrk" chunk being expanded. Running status starts afresh in every chunk.
struct TrackState {
    Expansion& x;
    const std::uint8_t* end;   // the end of the chunk's data
    std::uint8_t running = 0;  // the channel status in force; 0 for none
};

// Records `error` at `at`; returns null so callers can end with it.
std::nullptr_t fail(Expansion& x, ExpandError error, const std::uint8_t* at) {
    x.result.error = error;
    x.result.offset = static_cast<std::size_t>(at - x.file);
    return nullptr;
}

// Appends the bytes [from, to) to `out`.
void append(std::string& out, const std::uint8_t* from, const std::uint8_t* to) {
    out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
}

// Stores `value` big-endian in the four bytes of `out` at `at`.
void store_be32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i) & 0xff);
}

// The sequencers' grammar: running status, and 0xF7 packets with a length.
constexpr ReadRules expand_rules{.running_status = true, .f7_packets = true};

// Copies the event at `event`, delta time as written, status byte written
// out; returns where the next event starts, or null after recording an error.
const std::uint8_t* copy_event(TrackState& t, const std::uint8_t* at) {
    MidiEvent event;
    const std::uint8_t* next = read_event(at, t.end, expand_rules, t.running, event);
    if (event.stage == ReadStage::no_status) return fail(t.x, ExpandError::no_status, event.head);
    if (next == nullptr) return fail(t.x, ExpandError::cut_off, at);
    t.running = status_in_force(event, t.running);
    if (!event.running) {
        append(t.x.out, at, next);
        return next;
    }
    append(t.x.out, at, event.head);
    t.x.out.push_back(static_cast<char>(event.status));
    append(t.x.out, event.data, next);
    ++t.x.result.added;
    return next;
}

// Expands the "MTrk" chunk at `chunk`, whose data ends at `end`, and writes
// its new length; false after recording an error.
bool expand_track(Expansion& x, const std::uint8_t* chunk, const std::uint8_t* end) {
    append(x.out, chunk, chunk + 4);
    const std::size_t length_at = x.out.size();
    x.out.append(4, '\0');
    TrackState t{x, end};
    for (const std::uint8_t* p = chunk + chunk_header_size; p < end;)
        if ((p = copy_event(t, p)) == nullptr) return false;
    const std::size_t length = x.out.size() - length_at - 4;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        fail(x, ExpandError::chunk_too_large, chunk);
        return false;
    }
    store_be32(x.out, length_at, static_cast<std::uint32_t>(length));
    return true;
}

// Expands or copies the chunk at `chunk`; returns where the next chunk
// starts, or null after recording an error.
const std::uint8_t* expand_chunk(Expansion& x, const std::uint8_t* chunk) {
    const auto left = static_cast<std::size_t>(x.file_end - chunk);
    if (left < chunk_header_size) return fail(x, ExpandError::chunk_past_end, chunk);
    const ChunkHeader header = parse_chunk_header(chunk);
    if (header.length > left - chunk_header_size) return fail(x, ExpandError::chunk_past_end, chunk);
    const std::uint8_t* end = chunk + chunk_header_size + header.length;
    if (!header.is_track)
        append(x.out, chunk, end);
    else if (!expand_track(x, chunk, end))
        return nullptr;
    return end;
}

}  // namespace

ExpandResult expand_midi(const std::uint8_t* data, std::size_t size, std::string& out) {
    Expansion x{data, data + size, out, {}};
    if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
        fail(x, ExpandError::not_midi, data);
        return x.result;
    }
    for (const std::uint8_t* chunk = data; chunk != nullptr && chunk < x.file_end;) chunk = expand_chunk(x, chunk);
    return x.result;
}
