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

TEST(SndTokens, NoteTokensAsPrintfWritesThemWhereDue) {
    const std::vector<int> lengths{-10, -9, 1, 9, 10, 64, 99, 100};
    std::vector<const char*> names(std::begin(note_names), std::end(note_names));
    names.push_back(no_note_name);
    for (bool octave_due : {false, true})
        for (bool length_due : {false, true}) {
            std::string expected;
            for (int octave : token_numbers())
                for (int length : lengths)
                    for (const char* name : names) {
                        if (octave_due) expected += printf_token('O', octave);
                        if (length_due) expected += printf_token('L', length);
                        expected += name;
                    }
            EXPECT_EQ(written([&](OutBuffer& snd) {
                          for (int octave : token_numbers())
                              for (int length : lengths)
                                  for (const char* name : names)
                                      snd_note_tokens(snd, octave_due, octave, length_due, length, name);
                      }),
                      expected)
                << "octave due " << octave_due << ", length due " << length_due;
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
