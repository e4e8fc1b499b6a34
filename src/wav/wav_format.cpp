/*
 * Turns a sample count into the 44 header bytes of a WAV file and samples into the bytes that
 * follow them. Numbers are split by shifts, so the result is little-endian whatever the machine's
 * own byte order; the header is built by passing the end of one field on as the start of the next.
 */
#include "wav/wav_format.h"

#include <cstring>

namespace {

constexpr std::uint16_t pcm_format = 1;
constexpr std::uint16_t mono = 1;
constexpr std::uint16_t bits_per_sample = 16;
constexpr std::uint32_t format_chunk_size = 16;

// Stores `value` little-endian in the `size` bytes at `at`; returns where they end.
std::uint8_t* store_le(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i) & 0xff);
    return at + size;
}

// Stores the four characters of a chunk id at `at`; returns where they end.
std::uint8_t* store_id(std::uint8_t* at, const char* id) {
    std::memcpy(at, id, 4);
    return at + 4;
}

}  // namespace

std::array<std::uint8_t, wav_header_size> wav_header(std::uint32_t samples) {
    // With `samples` at most wav_max_samples neither this product nor the sum below wraps in 32
    // bits.
    const std::uint32_t data_size = samples * static_cast<std::uint32_t>(wav_bytes_per_sample);
    std::array<std::uint8_t, wav_header_size> header{};
    std::uint8_t* at = store_id(header.data(), "RIFF");
    // The RIFF size leaves out its own id and size field, 8 bytes: 44100 samples give 36 + 88200 =
    // 88236.
    at = store_le(at, static_cast<std::uint32_t>(wav_header_size - 8) + data_size, 4);
    at = store_id(at, "WAVE");
    at = store_id(at, "fmt ");
    at = store_le(at, format_chunk_size, 4);
    at = store_le(at, pcm_format, 2);
    at = store_le(at, mono, 2);
    at = store_le(at, wav_sample_rate, 4);
    at = store_le(at, wav_sample_rate * static_cast<std::uint32_t>(wav_bytes_per_sample), 4);
    at = store_le(at, static_cast<std::uint32_t>(wav_bytes_per_sample), 2);
    at = store_le(at, bits_per_sample, 2);
    at = store_id(at, "data");
    store_le(at, data_size, 4);
    return header;
}

void store_samples(const std::int16_t* samples, std::size_t count, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned, so the shift brings in zeros: -2 is 0xFFFE and is stored as FE FF.
        const auto sample = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(sample & 0xff);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
}
