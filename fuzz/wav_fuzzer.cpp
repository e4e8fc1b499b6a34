// libFuzzer entry: whole in-process runs of tonvalo-wav on the input bytes as
// the SND file, with the WAV file written in a temporary folder of its own.
//
// Besides the sanitizers' own findings, every run must end in one of two
// ways: status 0 and a WAV file whose header and data length match the
// tune's duration, or status 2 with a "Fehler: " line and no file at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

#include "wav/snd_reader.h"
#include "frame/companion.h"
#include "fuzz_support.h"
#include "wav/wav_run.h"

namespace fs = std::filesystem;

namespace {

// The fastest tempo keeps the files small; a short tune is played at a
// slow and odd tempo as well, where its sounds fall between samples.
constexpr unsigned fast_tempo = 600;
constexpr std::uint64_t slow_tune = 8 * 64;  // 64ths of a quarter note

// Returns the bytes of the file at `path`; none when there is no such file.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the little-endian number of `size` bytes at `at`.
std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Checks the WAV file of a tune `length` 64ths of a quarter note long at `tempo`.
void check_wav(const std::string& wav, std::uint64_t length, unsigned tempo) {
    const std::uint64_t samples = (length * 60 * 44100 + 32 * tempo) / (64 * tempo);
    require(wav.size() == 44 + 2 * samples, "the file holds the tune's samples");
    require(wav.compare(0, 4, "RIFF") == 0 && le(wav, 4, 4) == wav.size() - 8, "the RIFF size counts the file");
    require(wav.compare(8, 8, "WAVEfmt ") == 0 && le(wav, 16, 4) == 16, "a format chunk of 16 bytes");
    require(le(wav, 20, 2) == 1 && le(wav, 22, 2) == 1 && le(wav, 24, 4) == 44100 && le(wav, 28, 4) == 88200 &&
                le(wav, 32, 2) == 2 && le(wav, 34, 2) == 16,
            "16-bit PCM, mono, 44100 Hz");
    require(wav.compare(36, 4, "data") == 0 && le(wav, 40, 4) == 2 * samples, "the data size counts the samples");
}

// Runs tonvalo-wav on in.snd at `tempo` and checks how it ended; true when
// it wrote a WAV file.
bool run_once(const SndReading& reading, unsigned tempo) {
    const fs::path input = run_folder() / "in.snd", output = run_folder() / "out.wav";
    const std::string tempo_text = std::to_string(tempo);
    const char* argv[] = {"tonvalo-wav", "-b", tempo_text.c_str(), input.c_str(), output.c_str()};
    char* console_text = nullptr;
    std::size_t console_size = 0;
    std::FILE* console = open_memstream(&console_text, &console_size);
    require(console != nullptr, "the console opens");
    const int status = wav_program(static_cast<int>(std::size(argv)), argv, {console, console});
    std::fclose(console);
    const std::string said(console_text, console_size);
    std::free(console_text);
    const bool bad = reading.error != SndError::none;
    require(status == (bad ? companion_failed : companion_ok), "status 0 for a good file, 2 for a bad one");
    if (bad) {
        require(std::string_view(said).starts_with("Fehler: "), "a bad file is named on a \"Fehler: \" line");
        require(std::distance(fs::directory_iterator(run_folder()), fs::directory_iterator()) == 1,
                "a bad file writes no file");
        return false;
    }
    check_wav(read_bytes(output), reading.tune.length, tempo);
    fs::remove(output);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::ofstream(run_folder() / "in.snd", std::ios::binary).write(text, static_cast<std::streamsize>(size));
    const SndReading reading = read_snd(text, size);
    if (run_once(reading, fast_tempo) && reading.tune.length <= slow_tune) run_once(reading, 20 + size % 581);
    return 0;
}
