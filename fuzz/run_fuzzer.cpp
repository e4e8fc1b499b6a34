// libFuzzer entry: whole in-process runs of the program on the input bytes as
// the MIDI file, with the console and the SND file in memory.
//
// Besides the sanitizers' own findings, every run must end in one of the
// documented ways: status 0 with the closing line, or a "Fehler: " line with
// the status of a bad file; the SND file is one that tonvalo-wav reads, and
// in melody mode it grows at most by about a kilobyte a note event. A run
// must also not depend on the runs before it in the same process.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "app/messages.h"
#include "app/run.h"
#include "snd/snd_format.h"
#include "wav/snd_reader.h"

namespace {

// One way of running the program on an input.
struct FuzzRun {
    bool diagnostic;
    bool convert;        // with "-o": an SND file is written
    std::int16_t track;
    bool chord;
    std::int16_t max_pause;
    bool unseekable;     // the input comes as from a pipe, its size unknown
    bool melody = false;
    std::int16_t fill[2] = {-1, -1};  // with -f: the chunks to fill from; -1 for none
};

// The dump while converting in chord mode comes first and once more at the
// end; between them the listing, and converting each of the first chunks in
// every mode, with pauses floored and with no pauses at all, and in melody
// mode filling the tune from one chunk or two (-f).
constexpr FuzzRun fuzz_runs[] = {
    {true, true, 1, true, 65, false},         {false, false, 1, false, 0, false},
    {true, false, 1, false, 0, true},         {false, true, 0, false, 0, false},
    {false, true, 1, false, 0, false},        {false, true, 2, false, 0, true},
    {false, true, 1, true, 0, false},         {false, true, 2, true, 0, false},
    {false, true, 1, false, 24, false},       {false, true, 3, true, 12, false},
    {false, true, 0, false, 0, false, true},  {false, true, 1, false, 0, false, true},
    {true, true, 2, true, 0, true, true},     {false, true, 1, false, 32, false, true},
    {false, true, 3, false, 65, false, true},
    {false, true, 1, false, 0, false, true, {2, -1}}, {false, true, 2, false, 0, true, true, {0, 1}},
};

// The most an SND file in melody mode holds for each note event: a rest
// and a note of 256 quarters each, with their octave and length tokens.
constexpr std::size_t melody_bytes_per_note = 1100;

// Returns an upper bound of the note events in the input: the bytes that
// could be their status bytes.
std::size_t note_status_bytes(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::size_t>(std::count_if(data, data + size, [](std::uint8_t b) { return (b & 0xE0) == 0x80; }));
}

struct Ending {
    int status;
    std::string console;
    std::string snd;
};

// A memory stream's text, valid until the stream is closed and freed.
struct MemoryText {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    std::string text() const { return {data, size}; }
    ~MemoryText() { std::free(data); }
};

// The input bytes behind a stream that cannot seek.
struct PipeBytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Reads the next bytes of the input, as read(2) on a pipe would.
ssize_t pipe_read(void* cookie, char* buffer, std::size_t n) {
    PipeBytes& bytes = *static_cast<PipeBytes*>(cookie);
    n = std::min(n, bytes.size - bytes.at);
    std::memcpy(buffer, bytes.data + bytes.at, n);
    bytes.at += n;
    return static_cast<ssize_t>(n);
}

// Stops the fuzzer with a finding when `holds` is false.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Checks that the SND file is one that tonvalo-wav reads and, in melody
// mode, that it grows with the note events of the input alone.
void check_snd(const std::string& snd, bool melody, const std::uint8_t* data, std::size_t size) {
    require(read_snd(snd.data(), snd.size()).error == SndError::none, "tonvalo-wav reads the SND file");
    if (melody)
        require(snd.size() <= sizeof snd_header + melody_bytes_per_note * note_status_bytes(data, size),
                "melody mode writes at most about a kilobyte a note event");
}

// Checks that a run ended in one of the documented ways.
void check_ending(const Ending& end, bool convert) {
    require(end.status == status_ok || end.status == status_not_midi || end.status == status_not_format_1,
            "a run on memory streams ends with status 0, 4 or 5");
    if (end.status == status_ok)
        require(std::string_view(end.console).ends_with(msg_finished), "status 0 ends with the closing line");
    else
        require(end.console.find("Fehler: ") != std::string::npos, "a failure prints a \"Fehler: \" line");
    if (convert) require(end.snd.starts_with(snd_header), "the SND file starts with its header");
}

// Runs the program once on `data` as it is set up by `how`.
Ending run_once(const FuzzRun& how, const std::uint8_t* data, std::size_t size) {
    static std::uint8_t empty = 0;
    PipeBytes pipe{data, size};
    std::FILE* midi = how.unseekable
                          ? fopencookie(&pipe, "rb", cookie_io_functions_t{pipe_read, nullptr, nullptr, nullptr})
                          : fmemopen(size > 0 ? const_cast<std::uint8_t*>(data) : &empty, size, "rb");
    MemoryText console, snd;
    require(midi != nullptr && console.stream != nullptr && snd.stream != nullptr, "the streams open");
    Options options;
    options.input_path = "fuzz.mid";
    options.output_path = how.convert ? "fuzz.snd" : nullptr;
    options.track_number = how.track;
    options.max_pause = how.max_pause;
    options.chord_mode = how.chord;
    options.diagnostic_mode = how.diagnostic;
    options.melody_mode = how.melody;
    for (const std::int16_t chunk : how.fill)
        if (chunk >= 0) options.fill_tracks.push_back(chunk);
    int status = run_on_streams(options, midi, how.convert ? snd.stream : nullptr, console.stream);
    std::fclose(midi);
    std::fclose(console.stream);
    std::fclose(snd.stream);
    Ending end{status, console.text(), snd.text()};
    check_ending(end, how.convert);
    if (how.convert) check_snd(end.snd, how.melody, data, size);
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Ending first = run_once(fuzz_runs[0], data, size);
    for (std::size_t i = 1; i < std::size(fuzz_runs); ++i) run_once(fuzz_runs[i], data, size);
    const Ending again = run_once(fuzz_runs[0], data, size);
    require(again.status == first.status && again.console == first.console && again.snd == first.snd,
            "a run does not depend on the runs before it");
    return 0;
}
