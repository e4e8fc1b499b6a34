// Copying the events of one "MTrk" chunk in the form the converter reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Where a track's copy stopped: the error and its offset in the chunk's data.
struct TrackFault {
    ExpandError error = ExpandError::none;
    std::size_t offset = 0;
};

// Appends to `out` the "MTrk" chunk of the `length` events at `data`, each
// with its status byte, every note-on of velocity 0 as the note-off it means
// and every 0xF7 packet as a SysEx event; delta times stay as written.
// Returns false with `fault` set when the data is damaged.
bool copy_track(const std::uint8_t* data, std::size_t length, std::string& out, ExpandCounts& counts,
                TrackFault& fault);

// Appends to `out` the chunks that the track of a format-0 file at `data`
// becomes: one of every event on no channel, then one per channel used, in
// ascending order, named "Kanal N" and ended at the time of the track's last
// event; every event keeps its time. Events are written as copy_track writes
// them. Returns the number of chunks appended, or 0 with `fault` set.
std::uint32_t split_track(const std::uint8_t* data, std::size_t length, std::string& out, ExpandCounts& counts,
                          TrackFault& fault);
