// Reading the bytes of a MIDI file, chunk by chunk in file order: the one
// reader of every program that reads one.
//
// A chunk's data goes into one buffer, reused from chunk to chunk. It grows
// only as the bytes arrive, never beyond what a file of known size still
// holds, so that a bogus length costs no memory; it is not cleared, and
// holds only what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

struct ChunkReader {
    std::FILE* stream = nullptr;
    std::uint64_t offset = 0;             // of the next byte, from where the reading began
    std::int64_t start = -1;              // where the reading began in a regular file; -1 for another input
    std::uint64_t size = 0;               // of a regular file, from `start` on
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t capacity = 0;
    std::size_t held = 0;                 // the bytes of data read last
    int read_error = 0;                   // the errno value of a read that failed; 0 while none did
};

// Starts reading `stream` at its place.
void chunk_reader_open(ChunkReader& reader, std::FILE* stream);

// Reads up to `n` bytes into `to`, for the fixed fields of a header; returns how many arrived.
std::size_t read_fields(ChunkReader& reader, void* to, std::size_t n);

// Reads up to `length` bytes into reader.data, in place of what it held;
// reader.held says how many arrived. False when the buffer cannot be
// allocated.
bool read_chunk_data(ChunkReader& reader, std::uint64_t length);

// Appends the `n` bytes at `bytes` to what reader.data holds; false when
// the buffer cannot be allocated.
bool append_chunk_data(ChunkReader& reader, const void* bytes, std::size_t n);

// True when the input holds a byte more, read and no longer counted.
bool input_goes_on(ChunkReader& reader);

// Reads up to `n` bytes at `offset` from where the reading began, beside the
// stream, whose place and buffer stay as they are; returns how many
// arrived. None where the input can be read only once (not a regular file).
std::optional<std::size_t> read_ahead(const ChunkReader& reader, std::uint64_t offset, void* to, std::size_t n);
