// The SND file: a header and music-macro tokens on one line, no separators.
#pragma once

#include <cstdint>

struct OutBuffer;

// Written the moment the SND file is opened.
inline constexpr const char snd_header[] = "K1MN ";

// The names of the pitch classes 0 to 11, sharps only.
inline constexpr const char* note_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Returns the name of pitch class `pitch_class` (0 to 11), sharps only.
inline const char* note_name(unsigned pitch_class) { return note_names[pitch_class % 12]; }

// Appends one token: "O%d", "L%d", the note name ("%s"), "P%d".
void snd_octave(OutBuffer& snd, int octave);
void snd_length(OutBuffer& snd, int length);
void snd_note(OutBuffer& snd, const char* name);
void snd_pause(OutBuffer& snd, int pause);
