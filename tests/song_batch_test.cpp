// tonvalo-info -x: the commands of every song run as programs, a block of
// lines a song in the order of the command line, the line that counts them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

class SongBatch : public RunTest {
protected:
    // Runs `argv` as a process in the test's folder, its standard output into
    // out.txt and its standard error into err.txt; returns its exit status.
    static int run_process(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Quarter notes C4, D4 and E4 on channel 1, at 96 ticks a quarter: a line.
const Bytes three_notes = hex("00 90 3c 40 60 80 3c 40 00 90 3e 40 60 80 3e 40 00 90 40 40 60 80 40 40");
const Bytes plain_song = midi_file({track(three_notes)});
// The same in running status with note-ons of velocity 0: it needs expanding.
const Bytes loose_song = midi_file({track(hex("00 90 3c 40 60 3c 00 00 3e 40 60 3e 00 00 40 40 60 40 00"))});
// Another tune of one track: G4 for a quarter, a note too few for a melody.
const Bytes other_song = midi_file({track(hex("00 90 43 40 60 80 43 40"))});
// Three chords of C4, E4 and G4, a quarter each: their top, one note
// repeated, sounds like an accompaniment.
const Bytes chord_song = midi_file({track(hex("00 90 3c 40 00 90 40 40 00 90 43 40 60 80 3c 40 00 80 40 40 00 80 43 40"
                                              " 00 90 3c 40 00 90 40 40 00 90 43 40 60 80 3c 40 00 80 40 40 00 80 43 40"))});

const std::string odd = "songs/it's a $(touch pwned).mid";

TEST_F(SongBatch, MakesEverySongsTuneAndSaysInOrderHowEachWent) {
    std::filesystem::create_directory("songs");
    std::filesystem::create_directory("more");
    write_file("songs/a.mid", loose_song);
    write_file(odd, plain_song);
    write_file("songs/-b.mid", chord_song);
    write_file("songs/text.mid", "hello");
    write_file("songs/silent.mid", midi_file({track(hex("00 b0 07 64"))}));
    write_file("more/a.mid", other_song);
    const std::vector<std::string> songs = {"songs/a.mid",      odd,           "songs/-b.mid",
                                            "songs/text.mid", "songs/silent.mid", "more/a.mid"};
    const std::string blocks =
        "songs/a.mid: Melodie: Spur 0\n"
        "songs/a.mid: fertig: a-full.mid, a.snd, a.wav\n"
        "songs/it's a $(touch pwned).mid: Melodie: Spur 0\n"
        "songs/it's a $(touch pwned).mid: fertig: it's a $(touch pwned).snd, it's a $(touch pwned).wav\n"
        "songs/-b.mid: Melodie: Spur 0\n"
        "songs/-b.mid: Hinweis: Spur 0 klingt nach Begleitung (h\x94" "chstens 2 T\x94ne).\n"
        "songs/-b.mid: fertig: ./-b.snd, ./-b.wav\n"
        "songs/text.mid: Fehler: 'songs/text.mid', Byte 0: keine MIDI-Datei.\n"
        "songs/silent.mid: Melodie: keine Spur mit Noten.\n"
        "songs/silent.mid: Fehler: Keine Befehle: keine Spur mit Noten.\n"
        "more/a.mid: Melodie: Spur 0\n"
        "more/a.mid: Hinweis: Spur 0 klingt nach Begleitung (h\x94" "chstens 2 T\x94ne).\n"
        "more/a.mid: Fehler: 'a.snd' geh\x94rt schon zu 'songs/a.mid'.\n"
        "6 Lieder: 3 fertig, 3 mit Fehler, 2 mit Hinweis\n";
    const std::vector<std::string> made = {"-b.snd", "-b.wav", "a-full.mid", "a.snd", "a.wav", "err.txt",
                                           "it's a $(touch pwned).snd", "it's a $(touch pwned).wav", "more",
                                           "out.txt", "songs"};
    for (const std::vector<std::string>& jobs : {std::vector<std::string>{}, {"-j", "1"}, {"-j", "3"}}) {
        std::vector<std::string> argv = {TONVALO_INFO_EXE, "-x"};
        argv.insert(argv.end(), jobs.begin(), jobs.end());
        argv.insert(argv.end(), songs.begin(), songs.end());
        const std::string what = jobs.empty() ? "one a core" : jobs[1];
        EXPECT_EQ(run_process(argv), 4) << what;
        EXPECT_EQ(read_file("out.txt"), blocks) << what;
        EXPECT_EQ(read_file("err.txt"), "") << what << ": no progress line into a file";
        EXPECT_EQ(files(), made) << what;
        // The tune of songs/a.mid, which more/a.mid would have overwritten.
        EXPECT_EQ(read_file("a.snd"), "K1MN O4L1CDE") << what;
        EXPECT_EQ(read_file("it's a $(touch pwned).snd"), "K1MN O4L1CDE") << what;
        for (const std::string& name : made)
            if (name.find('.') != std::string::npos && !name.ends_with(".txt")) std::filesystem::remove(name);
    }
}

TEST_F(SongBatch, EveryTuneMadeIsStatus0) {
    write_file("a.mid", plain_song);
    write_file("b.mid", loose_song);
    EXPECT_EQ(run_process({TONVALO_INFO_EXE, "-x", "a.mid", "b.mid"}), 0);
    EXPECT_EQ(read_file("out.txt"),
              "a.mid: Melodie: Spur 0\na.mid: fertig: a.snd, a.wav\n"
              "b.mid: Melodie: Spur 0\nb.mid: fertig: b-full.mid, b.snd, b.wav\n"
              "2 Lieder: 2 fertig, 0 mit Fehler, 0 mit Hinweis\n");
    EXPECT_EQ(read_file("b.snd"), "K1MN O4L1CDE");
}

// Programs in a folder of their own, tonvalo-info among them, so that its
// commands run them: a tonvalo that fails in a way of its own, and a
// tonvalo-wav that leaves a mark where it runs.
class FailingStep : public SongBatch {
protected:
    void SetUp() override {
        SongBatch::SetUp();
        std::filesystem::create_directory("fake");
        std::filesystem::create_symlink(TONVALO_INFO_EXE, "fake/tonvalo-info");
        write_script("fake/tonvalo-wav", "touch wav-ran");
    }
    // Writes the shell script `name` of the lines `body`, to be run as a program.
    void write_script(const std::string& name, const std::string& body) {
        write_file(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(name, std::filesystem::perms::owner_all);
    }
};

TEST_F(FailingStep, EndsTheSongWithTheStepsOwnFehlerLinesAndRunsNoStepAfterIt) {
    const std::string song = "Gr\xc3\xb6\xc3\x9f" "e.mid";  // a name in UTF-8
    write_file(song, plain_song);
    const struct {
        const char* what;
        const char* tonvalo;  // the script, null for none
        std::string end;      // the block's last line, behind the song's name
    } cases[] = {
        {"its Fehler lines, and nothing of its other lines",
         "printf 'MIDI-File:     %s\\n\\nFehler: kann '\\''%s'\\'' nicht \\224ffnen: fehlt.\\n\\n' \"$2\" \"$2\"\n"
         "echo 'Fehler: und noch etwas.'; exit 4",
         "Fehler: kann '" + song + "' nicht \x94" "ffnen: fehlt.\n" + song + ": Fehler: und noch etwas.\n"},
        {"a status without a Fehler line", "echo listing; exit 3", "Fehler: 'fake/tonvalo' endete mit Status 3.\n"},
        {"a signal", "kill -9 $$", "Fehler: 'fake/tonvalo' wurde durch Signal 9 beendet.\n"},
        {"no program", nullptr, "Fehler: kann 'fake/tonvalo' nicht starten.\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("fake/tonvalo");
        if (c.tonvalo != nullptr) write_script("fake/tonvalo", c.tonvalo);
        EXPECT_EQ(run_process({"fake/tonvalo-info", "-x", song}), 4) << c.what;
        EXPECT_EQ(read_file("out.txt"), song + ": Melodie: Spur 0\n" + song + ": " + c.end +
                                            "1 Lied: 0 fertig, 1 mit Fehler, 0 mit Hinweis\n")
            << c.what;
        EXPECT_FALSE(exists("wav-ran")) << c.what;
    }
    // On a UTF-8 terminal the step's own text in UTF-8, the song's name as it is.
    write_script("fake/tonvalo", "printf 'Fehler: kann '\\''%s'\\'' nicht \\224ffnen.\\n' \"$2\"; exit 2");
    const std::string shown = terminal_output({"fake/tonvalo-info", "-x", song}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_NE(shown.find(song + ": Fehler: kann '" + song + "' nicht \xc3\xb6" "ffnen.\r\n"), std::string::npos)
        << shown;
}

// Returns what a terminal shows of `written`: every line as the carriage
// returns left it, its blanks at the end taken off.
std::string screen_of(const std::string& written) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : written) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size()) line[column] = c; else line.push_back(c);
            ++column;
        }
    }
    std::string screen;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + "\n";
    }
    return screen.substr(0, screen.size() - 1);
}

// Returns the longest progress line of `written`: a run behind a carriage
// return that begins with "[" or is all blanks, up to the next one.
std::size_t longest_rewrite(const std::string& written) {
    std::size_t longest = 0;
    for (std::size_t from = written.find('\r'); from != std::string::npos;) {
        const std::size_t next = written.find('\r', from + 1);
        const std::string run = written.substr(from + 1, next == std::string::npos ? next : next - from - 1);
        if (run.starts_with('[') || run.find_first_not_of(' ') == std::string::npos) longest = std::max(longest, run.size());
        from = next;
    }
    return longest;
}

TEST_F(SongBatch, OnATerminalAProgressLineIsRewrittenInPlaceAndClearedAtTheEnd) {
    const std::string long_name = std::string(40, 'x') + ".mid";
    for (const std::string& name : {"a.mid"s, "b.mid"s, long_name}) write_file(name, plain_song);
    const std::string written = terminal_output({TONVALO_INFO_EXE, "-x", "-j", "1", "a.mid", "b.mid", long_name},
                                                {{"LC_ALL", "C"}}, 30);
    for (const char* progress : {"\r[1/3] a.mid", "\r[2/3] b.mid", "\r[3/3] xxxxxxx"})
        EXPECT_NE(written.find(progress), std::string::npos) << progress << " in " << written;
    EXPECT_EQ(longest_rewrite(written), 29u) << "cut to the terminal's width: " << written;
    const std::string x = std::string(40, 'x');
    EXPECT_EQ(screen_of(written), "a.mid: Melodie: Spur 0\na.mid: fertig: a.snd, a.wav\n"
                                  "b.mid: Melodie: Spur 0\nb.mid: fertig: b.snd, b.wav\n" +
                                      long_name + ": Melodie: Spur 0\n" + long_name + ": fertig: " + x + ".snd, " + x +
                                      ".wav\n3 Lieder: 3 fertig, 0 mit Fehler, 0 mit Hinweis\n");
}

}  // namespace
