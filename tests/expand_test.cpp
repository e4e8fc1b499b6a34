// tonvalo-expand: running status written out, and the files it must not harm.
#include "expand/expand_run.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

class ExpandTest : public RunTest {
protected:
    // Runs tonvalo-expand in-process with argv[1..] = `args`.
    RunResult expand(const std::vector<std::string>& args) {
        std::vector<const char*> argv{"tonvalo-expand"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        return captured([&](std::FILE* console) {
            return expand_program(static_cast<int>(argv.size()), argv.data(), console);
        });
    }
    // Writes `midi` as in.mid and expands it into out.mid.
    RunResult expand_file(const Bytes& midi) {
        write_file("in.mid", midi);
        return expand({"in.mid", "out.mid"});
    }
};

const std::string done_one = "in.mid -> out.mid: 1 Statusbytes erg\x84nzt.\n";

struct TrackCase {
    const char* what;
    const char* running;  // the events as a sequencer writes them
    const char* full;     // the same events, each with its status byte
    int added;
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.what; }

class ExpandTrack : public ExpandTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(ExpandTrack, GivesTheFileWrittenWithFullStatus) {
    const TrackCase& c = GetParam();
    RunResult result = expand_file(midi_file({track(hex(c.running))}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "in.mid -> out.mid: " + std::to_string(c.added) + " Statusbytes erg\x84nzt.\n");
    EXPECT_EQ(read_file("out.mid"), midi_file({track(hex(c.full))}));
}

INSTANTIATE_TEST_SUITE_P(
    Events, ExpandTrack,
    ::testing::Values(
        TrackCase{"notes", "00 90 3c 40 60 3c 00 00 3e 40 60 3e 00",
                  "00 90 3c 40 60 90 3c 00 00 90 3e 40 60 90 3e 00", 3},
        TrackCase{"delta times stay as written", "00 80 3c 40 81 00 3d 40 80 00 3e 40",
                  "00 80 3c 40 81 00 80 3d 40 80 00 80 3e 40", 2},
        TrackCase{"controllers and the other channel events",
                  "00 b0 07 64 00 0a 40 00 c1 05 00 06 00 e2 00 40 00 10 40 00 d3 30 00 31 00 a4 3c 10 00 3d 11",
                  "00 b0 07 64 00 b0 0a 40 00 c1 05 00 c1 06 00 e2 00 40 00 e2 10 40 00 d3 30 00 d3 31"
                  " 00 a4 3c 10 00 a4 3d 11",
                  5},
        TrackCase{"a new status takes over", "00 90 3c 40 00 b0 07 64 00 0a 40",
                  "00 90 3c 40 00 b0 07 64 00 b0 0a 40", 1},
        TrackCase{"across a meta event", "00 90 3c 40 00 ff 01 02 68 69 60 3c 00",
                  "00 90 3c 40 00 ff 01 02 68 69 60 90 3c 00", 1},
        TrackCase{"across SysEx of both kinds", "00 90 3c 40 00 f0 02 7e f7 00 f7 01 3c 60 3c 00",
                  "00 90 3c 40 00 f0 02 7e f7 00 f7 01 3c 60 90 3c 00", 1},
        TrackCase{"across a system byte", "00 90 3c 40 00 f3 05 00 f8 60 3c 00",
                  "00 90 3c 40 00 f3 05 00 f8 60 90 3c 00", 1},
        TrackCase{"past an End of Track", "00 90 3c 40 00 ff 2f 00 60 3c 00",
                  "00 90 3c 40 00 ff 2f 00 60 90 3c 00", 1},
        TrackCase{"an empty track", "", "", 0}));

TEST_F(ExpandTest, CopiesOtherChunksAsTheyAreAndAnExpandedFileComesOutIdentical) {
    // A header chunk of 8 bytes and a chunk of another kind whose bytes would
    // read as running-status events; the status in force ends with its chunk.
    const Bytes head = chunk("MThd", hex("00 01 00 03 00 60 12 34"));
    const Bytes other = chunk("XFIH", hex("00 3c 40 00 3e 40"));
    write_file("in.mid", head + track(hex("00 c0 05 00 06")) + other + track(hex("00 91 3c 40 00 3e 40")));
    RunResult result = expand({"in.mid", "out.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "in.mid -> out.mid: 2 Statusbytes erg\x84nzt.\n");
    const Bytes full = head + track(hex("00 c0 05 00 c0 06")) + other + track(hex("00 91 3c 40 00 91 3e 40"));
    EXPECT_EQ(read_file("out.mid"), full);

    result = expand({"out.mid", "again.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "out.mid -> again.mid: 0 Statusbytes erg\x84nzt.\n");
    EXPECT_EQ(read_file("again.mid"), full);
}

struct BadFileCase {
    const char* what;
    Bytes file;
    std::size_t offset;
    const char* reason;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }

class BadFile : public ExpandTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFile, NamesTheOffsetAndWritesNothing) {
    const BadFileCase& c = GetParam();
    RunResult result = expand_file(c.file);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: 'in.mid', Byte " + std::to_string(c.offset) + ": " + c.reason + ".\n");
    EXPECT_EQ(files(), std::vector<std::string>{"in.mid"});
}

const char not_midi[] = "keine MIDI-Datei";
const char past_end[] = "der Chunk reicht \x81" "ber das Dateiende hinaus";
const char no_status[] = "Datenbyte ohne laufenden Status";
const char cut_off[] = "das Ereignis reicht \x81" "ber das Ende des Chunks hinaus";

// The header chunk takes bytes 0 to 13, the first track's events start at 22.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadFile,
    ::testing::Values(
        BadFileCase{"an empty file", "", 0, not_midi},
        BadFileCase{"a RIFF file", chunk("RIFF", hex("00 00")), 0, not_midi},
        BadFileCase{"a cut-off header chunk", hex("4d 54 68 64 00 00 00 06 00 01"), 0, past_end},
        BadFileCase{"a track past the end", header(1, 1) + chunk("MTrk", hex("00 ff 2f 00"), 5), 14, past_end},
        BadFileCase{"bytes behind the last chunk", midi_file({track("")}) + hex("00 00"), 22, past_end},
        BadFileCase{"a data byte first", midi_file({track(hex("00 3c 40"))}), 23, no_status},
        BadFileCase{"a status from the chunk before", midi_file({track(hex("00 90 3c 40")), track(hex("00 3c 40"))}),
                    35, no_status},
        BadFileCase{"no status set by meta or SysEx", midi_file({track(hex("00 ff 01 00 00 f0 00 00 3c 40"))}), 30,
                    no_status},
        BadFileCase{"an unterminated delta time", midi_file({track(hex("00 90 3c 40 81"))}), 26, cut_off},
        BadFileCase{"a delta time without its event", midi_file({track(hex("00"))}), 22, cut_off},
        BadFileCase{"a note cut off", midi_file({track(hex("00 90 3c"))}), 22, cut_off},
        BadFileCase{"a running-status note cut off", midi_file({track(hex("00 90 3c 40 00 3c"))}), 26, cut_off},
        BadFileCase{"a program change without data", midi_file({track(hex("00 c0"))}), 22, cut_off},
        BadFileCase{"a meta event without its type", midi_file({track(hex("00 ff"))}), 22, cut_off},
        BadFileCase{"an unterminated meta length", midi_file({track(hex("00 ff 01 81"))}), 22, cut_off},
        BadFileCase{"meta data cut off", midi_file({track(hex("00 ff 01 05 41"))}), 22, cut_off},
        BadFileCase{"SysEx data cut off", midi_file({track(hex("00 f0 05 7e"))}), 22, cut_off},
        BadFileCase{"an escape without its length", midi_file({track(hex("00 f7"))}), 22, cut_off},
        BadFileCase{"an event cut off by its chunk", midi_file({track(hex("00 90 3c")), track("")}), 22, cut_off}));

TEST_F(ExpandTest, AnythingButTwoPathsShowsTheUsage) {
    const std::string usage =
        "Syntax: tonvalo-expand EINGABE AUSGABE\n\n"
        "Schreibt die MIDI-Datei EINGABE als AUSGABE neu, jedes Ereignis mit seinem\n"
        "Statusbyte: Ereignisse mit laufendem Status (running status) erhalten das\n"
        "Statusbyte, das f\x81r sie gilt. Alles andere wird unver\x84ndert kopiert.\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"in.mid"}, {"in.mid", "a", "b"}}) {
        RunResult result = expand(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, usage);
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(ExpandTest, InputThatCannotBeReadIsAnError) {
    EXPECT_EQ(expand({"missing.mid", "out.mid"}).out, "Fehler: kann 'missing.mid' nicht \x94" "ffnen.\n");
    std::filesystem::create_directory("folder");
    RunResult result = expand({"folder", "out.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'folder' nicht lesen.\n");
    EXPECT_EQ(files(), std::vector<std::string>{"folder"});
}

TEST_F(ExpandTest, RefusesAnOutputThatNamesTheInput) {
    const Bytes song = midi_file({track(hex("00 90 3c 40 60 3c 00"))});
    write_file("in.mid", song);
    std::filesystem::create_hard_link("in.mid", "hard.mid");
    std::filesystem::create_symlink("in.mid", "soft.mid");
    for (const char* output : {"in.mid", "./in.mid", "hard.mid", "soft.mid"}) {
        RunResult result = expand({"in.mid", output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "Fehler: '"s + output + "' ist zugleich die Eingabedatei.\n");
    }
    EXPECT_EQ(read_file("in.mid"), song);
    EXPECT_EQ(files(), (std::vector<std::string>{"hard.mid", "in.mid", "soft.mid"}));
}

TEST_F(ExpandTest, OutputThatCannotBeWrittenLeavesNoFileBehind) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    std::filesystem::create_directory("folder");
    for (const char* output : {"missing/out.mid", "folder"}) {
        RunResult result = expand({"in.mid", output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "Fehler: kann '"s + output + "' nicht schreiben.\n");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "in.mid"}));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

TEST_F(ExpandTest, FailedWriteKeepsTheOldOutput) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    write_file("out.mid", "old");
    RunResult result{};
    with_file_size_limit(16, [&] { result = expand({"in.mid", "out.mid"}); });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'out.mid' nicht schreiben.\n");
    EXPECT_EQ(read_file("out.mid"), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"in.mid", "out.mid"}));
}

TEST_F(ExpandTest, WritesIntoAFifoAndThroughALinkThatStaysALink) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    const Bytes full = midi_file({track(hex("00 90 3c 40 60 90 3c 00"))});
    FifoReader pipe("pipe");
    RunResult result = expand({"in.mid", "pipe"});
    EXPECT_EQ(result.out, "in.mid -> pipe: 1 Statusbytes erg\x84nzt.\n");
    EXPECT_EQ(pipe.take(), full);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe"));

    write_file("song.mid", "old");
    std::filesystem::create_symlink("song.mid", "link.mid");
    EXPECT_EQ(expand({"in.mid", "link.mid"}).status, 0);
    EXPECT_EQ(read_file("song.mid"), full);
    EXPECT_TRUE(std::filesystem::is_symlink("link.mid"));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.mid", "link.mid", "pipe", "song.mid"}));
}

TEST_F(ExpandTest, WritesIntoADeviceAndReportsOneThatIsFull) {
    if (!make_device("null", 3) || !make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    EXPECT_EQ(expand({"in.mid", "null"}).out, "in.mid -> null: 1 Statusbytes erg\x84nzt.\n");
    RunResult result = expand({"in.mid", "full"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'full' nicht schreiben.\n");
    EXPECT_TRUE(std::filesystem::is_character_file("null"));
    EXPECT_TRUE(std::filesystem::is_character_file("full"));
    EXPECT_EQ(files(), (std::vector<std::string>{"full", "in.mid", "null"}));
}

TEST_F(ExpandTest, ReplacesAnOldOutputWithTheModeOfANewFile) {
    write_file("out.mid", "old");
    std::filesystem::permissions("out.mid", std::filesystem::perms::owner_read);
    const mode_t saved = umask(027);
    RunResult result = expand_file(midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    umask(saved);
    EXPECT_EQ(result.out, done_one);
    EXPECT_EQ(read_file("out.mid"), midi_file({track(hex("00 90 3c 40 60 90 3c 00"))}));
    struct stat info;
    ASSERT_EQ(stat("out.mid", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ExpandTest, TheConverterReadsTheExpandedFileWithItsNotes) {
    // Two notes, each switched off by a running-status note-off, a melody line
    // with a controller run and a text event between its notes.
    const Bytes song = midi_file({track(meta(0x03, "Takt")),
                                  track(hex("00 b0 07 64 00 0a 40 00 90 3c 40 00 40 40 60 80 3c 40 00 40 40"
                                            " 00 ff 01 01 41 00 90 3e 40 30 80 3e 40"))});
    const std::vector<std::string> dump = {"-i", "out.mid", "-o", "out.snd", "-d", "-v"};
    ASSERT_EQ(expand_file(song).out, "in.mid -> out.mid: 3 Statusbytes erg\x84nzt.\n");
    RunResult result = run(dump);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner +
                              "MIDI-File:     out.mid\nSND-File:      out.snd\nConvert Track: 1\n\n"
                              "--- (Track  0:    8 Bytes) ----------------------------------\n"
                              "       0 | Sequence/Track Name\n"
                              "       4 | 54 61 6b 74 Takt\n"
                              "--- (Track  1:   37 Bytes) ----------------------------------\n"
                              "       0 | controller: 7 64 \n"
                              "       0 | controller: a 40 \n"
                              "       0 | note on (C): 3c 40 \n"
                              "       0 | note on (E): 40 40 \n"
                              "      96 | note off (C): 3c 40 \n"
                              "       0 | note off (E): 40 40 \n"
                              "       0 | Text\n"
                              "       1 | 41 A\n"
                              "       0 | note on (D): 3e 40 \n"
                              "      48 | note off (D): 3e 40 \n"
                              "-------------------------------------------------------------\n"
                              "\nProgramm beendet\n\n"s);
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L1CEL32D");
}

TEST_F(ExpandTest, RunsAsARealProcessAndReportsMemoryRunningOut) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    const std::string program = TONVALO_EXPAND_EXE;
    EXPECT_EQ(WEXITSTATUS(system((program + " in.mid out.mid > said.txt").c_str())), 0);
    EXPECT_EQ(read_file("said.txt"), done_one);
    EXPECT_EQ(WEXITSTATUS(system((program + " in.mid > said.txt").c_str())), 1);
#if TONVALO_UNDER_ASAN
    GTEST_SKIP() << "the address-space limit does not fit the sanitizer's shadow memory";
#endif
    // A sparse input of 256 MiB, read with 64 MiB of address space.
    write_file("big.mid", "MThd");
    std::filesystem::resize_file("big.mid", 256u << 20);
    const std::string command = "ulimit -v 65536; " + program + " big.mid big-out.mid > said.txt";
    EXPECT_EQ(WEXITSTATUS(system(("sh -c '" + command + "'").c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: kein Speicher f\x81r 'big.mid'.\n");
    EXPECT_FALSE(exists("big-out.mid"));
}

}  // namespace
