#include "snd/snd_format.h"

#include "app/out_buffer.h"

// Appends a token letter followed by a number as "%d" writes it.
static void snd_numbered(OutBuffer& snd, char letter, int value) {
    if (value < 0 || value > 99) {
        out_char(snd, letter);
        out_int(snd, value);
        return;
    }
    // Lengths, octaves and most pauses: one or two digits, written without a branch on which.
    const bool two_digits = value >= 10;
    char* p = out_reserve(snd, 3);
    p[0] = letter;
    p[1] = static_cast<char>('0' + (two_digits ? value / 10 : value));
    p[2] = static_cast<char>('0' + value % 10);
    out_advance(snd, two_digits ? 3 : 2);
}

void snd_octave(OutBuffer& snd, int octave) { snd_numbered(snd, 'O', octave); }
void snd_length(OutBuffer& snd, int length) { snd_numbered(snd, 'L', length); }
void snd_note(OutBuffer& snd, const char* name) {
    // One or two letters: copied byte by byte rather than measured and copied.
    for (; *name != '\0'; ++name) out_char(snd, *name);
}
void snd_pause(OutBuffer& snd, int pause) { snd_numbered(snd, 'P', pause); }
