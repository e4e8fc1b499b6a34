#include "snd/note_converter.h"

#include <algorithm>

#include "snd/snd_format.h"

namespace {

// Conditions that follow the music are joined with & on bools, not &&, on
// purpose throughout this file: && would branch, and mispredict.

// Returns `if_true` when `condition` holds, else `if_false`, computed without
// a branch: the conditions it serves follow the music and would be mispredicted.
template <class T>
T pick(bool condition, T if_true, T if_false) {
    const std::uint64_t mask = 0 - std::uint64_t{condition};
    const auto t = static_cast<std::uint64_t>(if_true), f = static_cast<std::uint64_t>(if_false);
    return static_cast<T>(f ^ ((t ^ f) & mask));
}

}  // namespace

void held_add(HeldNoteList& list, std::uint8_t note, bool when) {
    const bool room = when & (list.count < HeldNoteList::capacity);
    list.times_held[note] = static_cast<std::uint8_t>(list.times_held[note] + room);
    list.count = static_cast<std::uint16_t>(list.count + room);
}

bool held_remove(HeldNoteList& list, std::uint8_t note) {
    const bool found = list.times_held[note] != 0;
    list.times_held[note] = static_cast<std::uint8_t>(list.times_held[note] - found);
    list.count = static_cast<std::uint16_t>(list.count - found);
    return found;
}

std::int32_t quantize(std::uint32_t span, std::uint16_t division) {
    // A division of 0 would divide by zero; such a file is timed as if it were 1.
    const std::uint32_t ticks_per_quarter = division != 0 ? division : 1u;
    constexpr auto grid = static_cast<std::uint32_t>(snd_grid);
    std::uint32_t sixty_fourths = span * grid / ticks_per_quarter;
    return static_cast<std::int32_t>(grid - sixty_fourths);
}

// Returns `value` limited to the lengths the SND format knows, 1 to 64.
static std::int32_t clamp_length(std::int32_t value) { return std::clamp(value, 1, snd_grid); }

static std::int16_t octave_of(std::uint8_t note) { return static_cast<std::int16_t>(note_octave(note)); }

// Writes the tokens of the latest note, held since its note-on `span` ticks
// ago: its octave and its length, which are then in force, and its name.
static void write_held_note(ConverterState& s, const ConverterSettings& settings, OutBuffer& snd,
                            std::uint32_t span) {
    snd_note_tokens(snd, s.in_file, s.last_note, clamp_length(quantize(span, settings.division)), {true, true});
}

// Writes the rest since the latest note-off, floored at the maximum pause.
static void write_rest(const ConverterState& s, const ConverterSettings& settings, OutBuffer& snd,
                       std::uint32_t now) {
    std::uint32_t span = now - s.last_off_time;
    if (span == 0) return;
    std::int32_t value = std::max<std::int32_t>(quantize(span, settings.division), settings.max_pause);
    if (value <= snd_grid) snd_pause(snd, value);
}

// Writes what a note-on closes: the latest note when it is held (`holds`);
// else, when the note-on may close a rest (`may_rest`) and a note has ended,
// the rest since then.
static void write_before_note(ConverterState& s, const ConverterSettings& settings, OutBuffer& snd, bool holds,
                              bool may_rest, std::uint32_t now) {
    if (holds)
        write_held_note(s, settings, snd, now - s.last_on_time);
    else if (may_rest && s.off_seen)
        write_rest(s, settings, snd, now);
}

void note_on(ConverterState& s, const ConverterSettings& settings, OutBuffer& snd, std::uint32_t now,
             std::uint8_t note) {
    ++s.active_notes;
    // Chord mode with another note sounding: the latest note, while it still
    // sounds, is written now and held until its own note-off, unless it began
    // at this very tick; one that has ended was written at its note-off.
    // Without it, a rest is closed by the first note-on of a tick only: one
    // rest before a chord, not one for each of its notes.
    const bool chord = settings.chord_mode & (s.active_notes > 1);
    const bool new_tick = now != s.last_on_time;
    const bool holds = chord & s.last_sounding & new_tick;
    if (settings.converting) write_before_note(s, settings, snd, holds, !chord & new_tick, now);
    s.octave = pick(holds, octave_of(note), s.octave);
    held_add(s.held, s.last_note, holds);
    s.last_note = note;
    s.last_on_time = now;
    s.last_sounding = true;
}

// Writes the note a note-off ends, if it ends one (`ends_note`): its octave
// where it differs from the one recorded or the one in force, its length
// where the raw value differs from the one recorded or the clamped value from
// the one in force, then its name. Both are in force afterwards.
static void write_note(ConverterState& s, OutBuffer& snd, bool ends_note, std::uint8_t note, std::int16_t octave,
                       std::int32_t value) {
    if (!ends_note) return;
    const std::int32_t length = clamp_length(value);
    const DueTokens changed = changed_tokens(s.in_file, note, length);
    const bool octave_due = (octave != s.octave) | changed.octave, length_due = (value != s.last_length) | changed.length;
    snd_note_tokens(snd, s.in_file, note, length, {octave_due, length_due});
}

// Ends `note` for the chord-mode path: the latest note no longer sounds if it
// is this one. Returns whether the note was held, written at a note-on.
static bool end_chord_note(ConverterState& s, std::uint8_t note) {
    s.last_sounding &= note != s.last_note;
    return held_remove(s.held, note);
}

void note_off(ConverterState& s, const ConverterSettings& settings, OutBuffer& snd, std::uint32_t now,
              std::uint8_t note) {
    s.off_seen |= settings.converting;
    s.last_off_time = now;
    --s.active_notes;
    // Outside chord mode nothing is ever held, and whether the latest note
    // still sounds never counts.
    const bool written_at_note_on = settings.chord_mode && end_chord_note(s, note);
    const std::uint32_t span = now - s.last_on_time;
    const bool ends_note = !written_at_note_on & (span != 0);
    const std::int32_t value = quantize(span, settings.division);
    const std::int16_t octave = octave_of(note);
    if (settings.converting) write_note(s, snd, ends_note, note, octave, value);
    // Recorded whether they changed or not, and by selection: while nothing
    // is written, a note-off takes no branch that depends on the music.
    s.octave = pick(ends_note, octave, s.octave);
    s.last_length = pick(ends_note, value, s.last_length);
}
