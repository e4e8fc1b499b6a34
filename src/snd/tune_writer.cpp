#include "snd/tune_writer.h"

#include <algorithm>

#include "snd/snd_format.h"

namespace {

constexpr unsigned quarter = snd_grid;     // 64ths of a quarter note
constexpr unsigned longest_written = 256;  // quarters: a longer rest or note is cut to this

// Returns the time of the next change that `clock` meets, of the earlier
// chunks or of the converted one; no_change for none.
std::uint64_t next_change_time(const TuneWriter& w, const TempoClock& clock) {
    const std::uint64_t earlier =
        clock.next_earlier < w.earlier_changes.size() ? w.earlier_changes[clock.next_earlier].time : no_change;
    const std::uint64_t own = clock.next_own < w.own_changes.size() ? w.own_changes[clock.next_own].time : no_change;
    return std::min(earlier, own);
}

// Moves `clock` on to the chunk's tick `x`, meeting the changes at or before
// it on the way: of the changes at one time, the earlier chunks' first, as
// they were met before the converted chunk's.
void run_clock_to(const TuneWriter& w, TempoClock& clock, std::uint64_t x) {
    while (clock.next_time <= x) {
        const bool earlier_next = clock.next_earlier < w.earlier_changes.size() &&
                                  w.earlier_changes[clock.next_earlier].time == clock.next_time;
        const TempoChange& change =
            earlier_next ? w.earlier_changes[clock.next_earlier] : w.own_changes[clock.next_own];
        clock.sum += Uint128{change.time - clock.at} * clock.tempo;
        clock.at = change.time;
        clock.tempo = change.tempo;
        ++(earlier_next ? clock.next_earlier : clock.next_own);
        clock.next_time = next_change_time(w, clock);
    }
    clock.sum += Uint128{x - clock.at} * clock.tempo;
    clock.at = x;
}

// Sets the reference tempo R, 0 while it is the first tempo, not met yet:
// until then N counts ticks, and R as 1 gives the same positions.
void set_reference(TuneWriter& w, std::uint32_t reference) {
    w.reference = reference;
    const std::uint64_t r = reference != 0 ? reference : 1u;
    w.half_grid_step = w.ticks_per_quarter * r;
    w.grid_step = 2 * w.half_grid_step;
}

// Returns the position of the chunk's tick `x`, not before any asked for
// already: its time in the song in 64ths of a quarter note at the reference
// tempo, rounded half up. A kept note that the next one cuts ends where that
// one starts: the position asked for last is kept.
Uint128 position(TuneWriter& w, std::uint64_t x) {
    if (x == w.placed_tick) return w.placed;
    run_clock_to(w, w.clock, x);
    const Uint128 numerator = 128 * w.clock.sum + w.half_grid_step;
    // A 64-bit division where the sum allows it, as in every song of normal
    // length (g++ 12 -O2, walk_bench melody on a 16 MB track: 83.6 ms with
    // the 128-bit division alone, 75.1 ms with this).
    w.placed_tick = x;
    w.placed = numerator >> 64 == 0 ? static_cast<std::uint64_t>(numerator) / w.grid_step : numerator / w.grid_step;
    return w.placed;
}

// Writes `count` times the name of note `number` at length value `length`
// into `snd`, each with the octave and length tokens that are due.
void write_names(TuneWriter& w, OutBuffer& snd, std::uint8_t number, unsigned count, int length) {
    for (; count != 0; --count) snd_note_tokens(snd, w.in_file, number, length, changed_tokens(w.in_file, number, length));
}

// Writes note `number` into `snd` up to position `end`, from the tune's
// time on and at least a 64th: whole quarters, then the remainder.
void write_names_to(TuneWriter& w, OutBuffer& snd, std::uint8_t number, Uint128 end) {
    const Uint128 wide = end > w.tune_time ? end - w.tune_time : 1;
    if (wide > longest_written * quarter) {
        write_names(w, snd, number, longest_written, 1);
        w.tune_time = end;
        return;
    }
    const auto n = static_cast<unsigned>(wide);
    const unsigned remainder = n % quarter;
    write_names(w, snd, number, n / quarter, 1);
    if (remainder != 0) write_names(w, snd, number, 1, static_cast<int>(quarter - remainder));
    // A remainder of 63 is written as L1, a whole quarter: the 64th it runs
    // over is taken back from what follows.
    w.tune_time += remainder == quarter - 1 ? n + 1 : n;
}

// Writes a rest of `n` 64ths, n above 0, by the maximum pause: none at 65;
// a rest longer than a maximum pause from 1 to 64 allows as that one value;
// else whole, in quarters (P0) and a remainder.
void write_rest(const TuneOutput& out, Uint128 n) {
    const int max_pause = out.max_pause;
    if (max_pause == no_pause) return;
    if (max_pause > 0 && n > static_cast<unsigned>(quarter - max_pause)) return snd_pause(out.snd, max_pause);
    n = std::min<Uint128>(n, longest_written * quarter);
    for (Uint128 quarters = n / quarter; quarters != 0; --quarters) snd_pause(out.snd, 0);
    if (n % quarter != 0) snd_pause(out.snd, static_cast<int>(quarter - n % quarter));
}

// Moves the tune's time on to position `start`, where note `number` starts:
// by the rest up to it; where no rest comes between, by a rest of a 64th
// when the note written before, of the same number, ended at a whole
// quarter (L1), so that the note is heard struck again.
void write_gap(TuneWriter& w, const TuneOutput& out, std::uint8_t number, Uint128 start) {
    if (start > w.tune_time) {
        write_rest(out, start - w.tune_time);
        w.tune_time = start;
    } else if (number == w.number_written && w.in_file.length == 1 && out.max_pause != no_pause) {
        snd_pause(out.snd, snd_grid);
        w.tune_time += 1;
    }
}

}  // namespace

std::uint32_t tune_reference(TuneWriter& w, std::uint64_t start) {
    run_clock_to(w, w.clock, start);
    return w.first_tempo != 0 ? w.clock.tempo : 0;
}

void tune_earlier_tempo(TuneWriter& w, std::uint64_t now, std::uint32_t tempo) {
    if (w.first_tempo == 0) w.first_tempo = tempo;
    w.earlier_changes.push_back({now, tempo});
}

void tune_own_tempo(TuneWriter& w, std::uint64_t now, std::uint32_t tempo) {
    if (w.first_tempo == 0) {
        // Every tick so far went at the first tempo.
        w.first_tempo = tempo;
        w.clock.sum *= tempo;
        w.clock.tempo = tempo;
        if (w.tune_started) set_reference(w, tempo);
    }
    // The changes the clock has met are not needed again: only those the
    // tune is still to meet are kept.
    if (w.clock.next_own == w.own_changes.size()) {
        w.own_changes.clear();
        w.clock.next_own = 0;
    }
    w.own_changes.push_back({now, tempo});
    w.clock.next_time = std::min(w.clock.next_time, now);
}

void tune_pass(TuneWriter& w, std::uint64_t tick) {
    if (tick > w.clock.at) run_clock_to(w, w.clock, tick);
}

void tune_chunk_start(TuneWriter& w, std::uint16_t division) {
    // Of changes at the same time, the one met last is in force.
    std::stable_sort(w.earlier_changes.begin(), w.earlier_changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.time < b.time; });
    w.clock = TempoClock{};
    if (w.first_tempo != 0) w.clock.tempo = w.first_tempo;
    w.clock.next_time = next_change_time(w, w.clock);
    w.ticks_per_quarter = division != 0 ? division : 1u;
}

void write_tune_note(TuneWriter& w, const TuneOutput& out, const KeptNote& note) {
    if (!w.tune_started) {
        set_reference(w, tune_reference(w, note.start));
        w.tune_started = true;
        w.tune_time = position(w, note.start);
    } else {
        write_gap(w, out, note.number, position(w, note.start));
    }
    write_names_to(w, out.snd, note.number, position(w, note.end));
    w.number_written = note.number;
}
