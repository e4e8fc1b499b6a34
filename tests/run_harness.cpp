/*
 * Builds MIDI data for the tests and captures what the programs print. Byte strings grow from the
 * inside out: events go into track chunks, and chunks into a file. RunTest makes a temporary
 * folder the current one until TearDown, so plain file names refer to it. In-process runs go
 * through captured(), which turns a console stream into a string, while terminal_output() starts a
 * separate process on a pseudo-terminal. The current folder, file size limit and signal handler
 * belong to the whole process, so they are put back after use.
 */
#include "run_harness.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/run.h"
#include "app/run_state.h"
#include "midi/chunk_headers.h"
#include "app/track_walker.h"

// Digits must come in pairs, since each step takes two characters; spaces between pairs are
// skipped.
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

// Puts seven bits in a byte, highest group first, with the top bit set on all but the last: 200
// becomes 81 48. Zero still gives one byte.
Bytes varlen(std::uint32_t value) {
    Bytes out(1, static_cast<char>(value & 0x7f));
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7f)));
    return out;
}

// Writes the highest byte first: be(480, 2) gives 01 e0. Bits beyond `size` bytes are dropped.
static Bytes be(std::uint64_t value, int size) {
    Bytes out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
    return out;
}

// A negative `length` stands for the data's real size; any other is written as given, so a header
// can disagree with its data.
Bytes chunk(const char* id, const Bytes& data, std::int64_t length) {
    return Bytes(id, 4) + be(length < 0 ? data.size() : static_cast<std::uint64_t>(length), 4) + data;
}

// Adds no end-of-track event; a test that wants one puts it in `events`.
Bytes track(const Bytes& events) { return chunk("MTrk", events); }

Bytes header(std::uint16_t format, std::uint16_t count, std::uint16_t division) {
    return Bytes("MThd", 4) + be(6, 4) + be(format, 2) + be(count, 2) + be(division, 2);
}

Bytes midi_file(const std::vector<Bytes>& chunks, std::uint16_t division) {
    Bytes out = header(1, static_cast<std::uint16_t>(chunks.size()), division);
    for (const Bytes& c : chunks) out += c;
    return out;
}

// The leading zero delta time is built by count, because the literal "\0" would convert to an
// empty string.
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
    // Comes first so that the process does not stand in a folder that is being deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void RunTest::write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, just like an empty one.
std::string RunTest::read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunTest::exists(const std::string& name) { return std::filesystem::exists(name); }

// Lists the top level only, folders included, and sorts because directory_iterator promises no
// order.
std::vector<std::string> RunTest::files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool RunTest::make_device(const std::string& name, unsigned minor) {
    if (mknod(name.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    // On a mount that disables device files mknod can succeed while opening fails, so the open
    // decides the result.
    const int fd = open(name.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

FifoReader::FifoReader(const std::string& name) {
    if (mkfifo(name.c_str(), 0666) != 0) throw std::runtime_error("cannot make the FIFO " + name);
    // A non-blocking open returns although there is no writer yet, and with a reader present the
    // write end opens at once. Holding that end keeps the stream from ending before the program
    // under test opens it. The flag is then cleared so that the thread's reads wait for data.
    read_end = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    held_write_end = open(name.c_str(), O_WRONLY);
    fcntl(read_end, F_SETFL, 0);
    bytes = std::async(std::launch::async, [fd = read_end] {
        std::string got;
        char buffer[1 << 16];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
        return got;
    });
}

FifoReader::~FifoReader() {
    // If nobody called take(), the future's destructor would wait for a reader that never meets
    // the end of the stream.
    if (held_write_end >= 0) take();
}

// Closing the held end lets the reader finish once other writers have closed theirs. Call it once,
// as get() uses up the future.
std::string FifoReader::take() {
    close(held_write_end);
    held_write_end = -1;
    std::string got = bytes.get();
    close(read_end);
    return got;
}

std::string terminal_output(const std::vector<std::string>& argv, const std::vector<Setting>& settings,
                            unsigned short columns) {
    winsize size{};
    size.ws_col = columns;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, columns > 0 ? &size : nullptr);
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        for (const auto& [name, value] : settings) value != nullptr ? setenv(name, value, 1) : unsetenv(name);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    std::string out;
    char buffer[4096];
    // Reading precedes waitpid, or a child that fills the terminal's buffer could never exit. On
    // Linux the loop ends with a read error once the child's side is closed.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    waitpid(child, nullptr, 0);
    return out;
}

RunResult captured(const std::function<int(std::FILE*)>& program) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    int status = program(console);
    // Must precede the use of `text` and `size`, which are settled only by a flush or close; the
    // buffer is then the caller's to free.
    std::fclose(console);
    RunResult result{status, std::string(text, size)};
    std::free(text);
    return result;
}

RunResult RunTest::run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tonvalo"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return captured([&](std::FILE* console) { return run_program(static_cast<int>(argv.size()), argv.data(), {console, console}); });
}

RunResult RunTest::run_on(const Bytes& midi, const std::vector<std::string>& args) {
    write_file("song.mid", midi);
    return run(args);
}

RunResult run_in_process(int (*program)(int, const char* const*, const ConsoleStreams&), const char* name,
                         const std::vector<std::string>& args) {
    std::vector<const char*> argv{name};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return captured([&](std::FILE* console) { return program(static_cast<int>(argv.size()), argv.data(), {console, console}); });
}

// Collects the lengths that headers claim: a chunk claiming more than the file holds is still
// listed, and ends the loop.
std::vector<std::uint64_t> chunk_lengths(const Bytes& file) {
    std::vector<std::uint64_t> lengths;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    for (std::size_t at = file_header_size; at + chunk_header_size <= file.size();) {
        const ChunkHeader chunk = parse_chunk_header(bytes + at);
        lengths.push_back(chunk.length);
        at += chunk_header_size + chunk.length;
    }
    return lengths;
}

FileSurvey survey_of(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    const FileSurvey survey = survey_stream(in);
    std::fclose(in);
    return survey;
}

// Returns the paths of the files ending in `suffix` in `folder`, sorted; none when it is missing.
static std::vector<std::string> files_in(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> paths;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.path().string().ends_with(suffix)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Depends on what is installed, so the result may be empty. Tunes are rendered into tune0, tune1
// and so on under the current folder, and their paths are relative to it.
std::vector<std::string> real_midi_files() {
    std::vector<std::string> paths = files_in("/usr/share/planetblupi/music", ".mid");
    for (const std::string& path : files_in("/usr/share/games/openttd/baseset/openmsx", ".mid")) paths.push_back(path);
    int rendered = 0;
    for (const std::string& abc : files_in("/usr/share/doc/abcmidi/examples", ".abc")) {
        const std::string name = "tune" + std::to_string(rendered++);
        std::filesystem::create_directory(name);
        const std::string command = "cd " + name + " && abc2midi " + abc + " -o tune.mid > /dev/null 2>&1";
        if (std::system(command.c_str()) == 0 && std::filesystem::exists(name + "/tune.mid"))
            paths.push_back(name + "/tune.mid");
    }
    return paths;
}

void with_file_size_limit(std::size_t bytes, const std::function<void()>& steps) {
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = bytes;
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; when ignored, the
    // write fails with an error instead. Only the soft limit is lowered, so an ordinary user can
    // raise it again.
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    steps();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
}

std::string printed_by(bool diagnostic, const std::function<void(RunState&)>& steps) {
    return captured([&](std::FILE* console) {
               RunState run;
               open_run_state(run, console);
               run.options.diagnostic_mode = diagnostic;
               steps(run);
               // Passes on what the run's own output still holds before captured() closes the
               // stream.
               out_flush(run.console.out);
               return 0;
           })
        .out;
}

Walk walk_of(const Bytes& events, bool diagnostic) {
    Walk walk{};
    walk.printed = printed_by(diagnostic, [&](RunState& run) {
        walk_track(run, reinterpret_cast<const std::uint8_t*>(events.data()), static_cast<std::uint32_t>(events.size()));
        // Read inside the callback, because the RunState is gone once printed_by() returns.
        walk.ticks = tick_counter(run);
    });
    return walk;
}

std::string walked(const Bytes& events, bool diagnostic) { return walk_of(events, diagnostic).printed; }
