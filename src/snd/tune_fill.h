// Filling a tune's silences from the tunes of other chunks (-f): where the
// melody moves to another instrument of the song, the tune moves with it.
//
// Pure: the tunes come in as lists of kept notes, each to its end as the
// tune writes it, and the filled tune goes out as one.
#pragma once

#include <cstdint>
#include <vector>

#include "snd/tune_writer.h"

// A stretch of the song, from `from` up to `to`, in ticks.
struct SongStretch {
    std::uint64_t from = 0;
    std::uint64_t to = 0;

    friend bool operator==(const SongStretch&, const SongStretch&) = default;
};

// How long a silence lasts at the least, in quarters, before another chunk fills it.
inline constexpr std::uint64_t silence_quarters = 8;

// Returns the silences of `tune` within `song`: the stretches of at least
// `shortest` ticks in which none of its notes sounds. Its notes come in the
// order they start, none sounding into the next.
std::vector<SongStretch> tune_silences(const std::vector<KeptNote>& tune, SongStretch song, std::uint64_t shortest);

// Returns `tune` with its silences within `song` filled from `fills`, in
// their order: the first fills every silence of at least `shortest` ticks
// with each of its notes that starts inside it, cut at the silence's end;
// the next fills what is then still silent for as long within them, and so
// on. A tune of no notes is silent through the whole song. Every tune
// comes as tune_silences() takes it; so does the result.
std::vector<KeptNote> fill_silences(const std::vector<KeptNote>& tune, const std::vector<std::vector<KeptNote>>& fills,
                                    SongStretch song, std::uint64_t shortest);
