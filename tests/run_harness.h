// Building small MIDI files in a test and running the program on them in-process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "info/survey.h"

// 1 when the tests are built with AddressSanitizer, whose shadow memory does
// not fit under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define TONVALO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONVALO_UNDER_ASAN 1
#endif
#endif
#ifndef TONVALO_UNDER_ASAN
#define TONVALO_UNDER_ASAN 0
#endif

using Bytes = std::string;

// Bytes from hexadecimal pairs, blanks ignored: hex("00 90 3c 40").
Bytes hex(const char* pairs);
// A variable-length quantity.
Bytes varlen(std::uint32_t value);
// A chunk: id, big-endian length, data. `length` overrides the real length.
Bytes chunk(const char* id, const Bytes& data, std::int64_t length = -1);
Bytes track(const Bytes& events);
// A header chunk; `count` is the number of chunks it announces.
Bytes header(std::uint16_t format, std::uint16_t count, std::uint16_t division = 96);
// A format-1 file with the given chunks behind its header.
Bytes midi_file(const std::vector<Bytes>& chunks, std::uint16_t division = 96);
// A meta event at delta 0 with the given type and data.
Bytes meta(std::uint8_t type, const Bytes& data);

inline constexpr const char banner[] = "TONVALO Version 1.0 - Konverter MIDI nach SND\n\n";
inline constexpr const char usage_text[] =
    "Syntax: TONVALO -i midifile [options]\n\n"
    "Options:\n"
    "  -o sndfile\n"
    "  -t track    (auszulesende Spur)\n"
    "  -v          (Diagnose)\n"
    "  -p maxpause (Maximale Pausenl\x84nge)\n"
    "  -d          (bei Mehrfachnoten wird bei Note on geschrieben)\n"
    "  -m          (Melodie: Oberstimme in voller L\x84nge)\n"
    "  -f spuren   (mit -m: L\x81" "cken aus diesen Spuren f\x81llen)\n";

// A FIFO made in the current folder with a reader on a thread of its own, so
// that a program may write into it as much as it likes. The reader holds a
// write end too, so a program that never opens the FIFO leaves it empty
// instead of blocking the test.
class FifoReader {
public:
    explicit FifoReader(const std::string& name);
    ~FifoReader();
    // Everything written into the FIFO, once the programs writing it are done.
    std::string take();

private:
    int read_end = -1;
    int held_write_end = -1;
    std::future<std::string> bytes;
};

// An environment variable for a run: its name and its value, null to unset it.
using Setting = std::pair<const char*, const char*>;

// Runs `argv` as a process on a new pseudo-terminal, `columns` wide where
// that is above 0, with the environment changed by `settings`; returns
// all it wrote there, as the terminal got it.
std::string terminal_output(const std::vector<std::string>& argv, const std::vector<Setting>& settings,
                            unsigned short columns = 0);

struct RunResult {
    int status;
    std::string out;  // everything printed to the console
};

// Runs `program` on a console in memory; returns its status and what it printed.
RunResult captured(const std::function<int(std::FILE*)>& program);

// Each test runs in a fresh temporary folder, so paths print as given.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void write_file(const std::string& name, const Bytes& bytes);
    std::string read_file(const std::string& name);
    bool exists(const std::string& name);
    // The names in the test's folder, sorted: temporary files show here too.
    std::vector<std::string> files();
    // Makes the character device `name` in the test's folder with major number
    // 1 and `minor` (3: a null device, 7: a full device); false where no device
    // can be made or opened.
    bool make_device(const std::string& name, unsigned minor);
    // Runs the program in-process with argv[1..] = `args`.
    RunResult run(const std::vector<std::string>& args);
    // Writes `midi` as song.mid and runs with `args`.
    RunResult run_on(const Bytes& midi, const std::vector<std::string>& args);

    std::filesystem::path folder;
    std::filesystem::path previous;
};

// Runs the companion `program` in-process as `name` with argv[1..] = `args`,
// on a console in memory.
RunResult run_in_process(int (*program)(int, const char* const*, const ConsoleStreams&), const char* name,
                         const std::vector<std::string>& args);

// Returns the data lengths of the chunks behind the header of the MIDI file `file`, in order.
std::vector<std::uint64_t> chunk_lengths(const Bytes& file);

// Returns tonvalo-info's survey of the file `path`.
FileSurvey survey_of(const std::string& path);

// Returns the real MIDI files at hand, sorted: Debian's game music
// (planetblupi-music-midi, and openttd-openmsx, much of it keyboard pieces
// that hold chords under a melody) as installed, and abcmidi's examples
// rendered by abc2midi into folders tune0, tune1 ... of the current folder.
// None when none of these packages is installed.
std::vector<std::string> real_midi_files();

// Runs `steps` with writes to files limited to `bytes`: a write beyond fails
// with EFBIG instead of raising SIGXFSZ.
void with_file_size_limit(std::size_t bytes, const std::function<void()>& steps);

struct RunState;

// Runs `steps` on a fresh run state, in diagnostic mode or listing mode, and
// returns what they printed.
std::string printed_by(bool diagnostic, const std::function<void(RunState&)>& steps);

// What the walk of one chunk's data printed, and the tick counter after it.
struct Walk {
    std::string printed;
    std::uint32_t ticks;
};

// Walks `events` as one chunk's data on a fresh run state.
Walk walk_of(const Bytes& events, bool diagnostic = true);

// Walks `events` as one chunk's data on a fresh run state; returns what was printed.
std::string walked(const Bytes& events, bool diagnostic = true);
