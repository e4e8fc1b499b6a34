// The tune that melody mode keeps of one chunk of a surveyed file, by the
// same rules and the same code, and the chunk's notes, read again from
// where the survey found the chunk's events.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

#include "info/survey.h"
#include "snd/tune_writer.h"

struct ChunkTune {
    std::vector<KeptNote> kept;   // the top voice, each note to its end in the tune
    // Of those notes, how many stand exactly a fifth above the highest note
    // of the chunk under them, any other note that sounds at their start,
    // drums left out: it sounds from a note-on of velocity above 0 up to,
    // not including, the first note-off of its channel and number after it
    // (a note-on of velocity 0 is one), the earliest first, or the chunk's end.
    std::size_t over_fifths = 0;
};

// Returns the tune of chunk `index` of `survey`, its events read from
// `input`, the surveyed file still open, or from what the survey kept of an
// input that can be read only once; none where they cannot be read again.
std::optional<ChunkTune> chunk_tune(std::FILE* input, const FileSurvey& survey, std::size_t index);
