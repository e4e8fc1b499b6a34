// The note converter: note-on and note-off events in, SND tokens out.
//
// It measures lengths and rests in ticks of the run's tick counter. Its state
// lives for the whole run and moves on for every chunk up to the one to
// convert; tokens are written only while the chunk being walked is the one
// to convert.
#pragma once

#include <cstdint>

#include "snd/snd_format.h"

struct OutBuffer;

// What the converter reads of the run besides its own state: the header's
// division and two option values, fixed for the run, and whether the chunk
// being walked is the one to convert, set for each chunk.
struct ConverterSettings {
    std::uint16_t division = 0;  // ticks per quarter note
    std::int16_t max_pause = 0;  // the floor of every pause value, 0 to 65 (-p)
    bool chord_mode = false;     // write a held note at the next note-on (-d)
    bool converting = false;     // tokens are written
};

// Notes already written in chord mode that have not ended yet, at most 16,
// kept as how often each note number is held: which of two equal notes a
// note-off takes away cannot show, so the order they came in is not kept,
// and finding a note is one look-up.
struct HeldNoteList {
    static constexpr std::uint16_t capacity = 16;
    std::uint8_t times_held[256] = {};
    std::uint16_t count = 0;
};

// What the converter has recorded, and what is in force in the SND file: the
// recorded octave and length move on through every chunk, those in force
// change only with the tokens written.
struct ConverterState {
    std::int16_t octave = -1;          // note number / 12 last recorded; -1: none yet
    std::int32_t last_length = -1;     // raw length value last recorded by a note-off
    TokensInForce in_file;             // the octave and length of the tokens written last
    std::uint32_t last_on_time = 0;    // tick counter at the latest note-on
    std::uint32_t last_off_time = 0;   // tick counter at the latest note-off
    std::int16_t active_notes = 0;     // note-ons minus note-offs; may fall below 0
    bool off_seen = false;             // a note-off was met while converting
    bool last_sounding = false;        // no note-off of the latest note-on's note number since it
    std::uint8_t last_note = 0;        // number of the latest note-on's note
    HeldNoteList held;
};

// Adds `note` if `when` is true, unless 16 notes are held already. Computed
// rather than branched on: whether a note-on holds a note follows the music.
void held_add(HeldNoteList& list, std::uint8_t note, bool when);
// Removes one held `note`; false if none is held.
bool held_remove(HeldNoteList& list, std::uint8_t note);

// Returns the SND value of a span of ticks at `division` ticks a quarter: 64
// minus the span in 64ths of a quarter note, all in 32-bit arithmetic; 0 is
// a quarter note, below 0 longer.
std::int32_t quantize(std::uint32_t span, std::uint16_t division);

// The converter's steps for a note-on and a note-off of note number `note`
// at the tick counter's `now`: they move `state` on and write the tokens
// due into `snd`.
void note_on(ConverterState& state, const ConverterSettings& settings, OutBuffer& snd, std::uint32_t now,
             std::uint8_t note);
void note_off(ConverterState& state, const ConverterSettings& settings, OutBuffer& snd, std::uint32_t now,
              std::uint8_t note);
