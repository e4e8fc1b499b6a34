#include "snd/melody_converter.h"

#include <algorithm>

#include "app/run_state.h"
#include "midi/event_reader.h"
#include "snd/snd_format.h"

namespace {

constexpr std::uint8_t drum_channel = 9;    // MIDI channel 10: its notes are no melody
constexpr unsigned quarter = 64;            // 64ths of a quarter note
constexpr unsigned longest_written = 256;   // quarters: a longer rest or note is cut to this

// Moves `clock` on to the chunk's tick `x`, meeting the earlier chunks'
// changes at or before it on the way.
void advance_clock(TempoClock& clock, const std::vector<TempoChange>& changes, std::uint64_t x) {
    for (; clock.next_change < changes.size() && changes[clock.next_change].time <= x; ++clock.next_change) {
        const TempoChange& change = changes[clock.next_change];
        clock.sum += Uint128{change.time - clock.at} * clock.tempo;
        clock.at = change.time;
        clock.tempo = change.tempo;
    }
    clock.sum += Uint128{x - clock.at} * clock.tempo;
    clock.at = x;
}

// Returns the position of the chunk's tick `x`: its time in the song in
// 64ths of a quarter note at the reference tempo, rounded half up. While no
// tempo was met, N counts ticks at the reference, whatever it turns out to be.
Uint128 position(MelodyState& m, std::uint64_t x) {
    advance_clock(m.clock, m.earlier_changes, x);
    const std::uint64_t division = run_state.division != 0 ? run_state.division : 1u;
    const std::uint64_t reference = m.reference != 0 ? m.reference : 1u;
    const Uint128 numerator = 128 * m.clock.sum + division * reference;
    const std::uint64_t denominator = 2 * division * reference;
    // A 64-bit division where the sum allows it, as in every song of normal
    // length (g++ 12 -O2, walk_bench melody on a 16 MB track: 83.6 ms with
    // the 128-bit division alone, 75.1 ms with this).
    if (numerator >> 64 == 0) return static_cast<std::uint64_t>(numerator) / denominator;
    return numerator / denominator;
}

// Writes `count` times the name of `note` at length value `length`, each
// with the octave and length tokens that are due.
void write_names(MelodyState& m, std::uint8_t note, Uint128 count, int length) {
    const int octave = snd_octave(note);
    for (; count != 0; --count) {
        snd_note_tokens(run_state.snd, octave != m.octave_in_file, octave, length != m.length_in_file, length,
                        note_name(note % 12));
        m.octave_in_file = octave;
        m.length_in_file = length;
    }
}

// Writes the kept note up to position `end`, from the tune's time on and
// at least a 64th: whole quarters, then the remainder. A remainder of 63
// has no length value of its own and is written as a quarter; the 64th it
// runs over is taken back from what follows.
void write_kept_note(MelodyState& m, Uint128 end) {
    const std::uint8_t note = static_cast<std::uint8_t>(m.kept_key);
    const Uint128 n = end > m.tune_time ? end - m.tune_time : 1;
    m.kept_sounding = false;
    if (n > longest_written * quarter) {
        write_names(m, note, longest_written, 1);
        m.tune_time = end;
        return;
    }
    const unsigned remainder = static_cast<unsigned>(n % quarter);
    write_names(m, note, n / quarter, 1);
    if (remainder != 0) write_names(m, note, 1, remainder == quarter - 1 ? 1 : static_cast<int>(quarter - remainder));
    m.tune_time += remainder == quarter - 1 ? n + 1 : n;
}

// Writes a rest of `n` 64ths, n above 0, by the maximum pause: none at 65;
// a rest longer than a maximum pause from 1 to 64 allows as that one value;
// else whole, in quarters (P0) and a remainder.
void write_rest(Uint128 n) {
    const int max_pause = run_state.options.max_pause;
    if (max_pause == 65) return;
    if (max_pause > 0 && n > static_cast<unsigned>(quarter - max_pause)) return snd_pause(run_state.snd, max_pause);
    n = std::min<Uint128>(n, longest_written * quarter);
    for (Uint128 quarters = n / quarter; quarters != 0; --quarters) snd_pause(run_state.snd, 0);
    if (n % quarter != 0) snd_pause(run_state.snd, static_cast<int>(quarter - n % quarter));
}

// Makes `key`'s first note still sounding of those that started at the
// pending tick the kept note: the one before it, if it still sounds, ends
// there, and the rest up to it is written. The tune's time starts at the
// first kept note.
void keep(MelodyState& m, std::uint16_t key) {
    const Uint128 start = position(m, m.pending_tick);
    if (m.kept_sounding) write_kept_note(m, start);
    if (!m.tune_started) {
        m.tune_started = true;
        m.tune_time = start;
    } else if (start > m.tune_time) {
        write_rest(start - m.tune_time);
        m.tune_time = start;
    }
    const KeyCount& k = m.keys[key];
    m.kept_sounding = true;
    m.kept_key = key;
    m.kept_ahead = k.sounding - k.at_tick;
}

// Decides the pending tick: the highest of its notes that did not end at
// it is kept, the first in the file of equal ones. A key's notes that ended
// at the tick are its first ones there.
void decide_pending(MelodyState& m) {
    int best = -1;
    for (const std::uint16_t key : m.pending) {
        KeyCount& k = m.keys[key];
        if (k.ended_at_tick != 0) {
            --k.ended_at_tick;
            continue;
        }
        if (best < 0 || (key & 0xFF) > (best & 0xFF)) best = key;
    }
    if (best >= 0) keep(m, static_cast<std::uint16_t>(best));
    for (const std::uint16_t key : m.pending) m.keys[key].at_tick = 0;
    m.pending.clear();
}

// Decides the pending tick once time has moved past it, to the chunk's tick `now`.
void pass_time(MelodyState& m, std::uint64_t now) {
    if (!m.pending.empty() && now > m.pending_tick) decide_pending(m);
}

void start_note(MelodyState& m, std::uint16_t key, std::uint64_t now) {
    if (m.pending.empty()) m.pending_tick = now;
    m.pending.push_back(key);
    ++m.keys[key].sounding;
    ++m.keys[key].at_tick;
}

// Ends the earliest sounding note of `key`, if one sounds: an older one,
// which may be the kept note, or else one that started at this very tick
// and so is no note.
void end_note(MelodyState& m, std::uint16_t key, std::uint64_t now) {
    KeyCount& k = m.keys[key];
    if (k.sounding == 0) return;
    --k.sounding;
    if (k.sounding < k.at_tick) {
        --k.at_tick;
        ++k.ended_at_tick;
        return;
    }
    if (!m.kept_sounding || key != m.kept_key) return;
    if (m.kept_ahead != 0)
        --m.kept_ahead;
    else
        write_kept_note(m, position(m, now));
}

}  // namespace

void melody_tempo(std::uint32_t tempo) {
    if (tempo == 0) return;
    MelodyState& m = run_state.melody;
    const std::uint64_t now = chunk_time();
    if (!run_state.converting) {
        if (m.reference == 0) m.reference = tempo;
        m.earlier_changes.push_back({now, tempo});
        return;
    }
    // The converted chunk's own changes come at the time reached: the
    // earlier chunks' changes at the same time count as met before them.
    pass_time(m, now);
    advance_clock(m.clock, m.earlier_changes, now);
    if (m.reference == 0) {
        m.reference = tempo;
        m.clock.sum *= tempo;  // every tick so far went at the reference
    }
    m.clock.tempo = tempo;
}

void melody_chunk_start() {
    MelodyState& m = run_state.melody;
    // Of changes at the same time, the one met last is in force.
    std::stable_sort(m.earlier_changes.begin(), m.earlier_changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.time < b.time; });
    m.clock = TempoClock{};
    if (m.reference != 0) m.clock.tempo = m.reference;
    m.keys.assign(key_count, KeyCount{});
}

void melody_note(const MidiEvent& event) {
    const std::uint8_t channel = event.status & 0x0F;
    if (channel == drum_channel) return;
    MelodyState& m = run_state.melody;
    const std::uint64_t now = chunk_time();
    pass_time(m, now);
    const auto key = static_cast<std::uint16_t>(channel << 8 | event.data[0]);
    if (event.status >> 4 == 0x9 && event.data[1] != 0)
        start_note(m, key, now);
    else
        end_note(m, key, now);
}

void melody_chunk_end() {
    MelodyState& m = run_state.melody;
    const std::uint64_t now = chunk_time();
    pass_time(m, now);
    // Notes still pending started at the last tick and end there: no notes.
    if (m.kept_sounding) write_kept_note(m, position(m, now));
}
