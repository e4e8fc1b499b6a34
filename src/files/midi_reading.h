// Reading a whole MIDI file as the sequencers write it: the header chunk,
// then chunk by chunk, each read through the chunk reader and judged by the
// sequencers' grammar. tonvalo-expand copies what it reads and tonvalo-info
// surveys it, so the two accept exactly the same files and name the same
// faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "files/chunk_reader.h"
#include "midi/file_grammar.h"

// The reading of one file: the place in it, the chunk read last and the
// first fault found.
struct FileReading {
    ChunkReader reader;                               // the chunk read last is its data
    std::size_t chunk_at = 0;                         // where the chunk read last begins
    std::uint64_t chunks_begun = 0;                   // the chunks whose reading began, the one read last among them
    std::uint8_t head[chunk_header_size] = {};        // its header as the file holds it
    ChunkHeader header{};                             // and decoded
    ReadError error = ReadError::none;
    std::size_t error_offset = 0;                     // where in the file the fault lies
    std::optional<FileCut> cut;                       // where the file ends inside a chunk
};

// The data of the chunk read last, and its length.
inline const std::uint8_t* chunk_data(const FileReading& r) { return r.reader.data.get(); }
inline std::size_t chunk_size(const FileReading& r) { return r.reader.held; }

// The errno value of a read of the file that failed; 0 while none did.
inline int read_error(const FileReading& r) { return r.reader.read_error; }

// Starts reading `input` at its first byte.
void reading_open(FileReading& r, std::FILE* input);

// Reads the header chunk into `header`, noting in `forms` a long one; false after recording a fault.
bool read_file_header(FileReading& r, FileHeader& header, LooseForms& forms);

// Reads the next chunk into r.head, r.header and its data; sets `done`
// instead at the end of the file. False after recording a fault; throws
// std::bad_alloc where memory runs out.
//
// A file that ends inside a chunk is read as far as it is whole, and r.cut
// says where it ends: a track whose header is whole keeps every event whole
// before the end, then an End of Track (at delta 0, unless its last whole
// event is one); a chunk whose header is cut, or another chunk than a
// track, is left out, and `done` is set. The file is damaged, as before,
// where that leaves no chunk at all.
bool read_next_chunk(FileReading& r, bool& done);

// Returns how many chunks the file holds from the place of the next chunk
// on, at most `most`, as their headers say, the data skipped, and as
// read_next_chunk keeps a chunk cut off by the end of the file. None where
// the input can be read only once (not a regular file). The place of the
// reading stays.
std::optional<std::uint64_t> count_chunks_ahead(const FileReading& r, std::uint64_t most);

// True when the input holds a byte more, read and no longer counted.
bool file_goes_on(FileReading& r);

// Records `error` at `offset` as the file's fault; returns false so callers can end with it.
bool reading_fails(FileReading& r, ReadError error, std::size_t offset);

// Records the fault of the track read last, at its place in the file; returns false.
bool track_fails(FileReading& r, const TrackFault& fault);
