// The layout of tonvalo-expand's copy of one "MTrk" chunk: the chunks that
// the track becomes, the delta times their events get and the length of
// each. The copy writer writes the chunks by it and tonvalo-info's survey
// reports their lengths from it, so that the survey's lengths are the copy's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/file_reader.h"
#include "midi/numbers.h"

// The framing of a channel's chunk: a track name at delta 0 before its
// events, End of Track behind them.
inline constexpr char name_meta[] = {0x00, '\xff', 0x03};
inline constexpr char end_of_track[] = {'\xff', 0x2f, 0x00};

// The chunks that one track becomes in the copy: chunk 0 alone for a track
// copied whole; for a track of a format-0 file, split by channel, chunk 0 of
// its events on no channel and chunk 1 + c of those of channel c.
struct TrackLayout {
    std::array<std::uint64_t, channel_count + 1> events_size{};  // the bytes of each chunk's events in the copy
    std::array<std::uint32_t, channel_count + 1> last_time{};    // the time of each chunk's last event
    std::array<bool, channel_count + 1> used{true};              // the chunks written; chunk 0 always
    std::uint32_t now = 0;                                       // the time of the track's last event
};

// Where the copy of a split track puts an event: its chunk, and its delta time there.
struct EventPlace {
    std::size_t chunk;
    std::uint32_t delta;
};

// Returns how many bytes the copy writes for `event` behind its delta time,
// the event being [event.head, next): its status byte added where it was left out.
inline std::size_t copied_size(const MidiEvent& event, const std::uint8_t* next) {
    return static_cast<std::size_t>(next - event.head) + event.running;
}

// Returns the chunk of a split track that `event` goes to: 1 + its channel,
// or 0 for events on no channel.
inline std::size_t split_chunk_of(const MidiEvent& event) {
    return event.kind == EventKind::channel && is_channel_status(event.status) ? 1u + (event.status & 0x0f) : 0u;
}

// Takes the next event of a split track, [event.head, next) behind its delta
// time, into `layout`; returns where the copy puts it.
inline EventPlace lay_out_event(TrackLayout& layout, const MidiEvent& event, const std::uint8_t* next) {
    const std::size_t chunk = split_chunk_of(event);
    layout.now += event.delta;
    const std::uint32_t delta = layout.now - layout.last_time[chunk];
    layout.events_size[chunk] += varlen_size(delta) + copied_size(event, next);
    layout.last_time[chunk] = layout.now;
    layout.used[chunk] = true;
    return {chunk, delta};
}

// Lays out a track copied whole: its `length` bytes of events, to which the
// copy adds `statuses_added` status bytes; its delta times stay as written.
inline void lay_out_whole_track(TrackLayout& layout, std::size_t length, std::uint64_t statuses_added) {
    layout.events_size[0] = length + statuses_added;
}

// Returns the delta time of the End of Track event that ends channel chunk
// `index` of a split track at the time of the track's last event.
inline std::uint32_t end_delta(const TrackLayout& layout, std::size_t index) {
    return layout.now - layout.last_time[index];
}

// Returns the name of channel chunk `index` (1 to 16, the channel): "Kanal N".
std::string channel_chunk_name(std::size_t index);

// Returns the data length of chunk `index` in the copy: its events, and for
// a channel's chunk its name before them and End of Track behind them.
std::uint64_t copy_chunk_length(const TrackLayout& layout, std::size_t index);

// Returns the chunk count of the copy's header: `announced`, the count of the
// file's header, plus for a format-0 file the chunks its tracks become beyond
// the one each was, `split_tracks` tracks having become `split_chunks`
// chunks. A count above max_chunk_count does not fit the header.
inline std::uint64_t copy_chunk_count(std::uint16_t announced, std::uint64_t split_tracks, std::uint64_t split_chunks) {
    return announced + split_chunks - split_tracks;
}
