// A MIDI file as tonvalo-expand reads it: the header chunk, then chunk by
// chunk, the events of every "MTrk" chunk with running status and 0xF7
// packets, what its copy changes in them, and where and why a file is
// damaged. tonvalo-expand copies what it reads and tonvalo-info surveys it,
// so the two accept exactly the same files and name the same faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "midi/music_events.h"

// Why an expansion stopped.
enum class ExpandError {
    none,
    not_midi,         // the file does not begin with a header chunk
    short_header,     // the header chunk holds fewer than the 6 bytes of its fields
    chunk_past_end,   // a chunk, or its 8-byte header, runs past the end of the file
    no_status,        // a data byte where a status byte belongs, with no running status in force
    cut_off,          // an event runs past the end of its chunk
    chunk_too_large,  // the expanded chunk's length no longer fits its 32-bit field
    too_many_chunks,  // the tracks of a format-0 file no longer fit the header's 16-bit count
};

// What the copy changed.
struct ExpandCounts {
    std::uint64_t statuses_added = 0;  // running-status events given their status byte
    std::uint64_t note_offs = 0;       // note-ons of velocity 0 written as note-offs
    std::uint64_t packets = 0;         // 0xF7 packets written as SysEx events
    std::uint32_t split_chunks = 0;    // chunks written for the tracks of a format-0 file
    bool header_trimmed = false;       // a longer header chunk was written with its 6 bytes
};

// The fields behind the header chunk's length: format, chunk count, division.
inline constexpr std::size_t header_fields_size = 6;
// The most chunks the header of a copy can count.
inline constexpr std::uint64_t max_chunk_count = 0xffff;
// The longest chunk data a chunk header can announce.
inline constexpr std::uint64_t max_chunk_length = 0xffffffff;
inline constexpr std::size_t channel_count = 16;

// The reading of one file: the stream, the place in it, the chunk read last
// and the first fault found.
struct FileReading {
    std::FILE* input = nullptr;
    std::size_t offset = 0;                           // of the next byte to read
    std::size_t size = 0;                             // of the input, when it is a regular file; else 0
    std::size_t chunk_at = 0;                         // where the chunk read last begins
    std::uint8_t head[chunk_header_size] = {};        // its header as the file holds it
    ChunkHeader header{};                             // and decoded
    std::string chunk;                                // its data
    ExpandError error = ExpandError::none;
    std::size_t error_offset = 0;                     // where in the file the fault lies
};

// Starts reading `input` at its first byte.
void reading_open(FileReading& r, std::FILE* input);

// Reads the header chunk into `header`; false after recording a fault.
bool read_file_header(FileReading& r, FileHeader& header, ExpandCounts& counts);

// Reads the next chunk into r.head, r.header and r.chunk; sets `done`
// instead at the end of the file. False after recording a fault.
bool read_next_chunk(FileReading& r, bool& done);

// Records `error` at `offset` as the file's fault; returns false so callers can end with it.
bool reading_fails(FileReading& r, ExpandError error, std::size_t offset);

// Where the events of a track stopped: the error and its offset in the chunk's data.
struct TrackFault {
    ExpandError error = ExpandError::none;
    std::size_t offset = 0;
};

// Records the fault of the track read last, at its place in the file; returns false.
bool track_fails(FileReading& r, const TrackFault& fault);

// The sequencers' grammar: running status, and 0xF7 packets with a length.
inline constexpr ReadRules expand_rules{.running_status = true, .f7_packets = true};

// Walks the events of one track, reading them with running status.
struct TrackReading {
    const std::uint8_t* data;
    const std::uint8_t* end;
    TrackFault& fault;
    std::uint8_t running = 0;  // the channel status in force; 0 for none
};

// Reads the event at `at` into `event`, a fresh record; returns where the
// next one starts, or null with the fault recorded. Always inline: left to
// the compiler it stayed out of line, and tonvalo-info took 34.3 ms instead
// of 31.7 on the 16 MB file of 4 huge tracks (g++ 12 -O2, link-time
// optimisation); the expander is level either way.
[[gnu::always_inline]] inline const std::uint8_t* next_event(TrackReading& r, const std::uint8_t* at,
                                                              MidiEvent& event) {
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

// Counts what the copy changes in `event`; copied_as_is below is true
// exactly for the events where it counts nothing.
inline void count_changes(const MidiEvent& event, ExpandCounts& counts) {
    if (event.kind == EventKind::channel) {
        counts.statuses_added += event.running;
        counts.note_offs += is_silent_note_on(event);
    } else if (event.kind == EventKind::sysex) {
        counts.packets += event.status == 0xF7;
    }
}

// True when the copy holds `event` with the bytes of the file: a channel
// event with its status byte that is no note-on of velocity 0, a meta event,
// or a SysEx event begun by 0xF0. count_changes counts nothing for it.
inline bool copied_as_is(const MidiEvent& event) {
    if (event.kind != EventKind::channel) return event.status != 0xF7;
    // A note-on of velocity 0 ends in a 0 byte (the last byte of a channel
    // event without data is its status byte). Testing that byte first spares
    // the walk a branch on note-on against note-off, whose direction follows
    // the music: asked first, the 16 MB file of 64 KiB tracks took 23 ms
    // instead of 19, that of 4 huge tracks 27 instead of 23 (g++ 12 -O2,
    // link-time optimisation).
    const bool ends_in_0 = event.data[static_cast<std::ptrdiff_t>(event.length) - 1] == 0;
    return !event.running && !(ends_in_0 && is_silent_note_on(event));
}
