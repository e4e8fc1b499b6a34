#include "snd/snd_format.h"

#include "app/out_buffer.h"

// Appends a token letter followed by a number as "%d" writes it.
static void snd_numbered(OutBuffer& snd, char letter, int value) {
    out_char(snd, letter);
    out_int(snd, value);
}

void snd_octave(OutBuffer& snd, int octave) { snd_numbered(snd, 'O', octave); }
void snd_length(OutBuffer& snd, int length) { snd_numbered(snd, 'L', length); }
void snd_note(OutBuffer& snd, const char* name) {
    // One or two letters: copied byte by byte rather than measured and copied.
    for (; *name != '\0'; ++name) out_char(snd, *name);
}
void snd_pause(OutBuffer& snd, int pause) { snd_numbered(snd, 'P', pause); }
