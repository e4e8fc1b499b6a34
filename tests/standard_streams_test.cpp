// Data on standard output stays data: the console moves to standard error.
#include <sys/wait.h>

#include <cstdlib>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

// Runs `command` in bash with pipefail, in the C locale; returns its exit status.
int shell(const std::string& command) {
    const std::string line = "LC_ALL=C bash -o pipefail -c '" + command + "'";
    return WEXITSTATUS(std::system(line.c_str()));
}

struct StreamCase {
    const char* what;
    std::string program;
    std::vector<std::string> args;  // "OUT" stands for the output, written into a file or a pipe
    int status;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class DataOnStandardOutput : public RunTest, public ::testing::WithParamInterface<StreamCase> {
protected:
    void SetUp() override {
        RunTest::SetUp();
        write_file("song.mid", midi_file({track(meta(0x03, "Tempo")), track(hex("00 90 3c 40 60 3c 00"))}));
        write_file("tune.snd", "K1MN O4L32CDEP48L1G");
        write_file("bad.snd", "K1MN O99C");
        write_file("bad.mid", "MThd");
    }
    // The command line of the case with OUT standing for `output`.
    static std::string command(const StreamCase& c, const std::string& output) {
        std::string line = c.program;
        for (const std::string& arg : c.args) line += " " + (arg == "OUT" ? output : arg);
        return line;
    }
};

// A run into a pipe gives the pipe the bytes that a run into a file gives the
// file, and shows on standard error what the other run shows on standard output.
TEST_P(DataOnStandardOutput, GivesThePipeTheDataAloneAndTheConsoleToStandardError) {
    const StreamCase& c = GetParam();
    ASSERT_EQ(shell(command(c, "file.out") + " > said.txt 2> errors.txt"), c.status);
    EXPECT_EQ(read_file("errors.txt"), "");
    std::filesystem::create_symlink("/proc/self/fd/1", "stdout-link");
    std::vector<std::string> outputs{"stdout-link"};
    if (c.program != TONVALO_EXE) outputs.push_back("-");  // the companions' name of standard output
    for (const std::string& output : outputs) {
        EXPECT_EQ(shell(command(c, output) + " 2> piped-said.txt | cat > piped.out"), c.status) << output;
        EXPECT_EQ(read_file("piped.out"), exists("file.out") ? read_file("file.out") : "") << output;
        std::string said = read_file("said.txt"), piped_said = read_file("piped-said.txt");
        // The console names the output as the command line gave it.
        for (std::size_t at; (at = said.find("file.out")) != std::string::npos;) said.replace(at, 8, output);
        EXPECT_EQ(piped_said, said) << output;
        EXPECT_NE(piped_said, "") << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DataOnStandardOutput,
    ::testing::Values(
        StreamCase{"tonvalo listing", TONVALO_EXE, {"-i", "song.mid", "-o", "OUT"}, 0},
        StreamCase{"tonvalo dump", TONVALO_EXE, {"-v", "-i", "song.mid", "-o", "OUT", "-t", "1"}, 0},
        StreamCase{"tonvalo on a bad file", TONVALO_EXE, {"-i", "bad.mid", "-o", "OUT"}, 4},
        StreamCase{"tonvalo-expand", TONVALO_EXPAND_EXE, {"song.mid", "OUT"}, 0},
        StreamCase{"tonvalo-expand on a bad file", TONVALO_EXPAND_EXE, {"bad.mid", "OUT"}, 2},
        StreamCase{"tonvalo-wav", TONVALO_WAV_EXE, {"-b", "90", "tune.snd", "OUT"}, 0},
        StreamCase{"tonvalo-wav on a bad file", TONVALO_WAV_EXE, {"bad.snd", "OUT"}, 2}));

TEST_F(RunTest, CompanionsReadStandardInputAsDashAndPipeIntoEachOther) {
    write_file("song.mid", midi_file({track(""), track(hex("00 90 3c 40 60 3c 00"))}));
    const std::string expand = TONVALO_EXPAND_EXE, wav = TONVALO_WAV_EXE, tonvalo = TONVALO_EXE;
    ASSERT_EQ(shell(expand + " - - < song.mid 2> said.txt | " + tonvalo + " -i /dev/stdin -o tune.snd > listed.txt"),
              0);
    EXPECT_EQ(read_file("tune.snd"), "K1MN O4L1C");
    EXPECT_EQ(read_file("said.txt"), "- -> -: 1 Statusbytes erg\x84nzt, 1 Note-ons mit Anschlag 0 als Note-offs.\n");
    EXPECT_NE(read_file("listed.txt").find("Programm beendet"), std::string::npos);
    ASSERT_EQ(shell("cat tune.snd | " + wav + " - tune.wav > said.txt"), 0);
    EXPECT_EQ(read_file("said.txt"), "- -> tune.wav: 1 Noten, 0,5 s.\n");
    // An input read from standard input that is also the output is refused.
    EXPECT_EQ(shell(expand + " - song.mid < song.mid > said.txt"), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: 'song.mid' ist zugleich die Eingabedatei.\n");
}

// The README's way to hear a tune: the players read the sound from the pipe
// and the report reaches the terminal's other stream.
TEST_F(RunTest, APlayerReadsTheSoundFromThePipe) {
    write_file("tune.snd", "K1MN O4L32CDEP48L1G");
    const std::string wav = TONVALO_WAV_EXE;
    bool any = false;
    if (shell("command -v sox > /dev/null") == 0) {
        any = true;
        EXPECT_EQ(shell(wav + " -b 90 tune.snd - 2> said.txt | sox - -n stat 2> stat.txt"), 0);
        EXPECT_NE(read_file("stat.txt").find("Length (seconds):      1.833333"), std::string::npos)
            << read_file("stat.txt");
        EXPECT_EQ(read_file("said.txt"), "tune.snd -> -: 4 Noten, 1,8 s.\n");
    }
    if (shell("command -v aplay > /dev/null") == 0) {
        any = true;
        EXPECT_EQ(shell(wav + " -b 90 tune.snd - 2> said.txt | aplay -q -D null"), 0);
        EXPECT_EQ(read_file("said.txt"), "tune.snd -> -: 4 Noten, 1,8 s.\n");
    }
    if (!any) GTEST_SKIP() << "neither sox nor aplay is installed";
}

}  // namespace

// -h and --help show a program's usage as its call without arguments does,
// the same bytes on the same stream, but succeed: a script that checks the
// status goes on. With -c, tonvalo-info's usage goes to standard error, as
// all it says but commands, so that a shell reading the commands gets none.
TEST_F(RunTest, HelpShowsTheUsageAsTheBareCallDoesAndSucceeds) {
    for (const std::string bare : {TONVALO_EXE, TONVALO_EXPAND_EXE, TONVALO_WAV_EXE, TONVALO_INFO_EXE,
                                   TONVALO_INFO_EXE " -c"}) {
        ASSERT_EQ(shell(bare + " > bare.out 2> bare.err"), 1) << bare;
        EXPECT_NE(read_file("bare.out") + read_file("bare.err"), "") << bare;
        EXPECT_EQ(read_file("bare.out").empty(), bare.ends_with(" -c")) << bare;
        for (const char* help : {"-h", "--help"}) {
            EXPECT_EQ(shell(bare + " " + help + " > help.out 2> help.err"), 0) << bare << " " << help;
            EXPECT_EQ(read_file("help.out"), read_file("bare.out")) << bare << " " << help;
            EXPECT_EQ(read_file("help.err"), read_file("bare.err")) << bare << " " << help;
        }
    }
}
