// The SND token writers, byte for byte against printf.
#include "snd/snd_format.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "files/out_buffer.h"
#include "run_harness.h"

namespace {

// Returns what printf writes for "<letter>%d".
std::string printf_token(char letter, int value) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%c%d", letter, value);
    return std::string(text, static_cast<std::size_t>(n));
}

// Returns what `steps` append to an SND buffer of 32 bytes (the least that
// out_int's reserve allows), drained to memory: the tokens straddle many drains.
std::string written(const std::function<void(OutBuffer&)>& steps) {
    return captured([&](std::FILE* sink) {
               OutBuffer snd;
               out_open(snd, sink, 32);
               steps(snd);
               return out_flush(snd) ? 0 : 1;
           })
        .out;
}

// Numbers inside the table of short texts (-9 to 99), at its edges and far outside.
std::vector<int> token_numbers() {
    std::vector<int> numbers{INT32_MIN, -32768, -1000, 100, 101, 999, 1000, 32767, INT32_MAX};
    for (int n = -12; n <= 102; ++n) numbers.push_back(n);
    return numbers;
}

// Every note number at lengths from the longest to the shortest, with every
// choice of tokens due; the octave and length written last are in force.
TEST(SndTokens, NoteTokensAsPrintfWritesThemWhereDue) {
    for (bool octave_due : {false, true})
        for (bool length_due : {false, true}) {
            std::string expected;
            TokensInForce in_force;
            const std::string said = written([&](OutBuffer& snd) {
                for (unsigned number = 0; number < 256; ++number)
                    for (int length : {1, 9, 10, 63, 64}) {
                        if (octave_due) expected += printf_token('O', static_cast<int>(number / 12) - 1);
                        if (length_due) expected += printf_token('L', length);
                        expected += note_names[number % 12];
                        snd_note_tokens(snd, in_force, static_cast<std::uint8_t>(number), length, {octave_due, length_due});
                        EXPECT_EQ(in_force.octave, static_cast<int>(number / 12));
                        EXPECT_EQ(in_force.length, length);
                    }
            });
            EXPECT_EQ(said, expected) << "octave due " << octave_due << ", length due " << length_due;
        }
}

TEST(SndTokens, PausesAsPrintfWritesThem) {
    std::string expected;
    for (int pause : token_numbers()) expected += printf_token('P', pause);
    EXPECT_EQ(written([](OutBuffer& snd) {
                  for (int pause : token_numbers()) snd_pause(snd, pause);
              }),
              expected);
}

}  // namespace
