// The WAV file: a RIFF header of 44 bytes, then 16-bit PCM samples, mono, at 44100 Hz.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t wav_sample_rate = 44100;
inline constexpr std::size_t wav_header_size = 44;
inline constexpr std::size_t wav_bytes_per_sample = 2;
// The most samples whose bytes the RIFF chunk's 32-bit size still counts,
// with the 36 bytes of header it counts too.
inline constexpr std::uint64_t wav_max_samples = (0xFFFFFFFFull - 36) / wav_bytes_per_sample;

// Returns the header of a WAV file of `samples` samples (at most wav_max_samples).
std::array<std::uint8_t, wav_header_size> wav_header(std::uint32_t samples);

// Stores samples[0..count) as little-endian 16-bit numbers in bytes[0..2 * count).
void store_samples(const std::int16_t* samples, std::size_t count, std::uint8_t* bytes);
