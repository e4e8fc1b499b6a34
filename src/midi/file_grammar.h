// A whole MIDI file as the sequencers write it: what of its events is in a
// form the converter does not read, where and why a file is damaged, and
// the reading of a track's events with running status and 0xF7 packets.
// tonvalo-expand copies by these rules and tonvalo-info surveys by them, so
// the two accept exactly the same files and name the same faults.
//
// Pure decoding of bytes in memory: nothing here reads a file or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "chunk_headers.h"
#include "event_reader.h"
#include "music_events.h"

// Why a file cannot be read, or made into the form the converter reads.
enum class ReadError {
    none,
    not_midi,         // the file does not begin with a header chunk
    short_header,     // the header chunk holds fewer than the 6 bytes of its fields
    chunk_past_end,   // the header chunk, or a first chunk of which nothing can be kept, runs past the end of the file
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

// Where a file ends inside one of its chunks, as a download that stopped
// leaves it.
struct FileCut {
    std::uint64_t chunk = 0;  // the chunk's index among the file's chunks, from 0
    std::size_t size = 0;     // the bytes the file holds

    friend bool operator==(const FileCut&, const FileCut&) = default;
};

// The fields behind the header chunk's length: format, chunk count, division.
inline constexpr std::size_t header_fields_size = 6;
// The longest chunk data a chunk header can announce.
inline constexpr std::uint64_t max_chunk_length = 0xffffffff;
inline constexpr std::size_t channel_count = 16;

// Where the events of a track stopped: the error and its offset in the chunk's data.
struct TrackFault {
    ReadError error = ReadError::none;
    std::size_t offset = 0;
};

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

// How much of a track that the end of the file cuts off is whole.
struct WholeEvents {
    std::size_t length = 0;       // of its whole events, from its start
    bool ends_track = false;      // the last of them is an End of Track
};

// Returns the whole events of the `size` bytes of track data at `data`, cut
// off by the end of the file; none where an event before the end is
// damaged, which the walk of the track then finds.
std::optional<WholeEvents> whole_events(const std::uint8_t* data, std::size_t size);
