// Whether a tune sounds like an accompaniment: what tonvalo-info notes of
// the tune that melody mode makes of the suggested track, whatever chose
// that track.
#pragma once

#include <vector>

#include "snd/tune_fill.h"

// Why a tune sounds like an accompaniment, in the order the reasons are tried.
enum class Accompaniment {
    none,
    low_register,   // its mean note number is below 55 (G3)
    two_notes,      // it plays fewer than 3 note numbers, or none
    fifths,         // at least half its notes stand a fifth above the highest note under them
    broken_chords,  // hardly a step, and nearly every note that of three before
};

// Returns the first reason why `tune`, as melody mode keeps it of a chunk
// whose notes are `chunk_notes` (every note, those the tune left out too),
// sounds like an accompaniment; none when no reason holds. A note of the
// chunk sounds under a tune's note when it is lower and sounds at that
// note's start: it started then or before and ends after.
Accompaniment accompaniment_of(const std::vector<KeptNote>& tune, const std::vector<KeptNote>& chunk_notes);
