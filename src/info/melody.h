// Which chunk of a surveyed file most likely holds the melody.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "info/survey.h"

// Returns the tier of a chunk named `name` (its Sequence/Track Name text,
// ASCII letters of any case): 1 for a name holding "melod"; 2 for "lead",
// "vocal", "sing", "gesang" or "stimme"; 3 for "solo", "voice" or "right";
// 0 for any other name and for one that also holds a word of accompaniment,
// "backup", "harmony", "oohs", "aahs", "echo", "doubl", "string", "pad",
// "chord" or "accomp". "sing", "right" and "pad" count only at the start of
// a word, with no ASCII letter before them.
int name_tier(const std::string& name);

// True when the name `name` holds a word of accompaniment, as name_tier() reads them.
bool names_accompaniment(const std::string& name);

// The lowest mean note number of a melody, G3: a lower line is a bass.
inline constexpr std::uint64_t lowest_melody_mean = 55;

// True when `chunk`, which has notes, plays a line: at least 90 % of the
// ticks during which its notes sound have exactly one sounding, fewer than
// 10 % of the ticks at which they start have two or more starting, its mean
// note number is at least lowest_melody_mean, and it has at least a
// sixteenth of `most` notes.
bool plays_a_line(const ChunkSummary& chunk, std::uint64_t most);

// True when the lines and the quarter rule count `chunk`, which has notes,
// as one without: the program in force at its first note is a sound effect
// (120 to 127), or it plays fewer than enough_note_numbers note numbers.
bool left_out(const ChunkSummary& chunk);

// The melody of a surveyed file, and the chunks that may hold it next.
struct MelodyChoice {
    // Every chunk with notes, the melody first: the chunks of the name
    // tiers, tier by tier, then the lines, then those of the quarter rule,
    // then the others.
    std::vector<std::size_t> ranking;
};

// Returns the choice of the melody among `chunks`. The chunks left out are
// those left_out() names, none when that would leave no chunk with notes;
// `most` is the most notes of a chunk not left out. A chunk belongs to the
// tier of its name; within a tier, those with at least a quarter of the
// tier's most notes come first, each part by the longest span (from its
// first note-on to the last end of its notes), then the highest mean note
// number. Then the lines of the chunks not left out, by plays_a_line() with
// `most`: those whose span is at least half the longest line's, then the
// others, each part by the highest mean. Then the chunks not left out with
// at least a quarter of `most` notes, then every other chunk with notes,
// each by the highest mean. Of equal chunks, the first in the file.
MelodyChoice choose_melody(const std::vector<ChunkSummary>& chunks);
