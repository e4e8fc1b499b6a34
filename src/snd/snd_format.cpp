#include "snd/snd_format.h"

#include "app/out_buffer.h"

namespace {

// Octaves, lengths and pauses are a few digits: every token with a number
// from -99 to 99 is written in place by put_token, the rest by out_int.
constexpr int longest_small_token = 4;  // "O-99"
bool is_small(int value) { return value >= -99 && value <= 99; }

// Puts `letter` and `value` (-99 to 99) as "%d" writes it at `at`, then
// returns the token's length: computed, not branched on, since one or two
// digits follow the music.
std::size_t put_token(char* at, char letter, int value) {
    const bool negative = value < 0;
    const auto magnitude = static_cast<unsigned>(negative ? -value : value);
    const bool two_digits = magnitude >= 10;
    at[0] = letter;
    at[1] = '-';
    char* digits = at + 1 + negative;
    digits[0] = static_cast<char>('0' + (two_digits ? magnitude / 10 : magnitude));
    digits[1] = static_cast<char>('0' + magnitude % 10);
    return 2u + negative + two_digits;
}

// Appends a token letter followed by a number as "%d" writes it.
void put_numbered(OutBuffer& snd, char letter, int value) {
    if (!is_small(value)) {
        out_char(snd, letter);
        out_int(snd, value);
        return;
    }
    char* at = out_reserve(snd, longest_small_token);
    out_advance(snd, put_token(at, letter, value));
}

// Returns the length of `name`, one of note_names or no_note_name.
std::size_t name_length(const char* name) { return std::size_t{name[0] != '\0'} + (name[1] != '\0'); }

}  // namespace

void snd_note_tokens(OutBuffer& snd, bool octave_due, int octave, bool length_due, int length, const char* name) {
    if (!is_small(octave) || !is_small(length)) {
        if (octave_due) put_numbered(snd, 'O', octave);
        if (length_due) put_numbered(snd, 'L', length);
        out_str(snd, name);
        return;
    }
    // Each token is put in place and kept only when due, without a branch:
    // which tokens a note needs follows the music and would be mispredicted.
    char* const start = out_reserve(snd, 2 * longest_small_token + 2);
    char* at = start;
    at += put_token(at, 'O', octave) * octave_due;
    at += put_token(at, 'L', length) * length_due;
    at[0] = name[0];
    at[1] = name[1];
    out_advance(snd, static_cast<std::size_t>(at - start) + name_length(name));
}

void snd_pause(OutBuffer& snd, int pause) { put_numbered(snd, 'P', pause); }
