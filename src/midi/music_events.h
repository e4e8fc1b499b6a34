// What an event means to every reader that follows the music rather than
// the bytes (melody mode, tonvalo-info, tonvalo-expand's count of what it
// changes): where a note starts and ends, and what tempo a Set Tempo event
// sets. One definition, so that the programs agree on every note and tempo.
//
// Pure decoding: nothing here prints or keeps state.
#pragma once

#include <cstdint>

#include "event_reader.h"
#include "numbers.h"

// MIDI channel 10, counted from 0: its notes are drums, no melody.
inline constexpr std::uint8_t drum_channel = 9;

inline constexpr std::uint8_t set_tempo_type = 0x51;
inline constexpr std::uint8_t end_of_track_type = 0x2F;
// An End of Track event behind its delta time, as the copies write it.
inline constexpr char end_of_track[] = {'\xff', end_of_track_type, 0x00};

// True for an End of Track event.
inline bool is_end_of_track(const MidiEvent& event) {
    return event.kind == EventKind::meta && event.meta_type == end_of_track_type;
}

// True for a note-on or a note-off, of status `status`.
constexpr bool is_note_event(std::uint8_t status) { return (status & 0xE0) == 0x80; }

// True for the note event of `status`, data at `data`, that starts a note: a
// note-on of velocity above 0. Every other note event ends the earliest
// sounding note of its channel and number, if one sounds.
inline bool starts_note(std::uint8_t status, const std::uint8_t* data) {
    return status >> 4 == 0x9 && data[1] != 0;
}

// True for a note-on of velocity 0, which the MIDI standard makes a note-off.
inline bool is_silent_note_on(const MidiEvent& event) { return event.status >> 4 == 0x9 && event.data[1] == 0; }

// True for a channel event of status `status` on the drum channel.
constexpr bool on_drum_channel(std::uint8_t status) { return (status & 0x0F) == drum_channel; }

// Returns the key of a note event: its channel times 256 plus its note
// number, the notes that a note-off can end.
inline std::uint16_t note_key(std::uint8_t status, const std::uint8_t* data) {
    return static_cast<std::uint16_t>((status & 0x0F) << 8 | data[0]);
}

inline constexpr std::size_t note_key_count = 16 * 256;

// Returns the tempo that the whole meta event `event` sets: for a Set Tempo
// event, the microseconds a quarter note of the first three bytes of its
// data; 0 for no tempo (another event, fewer than 3 bytes, or a value of 0).
inline std::uint32_t set_tempo_value(const MidiEvent& event) {
    if (event.kind != EventKind::meta || event.meta_type != set_tempo_type || event.length < 3) return 0;
    return read_be24(event.data);
}
