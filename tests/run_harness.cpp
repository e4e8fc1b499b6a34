#include "run_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/run.h"
#include "app/run_state.h"
#include "midi/track_walker.h"

Bytes hex(const char* pairs) {
    Bytes out;
    for (const char* p = pairs; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

Bytes varlen(std::uint32_t value) {
    Bytes out(1, static_cast<char>(value & 0x7f));
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7f)));
    return out;
}

static Bytes be(std::uint64_t value, int size) {
    Bytes out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
    return out;
}

Bytes chunk(const char* id, const Bytes& data, std::int64_t length) {
    return Bytes(id, 4) + be(length < 0 ? data.size() : static_cast<std::uint64_t>(length), 4) + data;
}

Bytes track(const Bytes& events) { return chunk("MTrk", events); }

Bytes header(std::uint16_t format, std::uint16_t count, std::uint16_t division) {
    return Bytes("MThd", 4) + be(6, 4) + be(format, 2) + be(count, 2) + be(division, 2);
}

Bytes midi_file(const std::vector<Bytes>& chunks, std::uint16_t division) {
    Bytes out = header(1, static_cast<std::uint16_t>(chunks.size()), division);
    for (const Bytes& c : chunks) out += c;
    return out;
}

Bytes meta(std::uint8_t type, const Bytes& data) {
    return Bytes(1, '\0') + '\xff' + static_cast<char>(type) + varlen(static_cast<std::uint32_t>(data.size())) + data;
}

void RunTest::SetUp() {
    previous = std::filesystem::current_path();
    char name[] = "/tmp/tonvalo-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    std::filesystem::current_path(folder);
}

void RunTest::TearDown() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void RunTest::write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string RunTest::read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunTest::exists(const std::string& name) { return std::filesystem::exists(name); }

RunResult captured(const std::function<int(std::FILE*)>& program) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    int status = program(console);
    std::fclose(console);
    RunResult result{status, std::string(text, size)};
    std::free(text);
    return result;
}

RunResult RunTest::run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tonvalo"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return captured([&](std::FILE* console) { return run_program(static_cast<int>(argv.size()), argv.data(), console); });
}

RunResult RunTest::run_on(const Bytes& midi, const std::vector<std::string>& args) {
    write_file("song.mid", midi);
    return run(args);
}

std::string printed_by(bool diagnostic, const std::function<void()>& steps) {
    return captured([&](std::FILE* console) {
               reset_run_state(console);
               run_state.options.diagnostic_mode = diagnostic;
               steps();
               out_flush(run_state.console);
               return 0;
           })
        .out;
}

std::string walked(const Bytes& events, bool diagnostic) {
    return printed_by(diagnostic, [&] {
        walk_track(reinterpret_cast<const std::uint8_t*>(events.data()), static_cast<std::uint32_t>(events.size()));
    });
}
