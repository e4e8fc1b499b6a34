// The writer of melody mode's tune: kept notes, given in the converted
// chunk's ticks, placed on a grid of 64ths of a quarter note by their time in
// the song and written as SND tokens.
//
// The tune is timed by the tempo map of every chunk walked up to the
// converted one and of the converted one itself: a quarter of the tune lasts
// a quarter at the tempo in force when the first kept note starts, and every
// note is placed by its time in the song, rounded to the grid, so that no
// error builds up. A note struck again where the one before, of its number,
// ended on a whole quarter is marked by a rest of a 64th, so that a reader
// of the tune hears two notes, not one held on.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/numbers.h"
#include "snd/snd_format.h"

struct OutBuffer;

// Where melody mode writes the tune: the SND file, and the maximum pause (-p)
// by which its rests are written.
struct TuneOutput {
    OutBuffer& snd;
    int max_pause;
};

// A Set Tempo event, at its time from the start of its own chunk.
struct TempoChange {
    std::uint64_t time;
    std::uint32_t tempo;  // microseconds a quarter note, never 0
};

// The song's time up to a tick of the converted chunk, N: the sum of ticks
// times the tempo in force over the tempo map. Positions are asked for in
// rising order, so it only ever moves forward.
struct TempoClock {
    std::uint64_t at = 0;        // the chunk's tick the sum reaches
    Uint128 sum = 0;             // N up to `at`: ticks times microseconds need 88 bits
    std::uint32_t tempo = 1;     // in force at `at`; 1 while no tempo was met in the run
    std::size_t next_earlier = 0;  // the next change of the earlier chunks to meet
    std::size_t next_own = 0;      // the next change of the converted chunk to meet
    std::uint64_t next_time = 0;   // the time of the first of the two; no_change for none
};

inline constexpr std::uint64_t no_change = ~std::uint64_t{0};

// A note of the tune: its note number, from its start to its end in the
// converted chunk's ticks, start before end.
struct KeptNote {
    std::uint8_t number;
    std::uint64_t start;
    std::uint64_t end;

    friend bool operator==(const KeptNote&, const KeptNote&) = default;
};

struct TuneWriter {
    std::vector<TempoChange> earlier_changes;  // met order while collected, then sorted by time
    std::vector<TempoChange> own_changes;      // the converted chunk's not yet met by the clock, in the order met
    std::uint32_t first_tempo = 0;             // the first tempo met in the run, in force before any; 0 while none
    std::uint32_t reference = 0;               // R; 0 while not decided, or decided to be the first tempo, not met yet
    std::uint64_t ticks_per_quarter = 1;       // the division, 1 for a division of 0
    std::uint64_t half_grid_step = 0;          // d times R (R as 1 while 0): N of half a 64th, times 128
    std::uint64_t grid_step = 0;               // N of a 64th, times 128
    TempoClock clock;
    std::uint64_t placed_tick = no_change;     // the tick whose position was asked for last
    Uint128 placed = 0;                        // its position
    bool tune_started = false;                 // a kept note was written: the tune's time runs
    Uint128 tune_time = 0;                     // the tune's time written so far, in 64ths of a quarter
    TokensInForce in_file;
    int number_written = -1;                   // the note number written last; -1: none
};

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of a chunk before the converted one.
void tune_earlier_tempo(TuneWriter& w, std::uint64_t now, std::uint32_t tempo);

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of the converted chunk, no earlier than any note written.
void tune_own_tempo(TuneWriter& w, std::uint64_t now, std::uint32_t tempo);

// Takes in that no position before the converted chunk's tick `tick`, which
// is no later than any tempo change noted, will be asked for: the clock
// moves on to it, so that the changes it meets need not be kept.
void tune_pass(TuneWriter& w, std::uint64_t tick);

// Readies the tempo map for the converted chunk of a file of `division`
// ticks a quarter, before its walk.
void tune_chunk_start(TuneWriter& w, std::uint16_t division);

// Returns the reference tempo R of a tune whose first kept note starts at
// the converted chunk's tick `start`, no earlier than any position asked
// for: the tempo in force then, by the changes noted so far; 0 while no
// tempo was noted, as every tick then goes at the first tempo met later.
std::uint32_t tune_reference(TuneWriter& w, std::uint64_t start);

// Writes kept note `note`, which starts no earlier than the one written
// before it ends, after the rest up to it; the first kept note decides the
// reference tempo. Every tempo change up to its end has been noted.
void write_tune_note(TuneWriter& w, const TuneOutput& out, const KeptNote& note);
