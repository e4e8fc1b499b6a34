#include "expand/track_copy.h"

#include <array>

#include "expand/copy_layout.h"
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

// Appends the chunk header of an "MTrk" chunk whose length end_chunk fills
// in; returns where its data begins.
std::size_t begin_chunk(std::string& out) {
    out.append("MTrk\0\0\0\0", chunk_header_size);
    return out.size();
}

// Writes `length`, the chunk's length by its layout, into the header of the
// chunk whose data begins at `data_at`; false with `fault` set when it does
// not fit the header's 32 bits.
bool end_chunk(std::string& out, std::size_t data_at, std::uint64_t length, TrackFault& fault) {
    if (length > max_chunk_length) {
        fault = {ReadError::chunk_too_large, 0};
        return false;
    }
    for (int i = 0; i < 4; ++i) out[data_at - 4 + i] = static_cast<char>(length >> (24 - 8 * i) & 0xff);
    return true;
}

// An event that the copy changes, [event.head, next) behind its delta time;
// `next` is null where none is left.
struct Change {
    MidiEvent event;
    const std::uint8_t* next = nullptr;
};

// Reads the events from `at` on up to the first that the copy changes, into
// `change`; false with the fault recorded when the data is damaged.
//
// The walk of nearly every event of a file. Flattened, so that every step
// of the reader is inlined into it and the event stays in registers, and
// kept out of line, so that copy_track's appending does not keep the event
// in memory: inlined as the compiler chose, the 16 MB file of 64 KiB tracks
// took 25 ms instead of 23, whole process (g++ 12 -O2, link-time
// optimisation).
[[gnu::flatten, gnu::noinline]] bool find_change(TrackReading& r, const std::uint8_t* at, Change& change) {
    while (at < r.end) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return false;
        if (!in_strict_form(event)) {
            change = {event, next};
            return true;
        }
        at = next;
    }
    change.next = nullptr;
    return true;
}

// Appends the event behind its delta time, as the converter reads it; the
// whole event is [event.head, next).
void append_event_body(std::string& out, const MidiEvent& event, const std::uint8_t* next) {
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

// Appends the data of channel chunk `index` of a split track: its name, its
// `events`, End of Track at the time of the track's last event.
void append_channel_chunk(std::string& out, const TrackLayout& layout, std::size_t index, const std::string& events) {
    const std::string name = channel_chunk_name(index);
    out.append(name_meta, sizeof name_meta);
    append_varlen(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    out += events;
    append_delta(out, end_delta(layout, index));
    out.append(end_of_track, sizeof end_of_track);
}

}  // namespace

bool copy_track(const std::uint8_t* data, std::size_t length, std::string& out, LooseForms& forms, TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    const std::uint64_t statuses_before = forms.running_status;
    const std::size_t data_at = begin_chunk(out);
    // The bytes between the events that the copy changes go into it as they
    // are, a run at a time: appended event by event, the 16 MB file of
    // 64 KiB tracks took 49 ms instead of 25 (g++ 12 -O2, link-time
    // optimisation).
    const std::uint8_t* run = data;
    for (Change change;;) {
        if (!find_change(r, run, change)) return false;
        if (change.next == nullptr) break;
        count_loose_forms(change.event, forms);
        append(out, run, change.event.head);
        append_event_body(out, change.event, change.next);
        run = change.next;
    }
    append(out, run, r.end);
    TrackLayout layout;
    lay_out_whole_track(layout, length, forms.running_status - statuses_before);
    return end_chunk(out, data_at, copy_chunk_length(layout, 0), fault);
}

std::uint32_t split_track(const std::uint8_t* data, std::size_t length, std::string& out, LooseForms& forms,
                          std::uint64_t room, TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    TrackLayout layout;
    std::array<std::string, channel_count + 1> events;  // of each chunk, behind their delta times
    for (const std::uint8_t* at = data; at < r.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return 0;
        const EventPlace place = lay_out_event(layout, event, next);
        append_delta(events[place.chunk], place.delta);
        count_loose_forms(event, forms);
        append_event_body(events[place.chunk], event, next);
        at = next;
    }
    std::uint32_t chunks = 0;
    for (std::size_t index = 0; index <= channel_count; ++index) {
        if (!layout.used[index] || chunks++ >= room) continue;
        const std::size_t data_at = begin_chunk(out);
        if (index == 0)
            out += events[0];
        else
            append_channel_chunk(out, layout, index, events[index]);
        if (!end_chunk(out, data_at, copy_chunk_length(layout, index), fault)) return 0;
    }
    return chunks;
}
