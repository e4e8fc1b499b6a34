// Which chunk of a surveyed file most likely holds the melody.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// True when `chunk`, which has notes, plays a line: at least 90 % of the
// ticks during which its notes sound have exactly one sounding, fewer than
// 10 % of the ticks at which they start have two or more starting, its mean
// note number is at least 55, and it has at least a sixteenth of `most`
// notes, the most of any chunk.
bool plays_a_line(const ChunkSummary& chunk, std::uint64_t most);

// Returns the index of the chunk in `chunks` that holds the melody, or none
// when no chunk has notes. The chunks with notes of the first tier that has
// any are the candidates, and of those with at least a quarter as many notes
// as the candidate with the most, the one with the highest mean note number
// is taken. Without a named candidate, the line with the highest mean note
// number; without a line, the highest of all chunks with notes by the
// quarter rule. Of equal ones, the first.
std::optional<std::size_t> melody_chunk(const std::vector<ChunkSummary>& chunks);
