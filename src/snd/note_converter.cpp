#include "snd/note_converter.h"

#include <algorithm>

#include "app/run_state.h"
#include "snd/snd_format.h"

void held_add(HeldNoteList& list, std::uint8_t note) {
    if (list.count < HeldNoteList::capacity) list.notes[list.count++] = note;
}

bool held_remove(HeldNoteList& list, std::uint8_t note) {
    std::uint8_t* end = list.notes + list.count;
    std::uint8_t* found = std::find(list.notes, end, note);
    if (found == end) return false;
    std::copy(found + 1, end, found);
    --list.count;
    return true;
}

std::int32_t quantize(std::uint32_t span) {
    // A division of 0 would divide by zero; such a file is timed as if it were 1.
    std::uint32_t division = run_state.division != 0 ? run_state.division : 1u;
    std::uint32_t sixty_fourths = span * 64u / division;
    return static_cast<std::int32_t>(64u - sixty_fourths);
}

// Returns `value` limited to the lengths the SND format knows, 1 to 64.
static std::int32_t clamp_length(std::int32_t value) { return std::clamp(value, 1, 64); }

static std::int16_t octave_of(std::uint8_t note) { return static_cast<std::int16_t>(note / 12); }

// The steps that may write are kept out of line (noinline): note_on and
// note_off run for every note followed and then save fewer registers.

// Writes the tokens of the latest note, held since its note-on `span` ticks
// ago: the octave recorded, the length, the name.
[[gnu::noinline]] static void write_held_note(const ConverterState& s, std::uint32_t span) {
    snd_octave(run_state.snd, s.octave - 1);
    snd_length(run_state.snd, clamp_length(quantize(span)));
    snd_note(run_state.snd, s.last_name);
}

// Chord mode: another note is sounding, so the latest note is written now,
// with the span since its note-on, and held until its own note-off.
static void hold_latest_note(ConverterState& s, std::uint8_t note, std::uint32_t now) {
    std::uint32_t span = now - s.last_on_time;
    if (span == 0) return;
    if (s.octave == -1) s.octave = octave_of(note);
    if (run_state.converting) write_held_note(s, span);
    s.octave = octave_of(note);
    held_add(s.held, s.last_note);
}

// Writes the rest since the latest note-off, floored at the maximum pause.
[[gnu::noinline]] static void write_rest(const ConverterState& s, std::uint32_t now) {
    std::uint32_t span = now - s.last_off_time;
    if (span == 0) return;
    std::int32_t value = std::max<std::int32_t>(quantize(span), run_state.options.max_pause);
    if (value <= 64 && run_state.converting) snd_pause(run_state.snd, value);
}

void note_on(std::uint8_t note) {
    ConverterState& s = run_state.converter;
    std::uint32_t now = run_state.tick_counter;
    ++s.active_notes;
    if (run_state.options.chord_mode && s.active_notes > 1)
        hold_latest_note(s, note, now);
    else if (s.off_seen)
        write_rest(s, now);
    s.last_name = note_name(note % 12);
    s.last_note = note;
    s.last_on_time = now;
}

// Writes an ended note: its octave and length where they differ from the
// ones recorded, then its name.
[[gnu::noinline]] static void write_note(const ConverterState& s, std::uint8_t note, std::int16_t octave, std::int32_t value) {
    if (octave != s.octave) snd_octave(run_state.snd, octave - 1);
    if (value != s.last_length) snd_length(run_state.snd, clamp_length(value));
    snd_note(run_state.snd, note_name(note % 12));
}

void note_off(std::uint8_t note) {
    ConverterState& s = run_state.converter;
    std::uint32_t now = run_state.tick_counter;
    if (run_state.converting) s.off_seen = true;
    s.last_off_time = now;
    --s.active_notes;
    if (s.held.count > 0 && held_remove(s.held, note) && run_state.options.chord_mode) return;
    std::uint32_t span = now - s.last_on_time;
    if (span == 0) return;
    std::int32_t value = quantize(span);
    std::int16_t octave = octave_of(note);
    if (run_state.converting) write_note(s, note, octave, value);
    // Recorded whether they changed or not: a walk that writes nothing takes
    // no branch on them.
    s.octave = octave;
    s.last_length = value;
}
