#include "wav/wav_run.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "frame/companion.h"
#include "console/messages.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "snd/play_tempo.h"
#include "wav/snd_reader.h"
#include "wav/wav_format.h"
#include "wav/wav_messages.h"
#include "wav/wav_render.h"

namespace {

// Samples rendered and written at a time.
constexpr std::size_t block_samples = 1 << 14;

struct WavCommand {
    CompanionPaths paths;
    unsigned tempo = default_play_tempo;  // quarter notes a minute
};

// Reads a tempo, a whole number from the slowest to the fastest and nothing else; false for anything else.
bool parse_tempo(const char* text, unsigned& tempo) {
    unsigned value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && value <= fastest_play_tempo; ++p)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    if (p == text || *p != '\0' || value < slowest_play_tempo || value > fastest_play_tempo) return false;
    tempo = value;
    return true;
}

// Parses the command line into `command`; false, after printing why where
// there is something to say, when it is anything but [-b TEMPO] and two paths.
bool parse_wav(int argc, const char* const* argv, WavCommand& command, Console& console) {
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-b") == 0) {
            if (i + 1 < argc && parse_tempo(argv[++i], command.tempo)) continue;
            say(console, msg_wav_bad_tempo, slowest_play_tempo, fastest_play_tempo);
            return false;
        }
        if (arg[0] == '-' && arg[1] != '\0') {
            say(console, msg_unknown_option, arg);
            return false;
        }
        if (paths == 2) return false;
        (paths++ == 0 ? command.paths.input : command.paths.output) = arg;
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

// Reads the command's input whole into `text`, refusing an output that names
// the same file; false after saying why.
bool read_input(const CompanionPaths& paths, std::string& text, Console& console) {
    std::FILE* stream = companion_open_input(paths, msg_input_snd, console);
    if (stream == nullptr) return false;
    int error = 0;
    const bool read = read_whole(stream, text, error);
    close_input(stream);
    if (!read) say_path_failed(console, msg_read_failed, paths.input, error);
    return read;
}

// Writes the header and then the samples of `tune`, block by block. The
// header goes out in one write with the first block: a player reading a
// pipe (sox's play) takes the first bytes it finds for the whole header and
// refused a file whose header came alone.
bool write_samples(OutputFile& out, const Tune& tune, unsigned tempo, std::uint32_t samples) {
    const auto header = wav_header(samples);
    TuneRenderer renderer{&tune, tempo};
    std::int16_t block[block_samples];
    std::uint8_t bytes[wav_header_size + block_samples * wav_bytes_per_sample];
    std::memcpy(bytes, header.data(), header.size());
    std::size_t ahead = header.size();  // bytes waiting before the samples
    for (std::size_t n; (n = render_samples(renderer, block, block_samples)) > 0; ahead = 0) {
        store_samples(block, n, bytes + ahead);
        if (!output_write(out, bytes, ahead + n * wav_bytes_per_sample)) return false;
    }
    return ahead == 0 || output_write(out, bytes, ahead);  // a tune without samples: the header alone
}

// Writes `tune` as the WAV file `path` of `samples` samples through `out`;
// false when it cannot be written whole, with out.error saying why.
bool write_wav(OutputFile& out, const char* path, const Tune& tune, unsigned tempo, std::uint32_t samples) {
    if (!output_open(out, path, DashPath::standard_stream)) return false;
    if (!write_samples(out, tune, tempo, samples)) {
        output_abort(out);
        return false;
    }
    return output_commit(out);
}

// Renders the SND file named on the command line as its WAV file; returns the exit status.
int render_files(const WavCommand& command, Console& console) {
    const CompanionPaths& paths = command.paths;
    std::string text;
    if (!read_input(paths, text, console)) return companion_failed;
    const SndReading reading = read_snd(text.data(), text.size());
    if (reading.error != SndError::none) {
        say_error_at(console, paths.input, reading.offset, reason(reading.error));
        return companion_failed;
    }
    const std::uint64_t samples = sample_at(reading.tune.length, command.tempo);
    if (samples > wav_max_samples) {
        say(console, msg_wav_too_long, paths.input, command.tempo);
        return companion_failed;
    }
    OutputFile out;
    if (!write_wav(out, paths.output, reading.tune, command.tempo, static_cast<std::uint32_t>(samples))) {
        say_path_failed(console, msg_write_failed, paths.output, out.error);
        return companion_failed;
    }
    const unsigned long long tenths = (samples * 10 + wav_sample_rate / 2) / wav_sample_rate;
    say(console, msg_wav_done, paths.input, paths.output, reading.tune.notes, tenths / 10, tenths % 10);
    return companion_ok;
}

constexpr Companion<WavCommand> tonvalo_wav{msg_wav_usage, parse_wav, render_files};

}  // namespace

int wav_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    return run_companion(tonvalo_wav, argc, argv, streams);
}
