// Reading an SND file into the tune it holds: the header "K1MN ", then
// octave ("O"), length ("L") and pause ("P") tokens with their numbers and
// note names, whitespace between tokens skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The note number of a rest.
inline constexpr std::int16_t rest = -1;

// One note or rest of a tune.
struct Sound {
    std::int16_t note;    // 12 * (octave token + 1) + pitch class, 0 to 263 (60 is O4 C); or `rest`
    std::uint8_t length;  // in 64ths of a quarter note, 1 to 64
};

struct Tune {
    std::vector<Sound> sounds;
    std::uint64_t length = 0;  // in 64ths of a quarter note, every sound together
    std::size_t notes = 0;     // the sounds that are not rests
};

// Why an SND file could not be read.
enum class SndError {
    none,
    not_snd,              // it does not begin with "K1MN "
    unknown_character,    // a character that begins no token
    no_number,            // an "O", "L" or "P" without its number
    octave_out_of_range,  // not -1 to 20
    length_out_of_range,  // not 1 to 64
    pause_out_of_range,   // not 0 to 64
};

struct SndReading {
    Tune tune;  // complete only when there is no error
    SndError error = SndError::none;
    std::size_t offset = 0;  // the byte where the error lies: the token's letter, or the character
};

// Reads the SND file in text[0..size). Before the first "O" the octave token
// is 4, before the first "L" the length is 1. A length or pause value v
// lasts (64 - v) 64ths of a quarter note, except that a length of 1 lasts a
// whole quarter and the value 64, the shortest, lasts a 64th.
SndReading read_snd(const char* text, std::size_t size);
