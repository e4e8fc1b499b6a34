// What the tune that melody mode makes of the suggested chunk is like:
// whether it sounds like an accompaniment, and which chunk fills its
// silences where it misses half of the song.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "info/accompaniment.h"

struct FileSurvey;

// The distinct note numbers that a chunk's filling notes must use at the
// least: fewer are a riff, a pad or the top of chords.
inline constexpr std::size_t fewest_fill_numbers = 8;

struct TuneFacts {
    Accompaniment accompaniment = Accompaniment::none;
    std::optional<std::size_t> fill;          // the chunk that fills its silences (-f)
    std::optional<std::uint64_t> first_note;  // the tick where the tune, filled, starts; none without notes
};

// Works out the facts of the tune of `ranking`'s first chunk, the
// suggestion, among the chunks of `survey`, whose events are read again
// from `input`, still open: its note is the first reason of
// accompaniment_of() that holds. When the tune sounds in less than half of
// the song's time, the chunk that fills its silences is the first after it
// in `ranking` whose own tune sounds like no accompaniment and which keeps
// a note starting inside one of them; it fills only where those notes use
// at least fewest_fill_numbers note numbers and its name holds no word of
// accompaniment, nor "rhythm"; no later chunk is tried. None where the
// events cannot be read again.
std::optional<TuneFacts> tune_facts(std::FILE* input, const FileSurvey& survey, const std::vector<std::size_t>& ranking);
