// The melody converter: the top voice of the converted chunk at full length,
// placed on a grid of 64ths of a quarter note by its time in the song.
//
// At every tick where notes start, the highest of them is kept (of equal
// ones the first in the file); a kept note sounds until its own end or the
// next tick where notes start. The tune is timed by the tempo map of every
// chunk walked up to the converted one: a quarter of the tune lasts a
// quarter at the first tempo met in the run, and every note is placed by its
// time in the song, rounded to the grid, so that no error builds up.
//
// Nothing is kept per note: each tick's top note is decided as the tick
// passes, from counts of the notes sounding per channel and note number, and
// written as soon as its end is known.
#pragma once

#include <cstdint>
#include <vector>

struct MidiEvent;

__extension__ typedef unsigned __int128 Uint128;  // a tempo map's sums: ticks times microseconds need 88 bits

// A Set Tempo event of a chunk before the converted one, at its time from
// the start of its own chunk.
struct TempoChange {
    std::uint64_t time;
    std::uint32_t tempo;  // microseconds a quarter note, never 0
};

// The song's time up to a tick of the converted chunk, N: the sum of ticks
// times the tempo in force over the tempo map. Positions are asked for in
// rising order, so it only ever moves forward.
struct TempoClock {
    std::uint64_t at = 0;        // the chunk's tick the sum reaches
    Uint128 sum = 0;             // N up to `at`
    std::uint32_t tempo = 1;     // in force at `at`; 1 while no tempo was met in the run
    std::size_t next_change = 0; // the next earlier chunks' change to meet
};

// How many notes of one channel and note number sound.
struct KeyCount {
    std::uint32_t sounding = 0;       // started and not ended
    std::uint32_t at_tick = 0;        // of them, started at the pending tick
    std::uint32_t ended_at_tick = 0;  // started at the pending tick and ended there: no notes
};

inline constexpr std::size_t key_count = 16 * 256;  // channel times 256 plus note number

struct MelodyState {
    std::vector<TempoChange> earlier_changes;  // met order while collected, then sorted by time
    std::uint32_t reference = 0;               // the first tempo met in the run, R; 0 while none
    TempoClock clock;
    std::vector<KeyCount> keys;                // key_count of them from the converted chunk's start
    std::vector<std::uint16_t> pending;        // keys of the note-ons at the pending tick, in file order
    std::uint64_t pending_tick = 0;
    bool kept_sounding = false;                // the latest kept note has not ended yet
    std::uint16_t kept_key = 0;
    std::uint32_t kept_ahead = 0;              // older notes of its key still sounding, which end first
    bool tune_started = false;                 // a kept note was written: the tune's time runs
    Uint128 tune_time = 0;                     // the tune's time written so far, in 64ths of a quarter
    int octave_in_file = -2;                   // the "O" value in force; -2: none
    int length_in_file = 0;                    // the "L" value in force, 1 to 64; 0: none
};

// Notes a Set Tempo event of `tempo` microseconds a quarter note (0 is no
// tempo) at the chunk's tick chunk_time().
void melody_tempo(std::uint32_t tempo);

// Readies the tempo map for the converted chunk, before its walk.
void melody_chunk_start();

// Takes the converted chunk's whole note-on or note-off `event` at the
// chunk's tick chunk_time().
void melody_note(const MidiEvent& event);

// Ends the converted chunk's tune where its walk ended: decides the last
// tick and ends the note still kept at the chunk's tick then.
void melody_chunk_end();
