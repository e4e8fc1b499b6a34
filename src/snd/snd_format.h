// The SND file: a header and music-macro tokens on one line, no separators.
#pragma once

#include <cstdint>

struct OutBuffer;

// Written the moment the SND file is opened.
inline constexpr const char snd_header[] = "K1MN ";

// Lengths and rests count 64ths of a quarter note, down from snd_grid: the
// value v of an "L" or "P" token stands for snd_grid - v 64ths, so snd_grid
// is the shortest value, a length of 1 the longest and a rest of 0 a
// quarter or more.
inline constexpr int snd_grid = 64;

// The maximum pause (-p) that writes no "P" token at all.
inline constexpr int no_pause = 65;

// The names of the pitch classes 0 to 11, sharps only; each in three bytes,
// so that a writer may read two bytes of any name without measuring it.
inline constexpr char note_names[12][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// The empty name, in as many bytes, for "no note yet".
inline constexpr char no_note_name[3] = "";

// Returns the name of pitch class `pitch_class` (0 to 11), sharps only.
inline const char* note_name(unsigned pitch_class) { return note_names[pitch_class % 12]; }

// Returns the octave of note number `note` as the converter records it: note / 12.
inline int note_octave(unsigned note) { return static_cast<int>(note / 12); }

// Returns the number that the "O" token of octave `octave`, a note_octave(),
// carries: one less, so that note 60 is in octave 4.
inline int octave_token(int octave) { return octave - 1; }

// Returns the octave of note number `note` as the "O" token gives it.
inline int snd_octave(unsigned note) { return octave_token(note_octave(note)); }

// Appends the tokens of one note, each only where it is due: "O%d" with
// `octave`, "L%d" with `length`, then `name` ("%s"), which is one of
// note_names or no_note_name.
void snd_note_tokens(OutBuffer& snd, bool octave_due, int octave, bool length_due, int length, const char* name);
// Appends a rest, "P%d".
void snd_pause(OutBuffer& snd, int pause);
