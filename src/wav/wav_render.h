// The sound of a tune as a beeper plays it: a square wave at a quarter of
// full scale for every note, silence for every rest, block by block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wav/snd_reader.h"

inline constexpr std::int16_t wav_amplitude = 8192;  // a quarter of full scale
// Every note fades in and out over this many samples (2 ms), so nothing clicks.
inline constexpr std::uint64_t wav_fade_samples = 88;

// Returns the sample nearest the time `time`, in 64ths of a quarter note from
// the start of a tune played at `tempo` quarter notes a minute. Exact for
// every time below 2^42 64ths, far more than a tune held in memory lasts.
std::uint64_t sample_at(std::uint64_t time, unsigned tempo);

// Where the rendering of a tune stands. Every sound starts at the sample
// nearest its start time, counted from the start of the tune, so that
// rounding never adds up over a long tune.
struct TuneRenderer {
    const Tune* tune;
    unsigned tempo;
    std::size_t next = 0;           // the sound after the one being rendered
    std::uint64_t time = 0;         // 64ths of a quarter note up to the end of that sound
    std::uint64_t sample = 0;       // the next sample to render
    std::uint64_t sound_start = 0;  // the first sample of the sound being rendered
    std::uint64_t sound_end = 0;    // the sample after its last
    std::uint32_t phase = 0;        // of the square wave, a full period in 2^32 steps
    std::uint32_t step = 0;         // the phase's step from one sample to the next
    int amplitude = 0;              // 0 for a rest, and for a note too high for the sample rate
};

// Renders the next samples of the tune into out[0..capacity); returns how
// many it rendered, fewer than `capacity` only at the end of the tune.
std::size_t render_samples(TuneRenderer& r, std::int16_t* out, std::size_t capacity);
