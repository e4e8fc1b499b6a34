// Synthetic format-1 MIDI files for the benchmarks.
//
// Every event carries its own status byte (no running status), the same
// track number always gives the same bytes, and the mix is that of a busy
// song: four voices on channels of their own, each a melody in small steps
// and note values of a few lengths, with rests, controllers and program
// changes now and then; a conductor track with a meta event of every kind
// and a SysEx event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct GeneratedTrack {
    std::string data;         // the chunk's data, without the chunk header
    std::uint64_t events = 0;
};

// Returns the conductor track: one meta event of every kind and a SysEx
// event, then `tempo_changes` more tempo events, one every 24 ticks, the
// tempo rising and falling between 60 and 180 quarters a minute.
GeneratedTrack make_conductor_track(std::uint32_t tempo_changes = 0);

// Returns note track number `index` of at most `max_bytes` bytes of data
// (at least 64): names, a program change, then notes and controllers up to
// the limit, every sounding note ended, and End of Track.
GeneratedTrack make_note_track(std::size_t max_bytes, std::uint32_t index);

// Returns the 8-byte header of a chunk with id `id` and `length` bytes of data.
std::string chunk_header(const char* id, std::uint32_t length);

// Returns the header chunk of a format-1 file of `chunks` chunks, 96 ticks per quarter.
std::string file_header(std::uint16_t chunks);
