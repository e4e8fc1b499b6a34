// The melody converter: the top voice of the converted chunk at full length,
// its kept notes handed to the tune's writer.
//
// A note-on starts a note of its channel and note number, ended by the
// first note-off of the same, of several sounding the earliest. A note-on
// right after a note-off of its key at its tick that ended no note, as some
// writers put a grace note of no length, is off-first: it makes no note
// when its key's next event is a note-on, a note-off with a note-on of the
// key right after it at its tick, or none; else it lasts to that note-off.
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
// rest of the track. A candidate more than 12 below the last kept note,
// while another note sounds at its tick, is a bass or inner voice where the
// melody moves on, and is left out too when within four quarters a tick's
// highest note comes back to no more than 12 below that kept note.
//
// Nothing is kept per note of the chunk: each tick's candidate is found as
// the tick passes, from counts of the notes started and ended per channel
// and note number. Only the kept note and the candidates not yet decided
// are followed to their ends. A candidate waits while it and the held note
// both sound, or under a chord until two quarters after the held note's
// end, or, far below the line, for the line to come back, whichever decides
// first; the candidates after it wait behind it in the order they start, as
// it decides their kept note, and are each decided when they come first.
// Nothing walks the waiting ones: the end of the first one or of the kept
// note, the tick past which time decides, or a note that comes back to the
// line decides the first. A tick where an off-first note-on waits for its
// key's next event gives no candidate before that event, and the ticks
// after it wait behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "snd/tune_writer.h"

struct MidiEvent;

inline constexpr std::uint32_t no_index = 0xFFFFFFFF;  // an index or candidate number that is none
inline constexpr std::uint64_t no_tick = ~std::uint64_t{0};

// The notes of one channel and note number in the converted chunk. Its notes
// are counted from 0 in the order they start, and end in that order; an
// off-first note-on is not among them until it makes a note.
struct KeyNotes {
    std::uint32_t started = 0;
    std::uint32_t ended = 0;
    std::uint32_t next_at_tick = 0;         // the ordinal of the next of its notes that started at the pending tick
    std::uint32_t ended_by_tick = 0;        // of its notes, those ended by the end of the pending tick
    // Its notes followed to their ends, earliest first: the first here, the
    // others, when more than one sounds, as watches chained in a list.
    std::uint32_t watched = no_index;       // the ordinal of the first; no_index for none
    std::uint32_t watched_for = 0;          // the candidate that its end is told
    std::uint32_t first_watch = no_index;
    std::uint32_t last_watch = no_index;
    std::uint32_t off_first = no_index;     // its off-first note-on that waits for what comes next
    std::uint64_t lone_off = no_tick;       // the tick of its latest event, a note-off that ended no note
    std::uint64_t last_end = 0;             // the tick of its latest note-off that ended a note
    bool at_tick = false;                   // some of its notes started at the pending tick
};

// A note of a candidate, followed to its end, behind the first of its key.
// Candidates are numbered from 0 in the order they start; a watch of one
// decided left out, or cut as the kept note, tells nothing any more and
// goes when its note ends.
struct Watch {
    std::uint32_t ordinal = 0;              // which of its key's notes it is
    std::uint32_t candidate = 0;            // whose end it tells
    std::uint32_t next = no_index;          // the next watch of its key; of a free one, the next free
};

// The highest note of a tick where notes start, with its notes in unison:
// the kept note, or a candidate not yet decided.
struct Candidate {
    std::uint64_t start = 0;                // the chunk's ticks
    std::uint64_t end = 0;                  // the latest end of its notes so far
    std::uint32_t sounding = 0;             // notes sounding at its tick, its own among them
    std::int32_t sounding_change = 0;       // what off-first notes found later add from its tick on
    std::uint16_t off_first_waiting = 0;    // off-first note-ons of its tick whose notes are not known yet
    std::int16_t number = -1;               // its note number; -1 while none is known
    std::uint8_t open = 0;                  // its notes not ended yet
    bool chord = false;                     // at least two notes start at its tick
};

// An off-first note-on waiting for its key's next event.
struct OffFirst {
    std::uint64_t start = 0;
    std::uint64_t off = no_tick;            // the note-off that came next, while what follows it is not known
    std::uint32_t candidate = no_index;     // of its tick, once the tick is over
    std::uint16_t key = 0;
    bool waiting = true;
};

// The kept note and the candidates not yet decided, in the order they
// start, in a ring of slots: candidates are numbered from 0, and each keeps
// its slot from the kept note's on. Those before `visible` wait for no
// off-first note-on.
struct CandidateQueue {
    std::vector<Candidate> slots;           // candidate n in slot n & mask, a power of two of them
    std::uint32_t mask = 0;
    std::uint32_t kept = no_index;          // the number of the kept note, until it is written; no_index for none
    std::uint32_t live = 0;                 // the first number whose slot is kept: the kept note's, else `first`
    std::uint32_t first = 0;                // the number of the first undecided
    std::uint32_t end = 0;                  // the number the next one gets
    std::uint32_t visible = 0;              // the number of the first that waits for an off-first note-on
    std::int32_t sounding_carry = 0;        // of the sounding changes of the candidates made visible
    std::int32_t next_sounding_change = 0;  // for the next candidate
    // Candidates after the first, as far as it waits for the line, by
    // falling number, each the highest from it on; up to line_next. Those
    // before line_window_first are gone.
    std::vector<std::uint32_t> line_window;
    std::size_t line_window_first = 0;
    std::uint32_t line_next = 0;
};

struct MelodyState {
    TuneWriter tune;
    // Where the kept notes go: written by `tune` as they are decided, or,
    // collected, into `kept_notes`, for the tune that fills its silences
    // from other chunks (-f) and for tonvalo-info.
    bool collecting = false;
    std::vector<KeptNote> kept_notes;
    // When the chunk's notes sound: the first start and the last end of
    // the notes that last beyond their tick; no_tick and 0 while none has.
    std::uint64_t first_start = no_tick;
    std::uint64_t last_end = 0;
    std::vector<KeyNotes> keys;                // of the converted chunk
    std::vector<std::uint16_t> pending;        // keys of the note-ons at the pending tick, in file order
    std::uint64_t pending_tick = 0;            // of the latest note-on
    bool tick_open = false;                    // its candidate is not found yet
    std::uint32_t sounding = 0;                // notes sounding now, off-first ones not yet decided left out
    std::uint32_t sounding_by_tick = 0;        // of them, those that sounded at the end of the pending tick
    std::vector<Watch> watches;                // the free ones chained from first_free_watch
    std::uint32_t first_free_watch = no_index;
    std::vector<OffFirst> off_firsts;          // reused once none waits
    std::vector<std::uint32_t> new_off_firsts; // of the pending tick
    std::vector<std::uint32_t> off_first_ends; // whose note-off came, while what follows it is not known
    std::uint32_t off_firsts_waiting = 0;
    CandidateQueue queue;
    std::uint64_t decide_after = no_tick;      // the tick past which time alone decides the first candidate
    int line = -1;                             // the lowest note number that comes back to the line, while the
                                               // first candidate waits for one; -1 else
    std::uint64_t ticks_per_quarter = 1;       // the division, 1 for a division of 0
    std::uint64_t hold_ticks = 0;              // how long a held note wins over the notes inside it
};

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of a chunk before the converted one.
void melody_earlier_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo);

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of the converted chunk.
void melody_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo);

// Readies the converted chunk of a file of `division` ticks a quarter,
// before its walk.
void melody_chunk_start(MelodyState& m, std::uint16_t division);

// Takes the converted chunk's whole note-on or note-off `event` at its tick `now`.
void melody_note(MelodyState& m, const TuneOutput& out, std::uint64_t now, const MidiEvent& event);

// Ends the converted chunk's tune where its walk ended, at its tick `now`:
// every note still sounding ends there, and all that is undecided is decided.
void melody_chunk_end(MelodyState& m, const TuneOutput& out, std::uint64_t now);
