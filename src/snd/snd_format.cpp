#include "snd/snd_format.h"

#include <array>

#include "files/out_buffer.h"

namespace {

// Octaves, lengths and pauses are short numbers: every token with a number
// from -9 to 99 is put together from a table, the rest written by out_int.
constexpr int smallest_small = -9, largest_small = 99;
constexpr int longest_small_token = 3;  // "O-1", "L64"
bool is_small(int value) { return value >= smallest_small && value <= largest_small; }

// The "%d" text of a number from -9 to 99, one or two characters; in four
// bytes, so that a copy of it stays in a register.
struct alignas(4) NumberText {
    char text[2];
    std::uint8_t length;
};

constexpr std::array<NumberText, largest_small - smallest_small + 1> make_number_texts() {
    std::array<NumberText, largest_small - smallest_small + 1> texts{};
    for (int value = smallest_small; value <= largest_small; ++value) {
        const int magnitude = value < 0 ? -value : value;
        NumberText& t = texts[static_cast<std::size_t>(value - smallest_small)];
        if (value < 0) t.text[t.length++] = '-';
        if (magnitude >= 10) t.text[t.length++] = static_cast<char>('0' + magnitude / 10);
        t.text[t.length++] = static_cast<char>('0' + magnitude % 10);
    }
    return texts;
}
constexpr auto number_texts = make_number_texts();

// Returns the text of `value`, -9 to 99.
NumberText small_number(int value) { return number_texts[static_cast<std::size_t>(value - smallest_small)]; }

// Puts `letter` and `number` at `at` and returns the token's length. The
// length is looked up, not branched on: whether a number has one character
// or two follows the music.
std::size_t put_token(char* at, char letter, NumberText number) {
    at[0] = letter;
    at[1] = number.text[0];
    at[2] = number.text[1];
    return 1u + number.length;
}

// Appends a token letter followed by a number as "%d" writes it.
void put_numbered(OutBuffer& snd, char letter, int value) {
    if (!is_small(value)) {
        out_char(snd, letter);
        out_int(snd, value);
        return;
    }
    char* at = out_reserve(snd, longest_small_token);
    out_advance(snd, put_token(at, letter, small_number(value)));
}

}  // namespace

void snd_note_tokens(OutBuffer& snd, TokensInForce& in_force, std::uint8_t number, int length, DueTokens due) {
    in_force = {note_octave(number), length};
    const int octave = octave_token(in_force.octave);
    const bool octave_due = due.octave, length_due = due.length;
    const char* name = note_name(number % 12);
    if (!is_small(octave) || !is_small(length)) {
        if (octave_due) put_numbered(snd, 'O', octave);
        if (length_due) put_numbered(snd, 'L', length);
        out_str(snd, name);
        return;
    }
    // Everything is read before the first byte is written: the compiler must
    // otherwise assume that writing a char may change the tables and reload.
    const NumberText octave_text = small_number(octave), length_text = small_number(length);
    const char name_text[2] = {name[0], name[1]};  // every name has two bytes to read
    const std::size_t name_length = std::size_t{name_text[0] != '\0'} + (name_text[1] != '\0');
    // Each token is put in place and kept only when due, without a branch:
    // which tokens a note needs follows the music and would be mispredicted.
    char* const start = out_reserve(snd, 2 * longest_small_token + 2);
    char* at = start;
    at += put_token(at, 'O', octave_text) * octave_due;
    at += put_token(at, 'L', length_text) * length_due;
    at[0] = name_text[0];
    at[1] = name_text[1];
    out_advance(snd, static_cast<std::size_t>(at - start) + name_length);
}

void snd_pause(OutBuffer& snd, int pause) { put_numbered(snd, 'P', pause); }
