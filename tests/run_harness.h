// Building small MIDI files in a test and running the program on them in-process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    "  -d          (bei Mehrfachnoten wird bei Note on geschrieben)\n";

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
    // Runs the program in-process with argv[1..] = `args`.
    RunResult run(const std::vector<std::string>& args);
    // Writes `midi` as song.mid and runs with `args`.
    RunResult run_on(const Bytes& midi, const std::vector<std::string>& args);

    std::filesystem::path folder;
    std::filesystem::path previous;
};

// Runs `steps` on a fresh run state, in diagnostic mode or listing mode, and
// returns what they printed.
std::string printed_by(bool diagnostic, const std::function<void()>& steps);

// Walks `events` as one chunk's data on a fresh run state; returns what was printed.
std::string walked(const Bytes& events, bool diagnostic = true);
