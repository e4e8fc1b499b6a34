// The SND file: a header and music-macro tokens on one line, no separators.
#pragma once

#include <cstdint>

struct OutBuffer;

// Written the moment the SND file is opened.
inline constexpr const char snd_header[] = "K1MN ";

// Returns the name of pitch class `pitch_class` (0 to 11), sharps only.
const char* note_name(unsigned pitch_class);

// Appends one token: "O%d", "L%d", the note name ("%s"), "P%d".
void snd_octave(OutBuffer& snd, int octave);
void snd_length(OutBuffer& snd, int length);
void snd_note(OutBuffer& snd, const char* name);
void snd_pause(OutBuffer& snd, int pause);
