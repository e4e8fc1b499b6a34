#include "expand/track_copy.h"

#include <array>
#include <limits>

#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "midi/numbers.h"

namespace {

// The sequencers' grammar: running status, and 0xF7 packets with a length.
constexpr ReadRules expand_rules{.running_status = true, .f7_packets = true};
// The velocity a note-off gets where the note-on of velocity 0 had none to give.
constexpr char default_release_velocity = 0x40;
constexpr std::size_t channel_count = 16;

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

// True for a note-on of velocity 0, which the MIDI standard makes a note-off.
bool is_silent_note_on(const MidiEvent& event) { return event.status >> 4 == 0x9 && event.data[1] == 0; }

// Appends the event behind its delta time, as the converter reads it; the
// whole event is [event.head, next).
void append_event_body(std::string& out, const MidiEvent& event, const std::uint8_t* next, ExpandCounts& counts) {
    if (event.kind == EventKind::sysex && event.status == 0xF7) {
        ++counts.packets;
        out.push_back('\xf0');
        append(out, event.head + 1, next);
    } else if (event.kind != EventKind::channel) {
        append(out, event.head, next);
    } else if (is_silent_note_on(event)) {
        ++counts.note_offs;
        counts.statuses_added += event.running;
        const char note_off[] = {static_cast<char>(0x80 | (event.status & 0x0f)), static_cast<char>(event.data[0]),
                                 default_release_velocity};
        out.append(note_off, sizeof note_off);
    } else {
        counts.statuses_added += event.running;
        out.push_back(static_cast<char>(event.status));
        append(out, event.data, next);
    }
}

// Walks the events of one track, reading them with running status.
struct TrackReading {
    const std::uint8_t* data;
    const std::uint8_t* end;
    TrackFault& fault;
    std::uint8_t running = 0;  // the channel status in force; 0 for none
};

// Reads the event at `at` into `event`; returns where the next one starts,
// or null with the fault recorded.
const std::uint8_t* next_event(TrackReading& r, const std::uint8_t* at, MidiEvent& event) {
    const std::uint8_t* next = read_event(at, r.end, expand_rules, r.running, event);
    if (next == nullptr) {
        const bool no_status = event.stage == ReadStage::no_status;
        r.fault = {no_status ? ExpandError::no_status : ExpandError::cut_off,
                   static_cast<std::size_t>((no_status ? event.head : at) - r.data)};
        return nullptr;
    }
    r.running = status_in_force(event, r.running);
    return next;
}

// The chunks a format-0 track is split into: the one of events on no
// channel (index 0), then one per channel; each with the time of its last event.
struct SplitChunks {
    std::array<std::string, channel_count + 1> events;
    std::array<std::uint32_t, channel_count + 1> last_time{};
    std::array<bool, channel_count + 1> used{};
};

// Returns the chunk of `event`: its channel's, or 0 for events on no channel.
std::size_t chunk_of(const MidiEvent& event) {
    return event.kind == EventKind::channel && is_channel_status(event.status) ? 1u + (event.status & 0x0f) : 0u;
}

// Appends the events of one channel's chunk: its name, its events, End of Track at `end_time`.
void append_channel_chunk(std::string& out, const SplitChunks& split, std::size_t index, std::uint32_t end_time) {
    const std::string name = "Kanal " + std::to_string(index);
    out.append("\x00\xff\x03", 3);
    append_varlen(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    out += split.events[index];
    append_varlen(out, end_time - split.last_time[index]);
    out.append("\xff\x2f\x00", 3);
}

}  // namespace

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
        const std::size_t index = chunk_of(event);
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
