// The chunk buffer that every run of a process reuses.
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/run.h"
#include "run_harness.h"

namespace {

// Runs the program in-process on `path`, its console into a file of the test's folder.
int run_quietly(const char* path) {
    const char* argv[] = {"tonvalo", "-i", path};
    std::FILE* console = std::fopen("console.txt", "w");
    int status = run_program(3, argv, {console, console});
    std::fclose(console);
    return status;
}

// Returns the process's address space in bytes.
rlim_t address_space_in_use() {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    if (statm != nullptr) std::fclose(statm);
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

// A chunk too large for memory used to leave the buffer freed but its old size
// recorded, so the next run in the same process read a smaller chunk into no
// buffer at all.
TEST_F(RunTest, RunAfterAChunkTooLargeForMemoryReadsItsChunks) {
#if TONVALO_UNDER_ASAN
    GTEST_SKIP() << "the address-space limit does not fit the sanitizer's shadow memory";
#endif
    write_file("first.mid", midi_file({track(Bytes(1000, '\0'))}));
    write_file("small.mid", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}));
    write_file("big.mid", header(1, 1) + chunk("MTrk", "", 256u << 20));
    std::filesystem::resize_file("big.mid", 14 + 8 + (256u << 20));
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        int first = run_quietly("first.mid");
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = address_space_in_use() + (64u << 20);
        setrlimit(RLIMIT_AS, &limit);
        int big = run_quietly("big.mid");
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_AS, &limit);
        int small = run_quietly("small.mid");
        _exit(first == status_ok && big == status_input && small == status_ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
}

// A stream that cannot tell its size is read in portions that grow while
// data keeps coming: a chunk far beyond the first portion is read whole.
TEST_F(RunTest, ChunkLargerThanAFirstPortionIsReadWholeFromAPipe) {
    const Bytes sysex = Bytes(1, '\0') + '\xf0' + varlen(3u << 20) + Bytes(3u << 20, '\x11');
    const Bytes file = midi_file({track(sysex + meta(0x03, "Ende"))});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < file.size();) {
            const ssize_t n = write(ends[1], file.data() + done, file.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(ends[1]);
    });
    std::FILE* midi = fdopen(ends[0], "rb");
    Options options;
    options.input_path = "pipe";
    RunResult result = captured([&](std::FILE* console) { return run_on_streams(options, midi, nullptr, console); });
    while (std::fgetc(midi) != EOF) {  // what a failed run left unread, so the writer can end
    }
    writer.join();
    std::fclose(midi);
    EXPECT_EQ(result.status, status_ok);
    EXPECT_EQ(result.out, "MIDI-File:     pipe\n\n\nTrack  0: 3145742 Bytes\nSequence/Track Name\nEnde\n"
                          "\nProgramm beendet\n\n");
}
