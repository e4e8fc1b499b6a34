// The copy that tonvalo-expand writes: a MIDI file in the form the converter
// reads, every status byte in place, note-ons of velocity 0 as note-offs,
// 0xF7 packets as SysEx, a format-0 file split into one track per channel.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "expand/copy_layout.h"
#include "expand/track_copy.h"

struct ExpandResult {
    ReadError error = ReadError::none;
    std::size_t offset = 0;         // where in the file the error lies
    int read_error = 0;             // the errno value of a read of the input that failed; 0 while none did
    bool output_failed = false;     // writing the copy failed
    LooseForms forms;               // written out in the copy
    FileHeader header{};            // the file's
    ChunkCount chunks;              // of the file and of the copy, whose header counts them
    std::uint32_t split_chunks = 0; // chunks written for the tracks of a format-0 file
    std::optional<FileCut> cut;     // where the file ends inside a chunk; the copy ends as read_next_chunk reads it
};

// Reads the MIDI file from `input` and writes its copy to `output`, chunk by
// chunk where the count of its chunks is known first (a regular file, not of
// format 0), else whole. The header chunk is written with its 6 bytes, its
// format 0 as 1, counting the chunks of the copy, at most max_copy_chunks;
// "MTrk" chunks are copied as copy_track or split_track write them, every
// other chunk as it is. On an error the output holds an unfinished copy.
ExpandResult expand_stream(std::FILE* input, std::FILE* output);
