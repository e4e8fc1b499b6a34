// Whether a tune sounds like an accompaniment: what tonvalo-info notes of
// the tune that melody mode makes of the suggested track, whatever chose
// that track.
#pragma once

#include <cstddef>
#include <vector>

#include "snd/tune_fill.h"

// Why a tune sounds like an accompaniment, in the order the reasons are tried.
enum class Accompaniment {
    none,
    low_register,   // its mean note number is below lowest_melody_mean (G3)
    two_notes,      // it plays fewer than 3 note numbers, or none
    fifths,         // at least half its notes stand a fifth above the highest note under them
    broken_chords,  // hardly a step, and nearly every note that of three before
};

// Returns the first reason why `tune`, as melody mode keeps it of a chunk,
// sounds like an accompaniment, `over_fifths` of its notes standing exactly
// a fifth above the highest note of the chunk under them; none when no
// reason holds.
Accompaniment accompaniment_of(const std::vector<KeptNote>& tune, std::size_t over_fifths);
