// Melody mode with -f: the tune of the converted chunk, its silences filled
// from the tunes of other chunks, written once the file's last chunk has
// been walked.
//
// Every chunk's top voice is kept by the same rules, each on its own, so
// that the song's first note and its end are those of every chunk; the
// tunes of the converted chunk and of the chunks that fill it are kept
// whole until the end. Every chunk's tempo changes time the tune, which
// lasts a quarter a quarter at the tempo in force at its first note,
// whichever chunk that comes from.
#pragma once

#include <cstdint>
#include <vector>

#include "snd/melody_converter.h"
#include "snd/tune_fill.h"

struct FillState {
    MelodyState chunk;                         // of the chunk being walked
    TuneWriter writer;                         // every chunk's tempo changes
    std::vector<KeptNote> tune;                // of the converted chunk
    std::vector<std::vector<KeptNote>> fills;  // of the chunks that fill it, in the order given
    SongStretch song{no_tick, 0};              // from the first note of any chunk to the last end
};

// Readies `fill` for a run that fills from `fill_count` chunks.
void fill_open(FillState& fill, std::size_t fill_count);

// Notes a Set Tempo event of `tempo` microseconds a quarter note, above 0,
// at tick `now` of the chunk being walked.
void fill_tempo(FillState& fill, std::uint64_t now, std::uint32_t tempo);

// Readies the next chunk's top voice, in a file of `division` ticks a quarter.
void fill_chunk_start(FillState& fill, std::uint16_t division);

// Ends the walk of chunk `index` at its tick `now`: its notes count to the
// song, and its tune is kept where it is the converted chunk, number
// `track`, or is the chunk of an entry of `fill_tracks` that is not. The
// top voice is collected: it writes nothing to `out`.
void fill_chunk_end(FillState& fill, const TuneOutput& out, std::uint64_t now, std::int32_t index,
                    std::int32_t track, const std::vector<std::int16_t>& fill_tracks);

// Writes the converted chunk's tune into `out`, its silences of eight
// quarters or more at `division` ticks a quarter filled, every chunk walked.
void fill_write(FillState& fill, const TuneOutput& out, std::uint16_t division);
