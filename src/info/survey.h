// The survey of a MIDI file for tonvalo-info: what every chunk of
// tonvalo-expand's copy of it holds, what the copy writes out, and its tempo map.
//
// The file is read as tonvalo-expand reads it, chunk by chunk in one pass,
// and fails where the expander fails; the figures come from the events
// themselves, without writing the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "expand/copy_layout.h"
#include "info/tempo_map.h"
#include "info/tune_facts.h"
#include "midi/file_grammar.h"

// The note numbers that make a chunk more than a note or two repeated: the
// survey counts a chunk's up to this many and no further.
inline constexpr std::uint16_t enough_note_numbers = 3;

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
    std::uint16_t distinct_notes = 0; // how many note numbers they have, up to enough_note_numbers
    int program = -1;                 // its first program change not on channel 10; -1 for none
    // The program in force at its first note on that note's channel: the
    // latest program change of that channel in any track at or before the
    // note's tick; of several at that tick, its own track's, else the last
    // in the file; 0 for none. Meaningful only with notes.
    std::uint8_t first_note_program = 0;
    std::uint64_t copy_length = 0;    // the length of its data in the copy
    // When the notes sound, in ticks from the chunk's start; a note ends at
    // the first note-off of its channel and number after it (a note-on of
    // velocity 0 is one), the earliest first, or at the chunk's end.
    std::uint64_t first_start = 0;    // of its first note; meaningful only with notes
    std::uint64_t last_end = 0;       // of the note that ends last
    // How the notes lie: one at a time or in chords.
    std::uint64_t sounding_ticks = 0; // ticks during which one or more sound
    std::uint64_t single_ticks = 0;   // of them, those with exactly one
    std::uint64_t start_ticks = 0;    // ticks at which notes start
    std::uint64_t chord_starts = 0;   // of them, those with two or more starting

    friend bool operator==(const ChunkSummary&, const ChunkSummary&) = default;
};

// Where the events of a chunk of the copy lie, to be read again: in the
// file, or, for an input that can be read only once, in the bytes the
// survey kept of it.
struct EventSource {
    std::uint64_t at = 0;      // where its track's data begins: in the file, or in FileSurvey::kept
    std::size_t length = 0;    // the track's data; 0 for a chunk other than a track
    std::uint16_t channels = 0;  // bit c set for MIDI channel c + 1, whose channel events the chunk holds
};

struct FileSurvey {
    FileHeader header{};
    LooseForms loose_forms;           // which the copy writes out
    std::vector<ChunkSummary> chunks;
    ChunkCount chunk_count;           // of the file and of the copy
    TempoMap tempo_map;               // the Set Tempo events of every chunk of the copy
    std::uint64_t tempo_changes = 0;  // Set Tempo events after the first that change the tempo, in file order
    ReadError error = ReadError::none;
    std::size_t offset = 0;           // where in the file the error lies
    int read_error = 0;               // the errno value of a read of the file that failed; 0 while none did
    std::optional<FileCut> cut;       // where the file ends inside a chunk, whose copy the survey surveys
    std::vector<EventSource> sources; // of every chunk, as `chunks`
    bool kept_whole = false;          // the input can be read only once: `kept` holds its tracks' data
    std::string kept;
    std::optional<TuneFacts> tune;    // of the suggested chunk; none without notes
};

// Surveys the MIDI file read from `input`, and the tune that melody mode
// makes of the suggested chunk, its events read again; on an error,
// survey.error and survey.offset say what tonvalo-expand says of it.
FileSurvey survey_stream(std::FILE* input);
