// The tempo map of a file as tonvalo-info reads it: the Set Tempo events of
// every chunk of the copy, each at its time in ticks from the start of its
// own chunk, and what they make of a tick: the tempo in force there and the
// song's time up to it.
//
// A later chunk's change may fall between an earlier chunk's, so the map is
// whole only at the end of the file, and every change is kept until then,
// packed: 4 bytes for a change a few ticks after the one before, where the
// file spends 7, so that a file of millions of them costs less memory than
// the file's size. Of one chunk's changes at the same tick only the last is
// kept, the one in force there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "midi/numbers.h"

// The tempo of a file without a Set Tempo event, as MIDI has it: 120 quarters a minute.
inline constexpr std::uint32_t default_tempo = 500'000;  // microseconds a quarter note

// The chunks whose changes begin at `begin` in TempoMap::packed.
struct TempoRun {
    std::size_t chunk;  // its index in the copy
    std::size_t begin;

    friend bool operator==(const TempoRun&, const TempoRun&) = default;
};

struct TempoMap {
    // Every change kept, in file order: the ticks since its chunk's change
    // before (since the chunk's start for its first), packed as
    // info/packed_ticks.h packs them; then its tempo in 3 bytes, the highest
    // first.
    std::vector<std::uint8_t> packed;
    std::vector<TempoRun> runs;    // the chunks with changes, in file order
    std::uint32_t first = 0;       // the first tempo met in file order; 0 for none
    std::uint64_t last_time = 0;   // the tick of the change kept last

    friend bool operator==(const TempoMap&, const TempoMap&) = default;
};

// Adds a change to `tempo` microseconds a quarter (above 0) at tick `time`
// of chunk `chunk`; chunks come in file order, each one's changes in order.
void add_tempo(TempoMap& map, std::size_t chunk, std::uint64_t time, std::uint32_t tempo);

// A last chunk beyond every chunk: the changes of the whole file.
inline constexpr std::size_t every_chunk = static_cast<std::size_t>(-1);

// Returns the first tempo met in the chunks up to `last_chunk`; default_tempo for none.
std::uint32_t first_tempo(const TempoMap& map, std::size_t last_chunk);

// Returns the tempo in force at tick `x` by the changes of the chunks up to
// `last_chunk`: that of the latest change at or before x (of changes at the
// same tick the one met last, a later chunk's after an earlier's); with none
// there, first_tempo().
std::uint32_t tempo_at(const TempoMap& map, std::size_t last_chunk, std::uint64_t x);

// Calls `take` with the time and the tempo of every change kept of the
// chunks up to `last_chunk`, in file order.
void for_each_change(const TempoMap& map, std::size_t last_chunk,
                     const std::function<void(std::uint64_t, std::uint32_t)>& take);

// Returns the song's time at each tick of `ticks`, by every change: the sum,
// over the ticks before it, of the tempo in force at each, in ticks times
// microseconds a quarter note (64-bit ticks times 24-bit tempos need 88
// bits); before the first change, the first one met is in force.
std::vector<Uint128> song_times(const TempoMap& map, const std::vector<std::uint64_t>& ticks);
