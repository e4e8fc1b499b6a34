// Reading the chunks of the MIDI file into one reused buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct ChunkReader {
    std::FILE* stream = nullptr;
    bool size_known = false;     // the stream can tell how many bytes it holds
    std::uint64_t size = 0;
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t capacity = 0;
};

// Attaches the reader to `stream`, keeping the buffer of an earlier run.
void chunk_reader_open(ChunkReader& reader, std::FILE* stream);

// Reads up to `length` bytes of chunk data into reader.data and stores how
// many arrived in `got`. The buffer never grows beyond what the stream really
// holds, so a bogus length in a small file costs no memory. Returns false
// when the buffer cannot be allocated.
bool read_chunk_data(ChunkReader& reader, std::uint32_t length, std::size_t& got);
