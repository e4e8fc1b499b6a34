// The melody converter: the top voice of the converted chunk at full length,
// placed on a grid of 64ths of a quarter note by its time in the song.
//
// At every tick where notes start, the highest of them is the candidate; of
// equal note numbers, on any channel, the one that ends last, so that a key
// struck twice at once, as two voices in unison do, sounds to the later end.
// The candidate becomes the kept note and cuts the one kept before it,
// unless that one is higher, started fewer than four quarters before and
// either sounds at least until the candidate's end or, under a chord, ends
// no more than two quarters before it: a note inside a held melody note is
// accompaniment, and is left out with every note starting beside it. A
// chord, at least two notes starting at the held note's tick or at the
// candidate's, tells the accompaniment that holds its chord a little longer
// from a one-line melody played legato; a candidate within a 32nd of a
// quarter of the held note is a strummed chord's late note, not
// accompaniment. The four quarters keep a stuck note from silencing the
// rest of the track.
//
// The tune is timed by the tempo map of every chunk walked up to the
// converted one: a quarter of the tune lasts a quarter at the tempo in force
// when the first kept note starts, and every note is placed by its time in
// the song, rounded to the grid, so that no error builds up.
//
// Nothing is kept per note of the chunk: each tick's candidate is found as
// the tick passes, from counts of the notes started and ended per channel
// and note number. Only the kept note and the candidates not yet decided
// are followed to their ends; a candidate is undecided while it and the held
// note both sound, or under a chord until two quarters after the held
// note's end, and so are the candidates after it, whose kept note it
// decides.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/numbers.h"

struct MidiEvent;
struct OutBuffer;

// Where melody mode writes the tune: the SND file, and the maximum pause (-p)
// by which its rests are written.
struct TuneOutput {
    OutBuffer& snd;
    int max_pause;
};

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
    Uint128 sum = 0;             // N up to `at`: ticks times microseconds need 88 bits
    std::uint32_t tempo = 1;     // in force at `at`; 1 while no tempo was met in the run
    std::size_t next_change = 0; // the next earlier chunks' change to meet
};

inline constexpr std::uint32_t no_note = 0xFFFFFFFF;  // an index of a followed note that is none
inline constexpr std::uint64_t no_tick = ~std::uint64_t{0};

// The notes of one channel and note number in the converted chunk. Its notes
// are counted from 0 in the order they start, and end in that order.
struct KeyNotes {
    std::uint32_t started = 0;
    std::uint32_t ended = 0;
    std::uint32_t next_at_tick = 0;         // the ordinal of the next of its notes that started at the pending tick
    std::uint32_t first_followed = no_note; // its followed notes still sounding, earliest first
    std::uint32_t last_followed = no_note;
    bool at_tick = false;                   // some of its notes started at the pending tick
};

inline constexpr Uint128 not_placed = ~Uint128{0};  // an end position not worked out yet

// A note followed to its end: the kept note or a candidate. A candidate of
// notes in unison on several channels is a ring of followed notes, one a
// channel, led by the one that the kept note or the list of candidates
// names, which ends with the last of them. It fits a cache line of 64
// bytes, the rare ring's links kept beside it (80 bytes made -m on the
// first chunk of the 16 MB file of four huge tracks take 1 per cent longer,
// g++ 12 -O2, and a chunk whose candidates all wait a fifth more memory).
struct FollowedNote {
    Uint128 start_position = 0;             // on the grid, in 64ths of a quarter at the reference tempo
    Uint128 end_position = not_placed;      // once ended, when asked for
    std::uint64_t start = 0;                // the chunk's ticks
    std::uint64_t end = 0;                  // once ended
    std::uint32_t ordinal = 0;              // which of its key's notes it is, from 0 in the order they start
    std::uint32_t link = no_note;           // the next one of its key still sounding; of a free slot, the next free
    std::uint16_t key = 0;                  // channel times 256 plus note number
    std::uint8_t unison_sounding = 0;       // of a leader, its ring's notes not ended yet; 0 for the others
    bool chord = false;                     // of a leader, at least two notes started at its tick
    bool sounding = true;                   // in its key's list, to be ended by a note-off
    bool needed = true;                     // the kept note or a candidate not yet decided
    bool in_ring = false;                   // one of a ring of notes in unison, linked by ring_next
};

// True once followed note `note`, the leader of its ring or alone, has ended.
inline bool has_ended(const FollowedNote& note) { return note.unison_sounding == 0; }

struct MelodyState {
    std::vector<TempoChange> earlier_changes;  // met order while collected, then sorted by time
    std::uint32_t first_tempo = 0;             // the first tempo met in the run, in force before any; 0 while none
    std::uint32_t reference = 0;               // R; 0 while not decided, or decided to be the first tempo, not met yet
    bool reference_decided = false;
    std::uint64_t half_grid_step = 0;          // d times R (R as 1 while 0): N of half a 64th, times 128
    std::uint64_t grid_step = 0;               // N of a 64th, times 128
    TempoClock clock;
    std::vector<KeyNotes> keys;                // of the converted chunk
    std::vector<std::uint16_t> pending;        // keys of the note-ons at the pending tick, in file order
    std::uint64_t pending_tick = 0;
    std::vector<FollowedNote> followed;        // slots, the free ones chained from first_free
    std::uint32_t first_free = no_note;
    std::vector<std::uint32_t> ring_next;      // of a followed note in a ring, the next of the ring
    std::vector<std::uint32_t> candidates;     // undecided, in the order they start, from candidates_done on
    std::size_t candidates_done = 0;
    std::uint64_t decide_after = no_tick;      // the tick past which time alone decides the first of them
    std::uint64_t ticks_per_quarter = 1;       // the division, 1 for a division of 0
    std::uint64_t hold_ticks = 0;              // how long a held note wins over the notes inside it
    std::uint32_t kept = no_note;              // the kept note, until it is written
    bool tune_started = false;                 // a kept note was written: the tune's time runs
    Uint128 tune_time = 0;                     // the tune's time written so far, in 64ths of a quarter
    int octave_in_file = -1;                   // the note_octave() of the "O" in force; -1: none
    int length_in_file = 0;                    // the "L" value in force, 1 to 64; 0: none
};

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of a chunk before the converted one.
void melody_earlier_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo);

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of the converted chunk.
void melody_tempo(MelodyState& m, const TuneOutput& out, std::uint64_t now, std::uint32_t tempo);

// Readies the tempo map for the converted chunk of a file of `division`
// ticks a quarter, before its walk.
void melody_chunk_start(MelodyState& m, std::uint16_t division);

// Takes the converted chunk's whole note-on or note-off `event` at its tick `now`.
void melody_note(MelodyState& m, const TuneOutput& out, std::uint64_t now, const MidiEvent& event);

// Ends the converted chunk's tune where its walk ended, at its tick `now`:
// every note still sounding ends there, and all that is undecided is decided.
void melody_chunk_end(MelodyState& m, const TuneOutput& out, std::uint64_t now);
