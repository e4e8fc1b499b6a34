#include "expand/expand.h"

#include <cstring>
#include <limits>

#include "midi/channel_events.h"
#include "midi/numbers.h"

namespace {

constexpr std::ptrdiff_t chunk_header_size = 8;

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

// Returns the end of a length-prefixed body (SysEx or meta data) whose
// variable-length length starts at `p`, or null when it runs past `end`.
const std::uint8_t* skip_counted(const std::uint8_t* p, const std::uint8_t* end) {
    std::uint32_t length;
    const std::size_t count = decode_varlen(p, end, &length);
    if (count == 0 || length > static_cast<std::size_t>(end - p) - count) return nullptr;
    return p + count + length;
}

// Returns the end of the event whose status byte is at `status`, or null
// when it runs past the chunk; a channel status byte becomes the one in force.
// Meta and SysEx events leave it as it is, as players keep it across them.
const std::uint8_t* event_end(TrackState& t, const std::uint8_t* status) {
    switch (*status) {
    case 0xF0:
    case 0xF7: return skip_counted(status + 1, t.end);
    case 0xFF: return status + 1 == t.end ? nullptr : skip_counted(status + 2, t.end);
    default: break;
    }
    if (*status < 0xF0) t.running = *status;
    const std::uint16_t size = channel_event_size(*status);
    return size > t.end - status ? nullptr : status + size;
}

// Copies the running-status event `event`, whose data starts at `data`, with
// the status in force put before its data; returns where the next event starts.
const std::uint8_t* copy_running_event(TrackState& t, const std::uint8_t* event, const std::uint8_t* data) {
    if (t.running == 0) return fail(t.x, ExpandError::no_status, data);
    const std::ptrdiff_t data_size = channel_event_size(t.running) - 1;
    if (data_size > t.end - data) return fail(t.x, ExpandError::cut_off, event);
    append(t.x.out, event, data);
    t.x.out.push_back(static_cast<char>(t.running));
    append(t.x.out, data, data + data_size);
    ++t.x.result.added;
    return data + data_size;
}

// Copies the event at `event`, delta time as written, status byte written
// out; returns where the next event starts, or null after recording an error.
const std::uint8_t* copy_event(TrackState& t, const std::uint8_t* event) {
    std::uint32_t delta;
    const std::uint8_t* status = event + decode_varlen(event, t.end, &delta);
    if (status == event || status == t.end) return fail(t.x, ExpandError::cut_off, event);
    if (*status < 0x80) return copy_running_event(t, event, status);
    const std::uint8_t* next = event_end(t, status);
    if (next == nullptr) return fail(t.x, ExpandError::cut_off, event);
    append(t.x.out, event, next);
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
    const std::ptrdiff_t left = x.file_end - chunk;
    if (left < chunk_header_size || read_be32(chunk + 4) > left - chunk_header_size)
        return fail(x, ExpandError::chunk_past_end, chunk);
    const std::uint8_t* end = chunk + chunk_header_size + read_be32(chunk + 4);
    if (std::memcmp(chunk, "MTrk", 4) != 0)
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
