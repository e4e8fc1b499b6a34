// When the chunks of a surveyed file play in the song, and its tempos: the
// survey's ticks read through its tempo map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "info/survey.h"
#include "info/tempo_map.h"

// True for a division of SMPTE frames and ticks a frame, not ticks a quarter: its top bit set.
inline bool is_smpte(std::uint16_t division) { return (division & 0x8000) != 0; }

// A stretch of the song, as song_times() gives its ends.
struct SongSpan {
    Uint128 from = 0;
    Uint128 to = 0;
};

// When the notes play in the song: each chunk's from its first note-on to
// the end of the note that ends last, none for a chunk without notes; none
// at all when the division counts no ticks a quarter (SMPTE, or 0).
struct SongTiming {
    std::vector<std::optional<SongSpan>> chunks;
    std::optional<SongSpan> song;  // from the first note of any chunk to the end of the last
};

// Returns the timing of every chunk of `survey`.
SongTiming time_chunks(const FileSurvey& survey);

// Returns the song's time `time` as minutes and seconds at `division`
// ticks a quarter, seconds rounded down: "m:ss".
std::string clock_text(Uint128 time, std::uint16_t division);

// True when `part` lasts less than half as long as `whole`, exactly.
bool lasts_less_than_half(const SongSpan& part, const SongSpan& whole);

// Returns the tempo in force at the song's first note, the earliest first
// note-on of any chunk, by every chunk's changes; with no note, the first
// change met; default_tempo with none.
std::uint32_t first_note_tempo(const FileSurvey& survey);

// Returns the tempo R by which melody mode times a tune whose first note
// starts at tick `first_note`: the one in force there by the changes of the
// chunks up to `last_chunk` (every_chunk for a tune filled from others), or
// the first met in them when the tune has no note. Melody mode's tune
// writer works it out, by its own rule.
std::uint32_t tune_tempo(const FileSurvey& survey, std::size_t last_chunk, std::optional<std::uint64_t> first_note);
