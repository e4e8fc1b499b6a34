// The frame of a MIDI file: the header chunk and the header of every chunk behind it.
#pragma once

#include <cstddef>
#include <cstdint>

// The header chunk is read as one block: "MThd", its length, format, number
// of chunks and division. Its length field is not used: the first chunk
// starts right behind these bytes.
inline constexpr std::size_t file_header_size = 14;
// Every chunk behind it starts with its id and its big-endian data length.
inline constexpr std::size_t chunk_header_size = 8;

struct FileHeader {
    bool is_midi;               // starts with "MThd"
    std::uint32_t length;       // the header chunk's own length field
    std::uint16_t format;
    std::uint16_t chunk_count;  // chunks announced behind the header
    std::uint16_t division;     // ticks per quarter note
};

struct ChunkHeader {
    bool is_track;              // the id is "MTrk"
    std::uint32_t length;       // bytes of data behind the header
};

// Decodes the file_header_size bytes at `bytes`.
FileHeader parse_file_header(const std::uint8_t* bytes);

// Decodes the chunk_header_size bytes at `bytes`.
ChunkHeader parse_chunk_header(const std::uint8_t* bytes);
