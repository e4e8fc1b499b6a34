// Which chunk of a surveyed file most likely holds the melody.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "info/survey.h"

// Returns the index of the chunk in `chunks` that holds the melody, or none
// when no chunk has notes. The candidates are the chunks with notes whose
// name says melody, lead, solo, voice or song ("melod", "lead", "solo",
// "vocal", "voice", "sing", "gesang", "stimme", ASCII letters of any case),
// or, when no name does, all chunks with notes. Of the candidates with at
// least a quarter as many notes as the one with the most, the one with the
// highest mean note number is taken; of equal ones the first.
std::optional<std::size_t> melody_chunk(const std::vector<ChunkSummary>& chunks);
