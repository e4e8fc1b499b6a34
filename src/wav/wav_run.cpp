#include "wav/wav_run.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "app/messages.h"
#include "console/console_text.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/same_file.h"
#include "wav/snd_reader.h"
#include "wav/wav_format.h"
#include "wav/wav_messages.h"
#include "wav/wav_render.h"

namespace {

constexpr unsigned default_tempo = 120, slowest_tempo = 20, fastest_tempo = 600;
// Samples rendered and written at a time.
constexpr std::size_t block_samples = 1 << 14;

struct WavCommand {
    unsigned tempo = default_tempo;  // quarter notes a minute
    const char* input = nullptr;
    const char* output = nullptr;
};

// Reads a tempo, a whole number of 20 to 600 and nothing else; false for anything else.
bool parse_tempo(const char* text, unsigned& tempo) {
    unsigned value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && value <= fastest_tempo; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
    if (p == text || *p != '\0' || value < slowest_tempo || value > fastest_tempo) return false;
    tempo = value;
    return true;
}

// Parses the command line into `command`; false, after printing why where
// there is something to say, when it is anything but [-b TEMPO] and two paths.
bool parse_command_line(int argc, const char* const* argv, WavCommand& command, const Console& console) {
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-b") == 0) {
            if (i + 1 < argc && parse_tempo(argv[++i], command.tempo)) continue;
            own_printf(console, msg_wav_bad_tempo);
            return false;
        }
        if (arg[0] == '-' && arg[1] != '\0') {
            own_printf(console, msg_unknown_option, arg);
            return false;
        }
        if (paths == 2) return false;
        (paths++ == 0 ? command.input : command.output) = arg;
    }
    return paths == 2;
}

// Returns the console text that names `error`.
const char* reason(SndError error) {
    switch (error) {
    case SndError::not_snd: return msg_wav_not_snd;
    case SndError::unknown_character: return msg_wav_unknown_character;
    case SndError::no_number: return msg_wav_no_number;
    case SndError::octave_out_of_range: return msg_wav_octave_out_of_range;
    case SndError::length_out_of_range: return msg_wav_length_out_of_range;
    case SndError::pause_out_of_range: return msg_wav_pause_out_of_range;
    case SndError::none: break;
    }
    return "";
}

// Reads `input` whole into `text`, refusing an `output` that names the same
// file; false after printing why.
bool read_input(const char* input, const char* output, std::string& text, const Console& console) {
    std::FILE* stream = std::fopen(input, "rb");
    if (stream == nullptr) {
        own_printf(console, msg_cannot_open, input);
        return false;
    }
    const bool same = is_same_file(stream, output);
    const bool read = !same && read_whole(stream, text);
    std::fclose(stream);
    if (same)
        own_printf(console, msg_wav_same_file, output);
    else if (!read)
        own_printf(console, msg_wav_cannot_read, input);
    return read;
}

// Writes the header and then the samples of `tune`, block by block.
bool write_samples(OutputFile& out, const Tune& tune, unsigned tempo, std::uint32_t samples) {
    const auto header = wav_header(samples);
    bool written = output_write(out, header.data(), header.size());
    TuneRenderer renderer{&tune, tempo};
    std::int16_t block[block_samples];
    std::uint8_t bytes[block_samples * wav_bytes_per_sample];
    for (std::size_t n; written && (n = render_samples(renderer, block, block_samples)) > 0;) {
        store_samples(block, n, bytes);
        written = output_write(out, bytes, n * wav_bytes_per_sample);
    }
    return written;
}

// Writes `tune` as the WAV file `path` of `samples` samples; false when it cannot be written whole.
bool write_wav(const char* path, const Tune& tune, unsigned tempo, std::uint32_t samples) {
    OutputFile out;
    if (!output_open(out, path)) return false;
    if (!write_samples(out, tune, tempo, samples)) {
        output_abort(out);
        return false;
    }
    return output_commit(out);
}

// Renders the SND file named on the command line as its WAV file; returns the exit status.
int render_files(const WavCommand& command, const Console& console) {
    std::string text;
    if (!read_input(command.input, command.output, text, console)) return wav_failed;
    const SndReading reading = read_snd(text.data(), text.size());
    if (reading.error != SndError::none) {
        own_printf(console, msg_wav_at, command.input, reading.offset, reason(reading.error));
        return wav_failed;
    }
    const std::uint64_t samples = sample_at(reading.tune.length, command.tempo);
    if (samples > wav_max_samples) {
        own_printf(console, msg_wav_too_long, command.input, command.tempo);
        return wav_failed;
    }
    if (!write_wav(command.output, reading.tune, command.tempo, static_cast<std::uint32_t>(samples))) {
        own_printf(console, msg_cannot_write, command.output);
        return wav_failed;
    }
    const unsigned long long tenths = (samples * 10 + wav_sample_rate / 2) / wav_sample_rate;
    own_printf(console, msg_wav_done, command.input, command.output, reading.tune.notes, tenths / 10, tenths % 10);
    return wav_ok;
}

// Runs the program on its command line; returns the exit status.
int run_wav(int argc, const char* const* argv, const Console& console) {
    WavCommand command;
    if (!parse_command_line(argc, argv, command, console)) {
        own_printf(console, msg_wav_usage);
        return wav_usage;
    }
    try {
        return render_files(command, console);
    } catch (const std::bad_alloc&) {
        own_printf(console, msg_wav_no_memory, command.input);
        return wav_failed;
    }
}

}  // namespace

int wav_program(int argc, const char* const* argv, std::FILE* console) {
    const int status = run_wav(argc, argv, console_of(console));
    // The WAV file is written either way; a lost report makes the run a failure.
    return console_written(console) || status != wav_ok ? status : wav_failed;
}
