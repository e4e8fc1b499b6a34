#include "expand/track_copy.h"

#include <array>
#include <limits>

#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "midi/numbers.h"

namespace {

// The velocity a note-off gets where the note-on of velocity 0 had none to give.
constexpr char default_release_velocity = 0x40;

// Appends the bytes [from, to) to `out`.
void append(std::string& out, const std::uint8_t* from, const std::uint8_t* to) {
    out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
}

// Appends the chunk header of an "MTrk" chunk whose length is filled in by end_chunk.
std::size_t begin_chunk(std::string& out) {
    out.append("MTrk\0\0\0\0", chunk_header_size);
    return out.size();
}

// Writes the length of the chunk whose data began at `data_at`; false when it does not fit 32 bits.
bool end_chunk(std::string& out, std::size_t data_at) {
    const std::size_t length = out.size() - data_at;
    if (length > std::numeric_limits<std::uint32_t>::max()) return false;
    for (int i = 0; i < 4; ++i) out[data_at - 4 + i] = static_cast<char>(length >> (24 - 8 * i) & 0xff);
    return true;
}

// Appends the event behind its delta time, as the converter reads it; the
// whole event is [event.head, next).
void append_event_body(std::string& out, const MidiEvent& event, const std::uint8_t* next, ExpandCounts& counts) {
    count_changes(event, counts);
    if (event.kind == EventKind::sysex && event.status == 0xF7) {
        out.push_back('\xf0');
        append(out, event.head + 1, next);
    } else if (event.kind != EventKind::channel) {
        append(out, event.head, next);
    } else if (is_silent_note_on(event)) {
        const char note_off[] = {static_cast<char>(0x80 | (event.status & 0x0f)), static_cast<char>(event.data[0]),
                                 default_release_velocity};
        out.append(note_off, sizeof note_off);
    } else {
        out.push_back(static_cast<char>(event.status));
        append(out, event.data, next);
    }
}

// The framing of a channel's chunk: a track name at delta 0 before its
// events, End of Track behind them.
constexpr char name_meta[] = {0x00, '\xff', 0x03};
constexpr char end_of_track[] = {'\xff', 0x2f, 0x00};

// The chunks a format-0 track is split into: the one of events on no
// channel (index 0), then one per channel; each with the time of its last event.
struct SplitChunks {
    std::array<std::string, channel_count + 1> events;
    std::array<std::uint32_t, channel_count + 1> last_time{};
    std::array<bool, channel_count + 1> used{};
};

// Appends the events of one channel's chunk: its name, its events, End of Track at `end_time`.
void append_channel_chunk(std::string& out, const SplitChunks& split, std::size_t index, std::uint32_t end_time) {
    const std::string name = channel_chunk_name(index);
    out.append(name_meta, sizeof name_meta);
    append_varlen(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    out += split.events[index];
    append_varlen(out, end_time - split.last_time[index]);
    out.append(end_of_track, sizeof end_of_track);
}

}  // namespace

std::string channel_chunk_name(std::size_t index) { return "Kanal " + std::to_string(index); }

std::uint64_t channel_chunk_length(std::size_t index, std::uint64_t events_size, std::uint32_t end_delta) {
    const std::size_t name_size = channel_chunk_name(index).size();
    return sizeof name_meta + varlen_size(static_cast<std::uint32_t>(name_size)) + name_size + events_size +
           varlen_size(end_delta) + sizeof end_of_track;
}

bool copy_track(const std::uint8_t* data, std::size_t length, std::string& out, ExpandCounts& counts,
                TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    const std::size_t data_at = begin_chunk(out);
    for (const std::uint8_t* at = data; at < r.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return false;
        append(out, at, event.head);  // the delta time as written
        append_event_body(out, event, next, counts);
        at = next;
    }
    if (!end_chunk(out, data_at)) fault = {ExpandError::chunk_too_large, 0};
    return fault.error == ExpandError::none;
}

std::uint32_t split_track(const std::uint8_t* data, std::size_t length, std::string& out, ExpandCounts& counts,
                          TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    SplitChunks split;
    std::uint32_t now = 0;
    for (const std::uint8_t* at = data; at < r.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return 0;
        now += event.delta;
        const std::size_t index = split_chunk_of(event);
        append_varlen(split.events[index], now - split.last_time[index]);
        append_event_body(split.events[index], event, next, counts);
        split.last_time[index] = now;
        split.used[index] = true;
        at = next;
    }
    std::uint32_t chunks = 0;
    for (std::size_t index = 0; index <= channel_count; ++index) {
        if (index > 0 && !split.used[index]) continue;
        const std::size_t data_at = begin_chunk(out);
        if (index == 0)
            out += split.events[0];
        else
            append_channel_chunk(out, split, index, now);
        if (!end_chunk(out, data_at)) {
            fault = {ExpandError::chunk_too_large, 0};
            return 0;
        }
        ++chunks;
    }
    counts.split_chunks += chunks;
    return chunks;
}
