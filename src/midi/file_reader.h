// A whole MIDI file as the sequencers write it: the header chunk, then chunk
// by chunk, the events of every "MTrk" chunk with running status and 0xF7
// packets, what of them is in a form the converter does not read, and where
// and why a file is damaged. tonvalo-expand copies what it reads and
// tonvalo-info surveys it, so the two accept exactly the same files and name
// the same faults.
//
// Decoding and reading only: nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "chunk_headers.h"
#include "event_reader.h"
#include "music_events.h"

// Why a file cannot be read, or made into the form the converter reads.
enum class ReadError {
    none,
    not_midi,         // the file does not begin with a header chunk
    short_header,     // the header chunk holds fewer than the 6 bytes of its fields
    chunk_past_end,   // a chunk, or its 8-byte header, runs past the end of the file
    no_status,        // a data byte where a status byte belongs, with no running status in force
    cut_off,          // an event runs past the end of its chunk
    chunk_too_large,  // a chunk, with every event in full, no longer fits its 32-bit length field
};

// What the file holds in the sequencers' forms, which the converter does not
// read: the reasons, besides format 0, why it needs expanding.
struct LooseForms {
    std::uint64_t running_status = 0;   // events whose status byte is left out
    std::uint64_t silent_note_ons = 0;  // note-ons of velocity 0, which end a note
    std::uint64_t f7_packets = 0;       // 0xF7 packets, SysEx data in pieces
    bool long_header = false;           // a header chunk longer than its 6 bytes of fields
};

// The fields behind the header chunk's length: format, chunk count, division.
inline constexpr std::size_t header_fields_size = 6;
// The longest chunk data a chunk header can announce.
inline constexpr std::uint64_t max_chunk_length = 0xffffffff;
inline constexpr std::size_t channel_count = 16;

// The data of the chunk read last, in a buffer that grows without being
// written first: only its first `size` bytes hold what was read.
struct ChunkData {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// The reading of one file: the stream, the place in it, the chunk read last
// and the first fault found.
struct FileReading {
    std::FILE* input = nullptr;
    std::size_t offset = 0;                           // of the next byte to read
    std::size_t size = 0;                             // of the input, when it is a regular file; else 0
    std::int64_t start = -1;                          // where the input began in a regular file; else -1
    std::size_t chunk_at = 0;                         // where the chunk read last begins
    std::uint8_t head[chunk_header_size] = {};        // its header as the file holds it
    ChunkHeader header{};                             // and decoded
    ChunkData chunk;                                  // its data
    ReadError error = ReadError::none;
    std::size_t error_offset = 0;                     // where in the file the fault lies
};

// Starts reading `input` at its first byte.
void reading_open(FileReading& r, std::FILE* input);

// Reads the header chunk into `header`, noting in `forms` a long one; false after recording a fault.
bool read_file_header(FileReading& r, FileHeader& header, LooseForms& forms);

// Reads the next chunk into r.head, r.header and r.chunk; sets `done`
// instead at the end of the file. False after recording a fault.
bool read_next_chunk(FileReading& r, bool& done);

// Returns how many chunks the file holds from the place of the next chunk
// on, at most `most`, as their headers say, the data skipped: a chunk cut
// off counts, as the reading fails there. None where the input can be read
// only once (not a regular file). The place of the reading stays.
std::optional<std::uint64_t> count_chunks_ahead(const FileReading& r, std::uint64_t most);

// True when the input holds a byte more, read and no longer counted.
bool file_goes_on(FileReading& r);

// Records `error` at `offset` as the file's fault; returns false so callers can end with it.
bool reading_fails(FileReading& r, ReadError error, std::size_t offset);

// Where the events of a track stopped: the error and its offset in the chunk's data.
struct TrackFault {
    ReadError error = ReadError::none;
    std::size_t offset = 0;
};

// Records the fault of the track read last, at its place in the file; returns false.
bool track_fails(FileReading& r, const TrackFault& fault);

// The sequencers' grammar: running status, and 0xF7 packets with a length.
inline constexpr ReadRules sequencer_rules{.running_status = true, .f7_packets = true};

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
    const std::uint8_t* next = read_event(at, r.end, sequencer_rules, r.running, event);
    if (next == nullptr) {
        const bool no_status = event.stage == ReadStage::no_status;
        r.fault = {no_status ? ReadError::no_status : ReadError::cut_off,
                   static_cast<std::size_t>((no_status ? event.head : at) - r.data)};
        return nullptr;
    }
    r.running = status_in_force(event, r.running);
    return next;
}

// Counts `event` in `forms` where it is in a loose form; in_strict_form
// below is true exactly for the events where it counts nothing.
inline void count_loose_forms(const MidiEvent& event, LooseForms& forms) {
    if (event.kind == EventKind::channel) {
        forms.running_status += event.running;
        forms.silent_note_ons += is_silent_note_on(event);
    } else if (event.kind == EventKind::sysex) {
        forms.f7_packets += event.status == 0xF7;
    }
}

// True when `event` is in the form the converter reads, so that a copy for
// it holds the file's bytes: a channel event with its status byte that is
// no note-on of velocity 0, a meta event, or a SysEx event begun by 0xF0.
// count_loose_forms counts nothing for it.
inline bool in_strict_form(const MidiEvent& event) {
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
