// The layout of tonvalo-expand's copy: the chunks that each chunk of the
// file becomes, the delta times their events get, the length of each, and
// how many chunks the copy holds. The copy writer writes the chunks by it
// and tonvalo-info's survey reports them from it, so that the survey's
// chunks and lengths are the copy's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "midi/file_grammar.h"
#include "midi/numbers.h"

// The framing of a channel's chunk: a track name at delta 0 before its
// events, End of Track (music_events.h) behind them.
inline constexpr char name_meta[] = {0x00, '\xff', 0x03};

// The longest delta time of a copy, the most that four bytes of a
// variable-length quantity hold: a Standard MIDI File has no longer one.
inline constexpr std::uint64_t longest_delta = 0x0fffffff;
// An empty Text event, which no program counts as music: a gap between two
// events of a split track too long for one delta time is carried by as many
// of them as it takes, each longest_delta ticks after the one before.
inline constexpr char gap_text[] = {'\xff', 0x01, 0x00};

// Returns how many empty Text events carry a gap of `ticks` before the delta
// time that is left of it, 1 to longest_delta ticks (or 0 for no gap).
inline std::uint64_t gap_texts(std::uint64_t ticks) { return ticks <= longest_delta ? 0 : (ticks - 1) / longest_delta; }

// Returns how many bytes the copy writes for a delta time of `ticks`: the
// empty Text events that carry a long gap, and the delta time left.
inline std::uint64_t delta_size(std::uint64_t ticks) {
    const std::uint64_t texts = gap_texts(ticks);
    return texts * (varlen_size(longest_delta) + sizeof gap_text) +
           varlen_size(static_cast<std::uint32_t>(ticks - texts * longest_delta));
}

// Appends a delta time of `ticks` as delta_size() counts it.
void append_delta(std::string& out, std::uint64_t ticks);

// The chunks that one track becomes in the copy: chunk 0 alone for a track
// copied whole; for a track of a format-0 file, split by channel, chunk 0 of
// its events on no channel and chunk 1 + c of those of channel c. Times are
// counted in 64 bits: the gaps of a channel add up beyond what 32 bits hold.
struct TrackLayout {
    std::array<std::uint64_t, channel_count + 1> events_size{};  // the bytes of each chunk's events in the copy
    std::array<std::uint64_t, channel_count + 1> last_time{};    // the time of each chunk's last event
    std::array<bool, channel_count + 1> used{true};              // the chunks written; chunk 0 always
    std::uint64_t now = 0;                                       // the time of the track's last event
};

// Where the copy of a split track puts an event: its chunk, and its delta time there.
struct EventPlace {
    std::size_t chunk;
    std::uint64_t delta;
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
    const std::uint64_t delta = layout.now - layout.last_time[chunk];
    layout.events_size[chunk] += delta_size(delta) + copied_size(event, next);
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
inline std::uint64_t end_delta(const TrackLayout& layout, std::size_t index) {
    return layout.now - layout.last_time[index];
}

// Returns the name of channel chunk `index` (1 to 16, the channel): "Kanal N".
std::string channel_chunk_name(std::size_t index);

// Returns the data length of chunk `index` in the copy: its events, and for
// a channel's chunk its name before them and End of Track behind them.
std::uint64_t copy_chunk_length(const TrackLayout& layout, std::size_t index);

// The most chunks a copy holds: its header counts them in 16 bits.
inline constexpr std::uint64_t max_copy_chunks = 0xffff;

// The chunks of a copy as the file's chunks come: the copy's header counts
// every chunk the copy holds, a chunk of another type than "MTrk" too,
// whatever the file's header says. Where the copy cannot hold them all, it
// holds the first max_copy_chunks.
struct ChunkCount {
    std::uint64_t in_file = 0;  // the file's chunks read
    std::uint64_t in_copy = 0;  // the chunks the copy holds
    bool cut = false;           // the file goes on where the copy is full
};

// Takes in a chunk of the file that becomes `chunks` chunks of the copy (1,
// or for a split track 1 to 17); returns how many of them the copy holds,
// the first ones.
std::uint64_t count_chunk(ChunkCount& count, std::uint64_t chunks);

// True while the copy takes another chunk: it holds at most max_copy_chunks.
// Once it is full the reading stops, and where the file goes on, the copy
// is cut.
inline bool copy_has_room(const ChunkCount& count) { return count.in_copy < max_copy_chunks; }

// What the copy changes of a file: what tonvalo-expand's line reports and
// tonvalo-info names as the reasons why the file needs it.
struct CopyChanges {
    LooseForms forms;             // written out in the strict form
    bool format_0 = false;        // the header's format 0 becomes 1, each track split by channel
    bool chunks_cut = false;      // the copy holds only the first max_copy_chunks chunks
    bool count_mended = false;    // else: the header counts another number of chunks than the file holds
    std::uint16_t announced = 0;  // the number the header counts
    std::uint64_t in_file = 0;    // the chunks the file holds
    std::optional<FileCut> cut;   // the file ends inside a chunk
};

// Returns what the copy changes of a file whose header is `header`, its
// events' loose forms `forms`, its chunks counted in `chunks` and its end
// inside a chunk `cut`.
CopyChanges copy_changes(const FileHeader& header, const LooseForms& forms, const ChunkCount& chunks,
                         const std::optional<FileCut>& cut);

// True when the copy differs from the file in anything.
bool changes_anything(const CopyChanges& changes);
