// The number fields of a MIDI file: big-endian fields and variable-length quantities.
//
// Pure decoding: nothing here prints or keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An unsigned number of 128 bits, for products that may pass 2^64: ticks
// times microseconds a quarter note, sums of note numbers times counts.
__extension__ typedef unsigned __int128 Uint128;

// Returns the big-endian 16-bit number in bytes[0..1].
inline std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Returns the big-endian 24-bit number in bytes[0..2], as a Set Tempo event holds its value.
inline std::uint32_t read_be24(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
}

// Returns the big-endian 32-bit number in bytes[0..3].
inline std::uint32_t read_be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Appends `value` to `out` as a variable-length quantity, in as few bytes as it takes.
void append_varlen(std::string& out, std::uint32_t value);

// Returns how many bytes append_varlen takes for `value`: 1 to 5.
inline std::size_t varlen_size(std::uint32_t value) {
    std::size_t size = 1;
    while ((value >>= 7) != 0) ++size;
    return size;
}

// decode_varlen for any quantity: its path for those of two bytes or more
// and for a quantity at the end of the data.
std::size_t decode_long_varlen(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t* value);

// Decodes the variable-length quantity at `bytes`, reading nothing at or past
// `end`. Returns the number of bytes it occupies and stores its value (bits
// beyond 32 are lost); returns 0 when the quantity is not terminated before `end`.
inline std::size_t decode_varlen(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t* value) {
    if (bytes < end && bytes[0] < 0x80) {  // most delta times and lengths take one byte
        *value = bytes[0];
        return 1;
    }
    return decode_long_varlen(bytes, end, value);
}
