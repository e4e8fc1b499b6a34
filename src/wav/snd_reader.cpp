#include "wav/snd_reader.h"

#include <algorithm>
#include <cstring>

#include "snd/snd_format.h"

namespace {

// Digits beyond every range are not added up: a long run of them stays out of range.
constexpr long number_cap = 1000;

// The reading of one SND text: where it stands and what is in force.
struct SndScan {
    const char* text;
    std::size_t size;
    std::size_t at;
    SndReading& reading;
    int octave = 4;        // the octave token in force
    int length = snd_grid;  // the length in force, in 64ths
};

// Records `error` at `offset`; returns false so callers can end with it.
bool fail(SndScan& s, SndError error, std::size_t offset) {
    s.reading.error = error;
    s.reading.offset = offset;
    return false;
}

// True for the ASCII digits, whatever the locale says.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns how many 64ths a length or pause value lasts. Values count down
// to snd_grid, which the converter writes for anything shorter than a 64th:
// it lasts a 64th, as the value before it does, so that no note is lost.
int value_length(long value) { return value == snd_grid ? 1 : static_cast<int>(snd_grid - value); }

// Reads the number at s.at, an optional "-" and digits, for the token whose
// letter is at `letter`; false when it has no digits.
bool read_number(SndScan& s, std::size_t letter, long& value) {
    const bool negative = s.at < s.size && s.text[s.at] == '-';
    if (negative) ++s.at;
    const std::size_t digits = s.at;
    for (value = 0; s.at < s.size && is_digit(s.text[s.at]); ++s.at)
        value = std::min(value * 10 + (s.text[s.at] - '0'), number_cap);
    if (s.at == digits) return fail(s, SndError::no_number, letter);
    if (negative) value = -value;
    return true;
}

// Reads the number of the token at `letter` and checks that it lies in [low, high].
bool read_value(SndScan& s, std::size_t letter, long low, long high, SndError out_of_range, long& value) {
    if (!read_number(s, letter, value)) return false;
    return (value >= low && value <= high) || fail(s, out_of_range, letter);
}

// Appends a note, or a rest, of `length` 64ths to the tune.
void add_sound(SndScan& s, int note, int length) {
    Tune& tune = s.reading.tune;
    tune.sounds.push_back({static_cast<std::int16_t>(note), static_cast<std::uint8_t>(length)});
    tune.length += static_cast<std::uint64_t>(length);
    if (note != rest) ++tune.notes;
}

// Returns the pitch class whose name starts at `at`, the longest name that
// fits ("C#" before "C"), and sets `size` to the name's length; -1 for none.
int pitch_class_at(const SndScan& s, std::size_t at, std::size_t& size) {
    int found = -1;
    size = 0;
    for (int pitch_class = 0; pitch_class < 12; ++pitch_class) {
        const std::size_t length = std::strlen(note_names[pitch_class]);
        if (length > size && length <= s.size - at && std::memcmp(s.text + at, note_names[pitch_class], length) == 0) {
            found = pitch_class;
            size = length;
        }
    }
    return found;
}

// Reads the note name at `at`, if there is one, as a note of the octave and length in force.
bool read_note(SndScan& s, std::size_t at) {
    std::size_t size;
    const int pitch_class = pitch_class_at(s, at, size);
    if (pitch_class < 0) return fail(s, SndError::unknown_character, at);
    add_sound(s, 12 * (s.octave + 1) + pitch_class, s.length);
    s.at = at + size;
    return true;
}

// Reads the token, or the whitespace, at s.at; false after recording an error.
bool read_token(SndScan& s) {
    const std::size_t at = s.at++;
    long value;
    switch (s.text[at]) {
    case ' ':
    case '\t':
    case '\r':
    case '\n': return true;
    case 'O':
        if (!read_value(s, at, -1, 20, SndError::octave_out_of_range, value)) return false;
        s.octave = static_cast<int>(value);
        return true;
    case 'L':
        if (!read_value(s, at, 1, snd_grid, SndError::length_out_of_range, value)) return false;
        // Every note of a quarter or longer was written as L1.
        s.length = value == 1 ? snd_grid : value_length(value);
        return true;
    case 'P':
        if (!read_value(s, at, 0, snd_grid, SndError::pause_out_of_range, value)) return false;
        add_sound(s, rest, value_length(value));
        return true;
    default: return read_note(s, at);
    }
}

}  // namespace

SndReading read_snd(const char* text, std::size_t size) {
    SndReading reading;
    const std::size_t header = std::strlen(snd_header);
    if (size < header || std::memcmp(text, snd_header, header) != 0) {
        reading.error = SndError::not_snd;
        return reading;
    }
    SndScan s{text, size, header, reading};
    while (s.at < size && read_token(s)) {}
    return reading;
}
