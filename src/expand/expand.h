// Writing out running status: a MIDI file copied with every channel event's
// status byte in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Why an expansion stopped.
enum class ExpandError {
    none,
    not_midi,         // the file does not begin with a header chunk
    chunk_past_end,   // a chunk, or its 8-byte header, runs past the end of the file
    no_status,        // a data byte where a status byte belongs, with no running status in force
    cut_off,          // an event runs past the end of its chunk
    chunk_too_large,  // the expanded chunk's length no longer fits its 32-bit field
};

struct ExpandResult {
    ExpandError error = ExpandError::none;
    std::size_t offset = 0;   // where in the file the error lies
    std::uint64_t added = 0;  // status bytes written out
};

// Appends to `out` the MIDI file in data[0..size) with every running-status
// event given the status byte in force. "MTrk" chunks get their new length;
// every other chunk, and every other byte, is copied as it is. On an error
// `out` holds an unfinished copy and the result says what and where.
ExpandResult expand_midi(const std::uint8_t* data, std::size_t size, std::string& out);
