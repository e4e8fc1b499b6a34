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

// Returns the name of pitch class `pitch_class` (0 to 11), sharps only.
inline const char* note_name(unsigned pitch_class) { return note_names[pitch_class % 12]; }

// Returns the octave of note number `note` as the converter records it: note / 12.
inline int note_octave(unsigned note) { return static_cast<int>(note / 12); }

// Returns the number that the "O" token of octave `octave`, a note_octave(),
// carries: one less, so that note 60 is in octave 4.
inline int octave_token(int octave) { return octave - 1; }

// Returns the octave of note number `note` as the "O" token gives it.
inline int snd_octave(unsigned note) { return octave_token(note_octave(note)); }

// The octave and the length that the tokens written so far put in force:
// a note's "O" and "L" tokens need not repeat them.
struct TokensInForce {
    int octave = -1;  // the note_octave() of the "O" in force; -1: none
    int length = 0;   // the "L" value in force, 1 to 64; 0: none
};

// Which of a note's "O" and "L" tokens go before its name.
struct DueTokens {
    bool octave;
    bool length;
};

// Returns the tokens of note number `number` at length value `length` that
// differ from those in force.
inline DueTokens changed_tokens(const TokensInForce& in_force, unsigned number, int length) {
    return {note_octave(number) != in_force.octave, length != in_force.length};
}

// Appends the tokens of note number `number` at length value `length`, 1
// to 64: "O%d" and "L%d" as `due` says, then the note's name ("%s"). Both
// are in force afterwards.
void snd_note_tokens(OutBuffer& snd, TokensInForce& in_force, std::uint8_t number, int length, DueTokens due);
// Appends a rest, "P%d".
void snd_pause(OutBuffer& snd, int pause);
