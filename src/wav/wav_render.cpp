#include "wav/wav_render.h"

#include <algorithm>
#include <cmath>

#include "snd/snd_format.h"
#include "wav/wav_format.h"

namespace {

constexpr std::uint32_t half_period = 0x80000000u;

// Returns the square wave's phase step for note number `note`: 0 for a rest
// and for a note at or above half the sample rate, which no sample can carry.
std::uint32_t phase_step(int note) {
    if (note == rest) return 0;
    const double hertz = 440.0 * std::exp2((note - 69) / 12.0);
    if (hertz >= wav_sample_rate / 2.0) return 0;
    return static_cast<std::uint32_t>(std::llround(std::ldexp(hertz / wav_sample_rate, 32)));
}

// Moves on to the next sound of the tune, at the sample where the last one ended.
void start_sound(TuneRenderer& r) {
    const Sound& sound = r.tune->sounds[r.next++];
    r.sound_start = r.sound_end;
    r.time += sound.length;
    r.sound_end = sample_at(r.time, r.tempo);
    r.phase = 0;
    r.step = phase_step(sound.note);
    r.amplitude = r.step == 0 ? 0 : wav_amplitude;
}

// Returns the level of sample `k` of a sound whose last sample is `last`:
// rising from 0 over the fade at its start, falling to 0 over the fade at its end.
int level_at(const TuneRenderer& r, std::uint64_t k, std::uint64_t last) {
    const std::uint64_t ramp = std::min({k, last - k, wav_fade_samples});
    // Most samples lie between the fades: no division for them.
    if (ramp == wav_fade_samples) return r.amplitude;
    return static_cast<int>(static_cast<std::uint64_t>(r.amplitude) * ramp / wav_fade_samples);
}

// Renders `count` samples of the sound being rendered into `out`.
void render_sound(TuneRenderer& r, std::int16_t* out, std::size_t count) {
    const std::uint64_t last = r.sound_end - r.sound_start - 1;
    for (std::size_t i = 0; i < count; ++i, ++r.sample) {
        const int level = level_at(r, r.sample - r.sound_start, last);
        out[i] = static_cast<std::int16_t>(r.phase < half_period ? level : -level);
        r.phase += r.step;
    }
}

}  // namespace

std::uint64_t sample_at(std::uint64_t time, unsigned tempo) {
    const std::uint64_t per_minute = std::uint64_t{snd_grid} * tempo;
    return (time * 60 * wav_sample_rate + per_minute / 2) / per_minute;
}

std::size_t render_samples(TuneRenderer& r, std::int16_t* out, std::size_t capacity) {
    std::size_t done = 0;
    while (done < capacity) {
        if (r.sample == r.sound_end) {
            if (r.next == r.tune->sounds.size()) break;
            start_sound(r);
            continue;
        }
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - done, r.sound_end - r.sample));
        render_sound(r, out + done, count);
        done += count;
    }
    return done;
}
