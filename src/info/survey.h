// The survey of a MIDI file for tonvalo-info: what every chunk of
// tonvalo-expand's copy of it holds, what the copy changes, and the tempo.
//
// The file is read as tonvalo-expand reads it, chunk by chunk in one pass,
// and fails where the expander fails; the figures come from the events
// themselves, without writing the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "expand/expand_reading.h"

// One chunk of the copy: for a format-0 file, each of the chunks that its
// tracks are split into; else a chunk of the file.
struct ChunkSummary {
    std::string name;                 // its first Sequence/Track Name text; for another chunk, its id
    std::uint16_t channels = 0;       // bit c set for the channel events of MIDI channel c + 1
    // Its notes: the note-ons of velocity above 0 not on channel 10 (the drums).
    std::uint64_t notes = 0;
    std::uint64_t pitch_sum = 0;      // of their note numbers
    std::uint8_t lowest = 0xff;       // note number; meaningful only with notes
    std::uint8_t highest = 0;
    std::uint64_t most_at_once = 0;   // the most of them sounding at once
    int program = -1;                 // its first program change not on channel 10; -1 for none
    std::uint64_t copy_length = 0;    // the length of its data in the copy

    friend bool operator==(const ChunkSummary&, const ChunkSummary&) = default;
};

struct FileSurvey {
    FileHeader header{};
    ExpandCounts changes;             // what the copy changes
    std::vector<ChunkSummary> chunks;
    std::uint32_t tempo = 0;          // the first Set Tempo value above 0, in file order; 0 for none
    std::uint64_t tempo_changes = 0;  // later Set Tempo events that change the tempo
    ExpandError error = ExpandError::none;
    std::size_t offset = 0;           // where in the file the error lies
};

// Surveys the MIDI file read from `input`; on an error, survey.error and
// survey.offset say what tonvalo-expand says of it.
FileSurvey survey_stream(std::FILE* input);

// True when tonvalo-expand's copy differs from the file.
bool needs_expanding(const FileSurvey& survey);
