// Copying the events of one "MTrk" chunk in the form the converter reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/file_grammar.h"

// Appends to `out` the "MTrk" chunk of the `length` events at `data`, each
// with its status byte, every note-on of velocity 0 as the note-off it means
// and every 0xF7 packet as a SysEx event; delta times stay as written.
// Counts its loose forms in `forms`; returns false with `fault` set when the
// data is damaged.
bool copy_track(const std::uint8_t* data, std::size_t length, std::string& out, LooseForms& forms, TrackFault& fault);

// Appends to `out` the chunks that the track of a format-0 file at `data`
// becomes: one of every event on no channel, then one per channel used, in
// ascending order, named "Kanal N" and ended at the time of the track's last
// event; every event keeps its time, a gap too long for one delta time
// carried by empty Text events. Events are written as copy_track writes
// them. Appends at most `room` of the chunks, the first; returns how many
// the track becomes, or 0 with `fault` set.
std::uint32_t split_track(const std::uint8_t* data, std::size_t length, std::string& out, LooseForms& forms,
                          std::uint64_t room, TrackFault& fault);
