// The console: own texts in UTF-8 on a UTF-8 terminal, and a console that cannot be written.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/run.h"
#include "console/companion.h"
#include "run_harness.h"

using namespace std::string_literals;

namespace {

// Runs `argv` on a new pseudo-terminal with LC_ALL=`locale`; returns what it
// printed there, the terminal's carriage returns taken out.
std::string on_terminal(const std::vector<std::string>& argv, const char* locale) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        setenv("LC_ALL", locale, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    waitpid(child, nullptr, 0);
    std::erase(out, '\r');
    return out;
}

TEST_F(RunTest, OwnTextsAreUtf8OnAUtf8TerminalAndTheFilesBytesAsTheyAre) {
    // An instrument name in code page 437, and a file name in UTF-8.
    write_file("Gr\xc3\xb6\xc3\x9f" "e.mid", midi_file({track(meta(0x04, "Fl\x94te"))}));
    const std::vector<std::string> listing = {TONVALO_EXE, "-i", "Gr\xc3\xb6\xc3\x9f" "e.mid", "-p", "99"};
    struct Case {
        const char* locale;
        const char* pause_text;  // "ungültig", as the usage error says it
    } cases[] = {{"C.UTF-8", "ung\xc3\xbcltig"}, {"C", "ung\x81ltig"}};
    for (const Case& c : cases) {
        EXPECT_NE(on_terminal(listing, c.locale).find("Fehler: max. Pause "s + c.pause_text), std::string::npos)
            << c.locale;
        const std::string listed = on_terminal({TONVALO_EXE, "-i", "Gr\xc3\xb6\xc3\x9f" "e.mid"}, c.locale);
        EXPECT_NE(listed.find("MIDI-File:     Gr\xc3\xb6\xc3\x9f" "e.mid\n"), std::string::npos) << c.locale;
        EXPECT_NE(listed.find("Instrument Name\nFl\x94te\n"), std::string::npos) << c.locale;
    }
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    EXPECT_EQ(on_terminal({TONVALO_EXPAND_EXE, "in.mid", "out.mid"}, "C.UTF-8"),
              "in.mid -> out.mid: 1 Statusbytes erg\xc3\xa4nzt.\n");
    // tonvalo-info's reasons in UTF-8, a track's name as the file holds it.
    write_file("long.mid",
               chunk("MThd", hex("00 01 00 01 00 60 00 00")) + track(meta(0x03, "Fl\x94te") + hex("00 c0 49")));
    const std::string surveyed = on_terminal({TONVALO_INFO_EXE, "long.mid"}, "C.UTF-8");
    EXPECT_NE(surveyed.find("Braucht tonvalo-expand: Kopfchunk l\xc3\xa4nger als 6 Bytes\n"), std::string::npos)
        << surveyed;
    EXPECT_NE(surveyed.find("  Fl\x94te (Flute)\n"), std::string::npos) << surveyed;
}

TEST_F(RunTest, AConsoleThatCannotBeWrittenFailsTheRunWhichStillDoesItsWork) {
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("song.mid", midi_file({track(""), track(hex("00 90 3c 40 60 80 3c 40"))}));
    for (const char* mode : {"-i", "-v"}) {
        std::FILE* console = std::fopen("full", "w");
        ASSERT_NE(console, nullptr);
        const char* argv[] = {"tonvalo", "-i", "song.mid", "-o", "song.snd", mode};
        const int arguments = std::string(mode) == "-i" ? 5 : 6;
        EXPECT_EQ(run_program(arguments, argv, {console, console}), status_output) << mode;
        std::fclose(console);
        EXPECT_EQ(read_file("song.snd"), "K1MN O4L1C") << mode;
        std::filesystem::remove("song.snd");
    }
    // As a process it says so on standard error, the only channel left.
    const std::string command = std::string(TONVALO_EXE) + " -i song.mid > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(command.c_str())), status_output);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    const std::string expand = std::string(TONVALO_EXPAND_EXE) + " song.mid copy.mid > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(expand.c_str())), companion_failed);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    EXPECT_EQ(read_file("copy.mid"), read_file("song.mid"));
    write_file("tune.snd", "K1MN C");
    const std::string wav = std::string(TONVALO_WAV_EXE) + " tune.snd tune.wav > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(wav.c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    EXPECT_TRUE(exists("tune.wav"));
}

}  // namespace
