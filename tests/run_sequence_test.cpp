// The run from the command line to the exit status, end to end.
#include <algorithm>
#include <cstdio>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

// With an index count of two and no events, this file gives output that depends on the options
// alone. Track 1, the one converted when -t is not given, exists but holds no notes.
const Bytes two_empty_tracks = midi_file({track(""), track("")});

// The index is padded to two columns and the byte count to four. A blank line stands in front of
// each track here, which the dump does not have.
const std::string listing_of_two_empty_tracks =
    "\nTrack  0:    0 Bytes\n"
    "\nTrack  1:    0 Bytes\n"
    "\nProgramm beendet\n\n";

// In diagnostic mode a ruler line carries each track's heading, and one plain ruler closes the
// list after the last track.
const std::string dump_of_two_empty_tracks =
    "--- (Track  0:    0 Bytes) ----------------------------------\n"
    "--- (Track  1:    0 Bytes) ----------------------------------\n"
    "-------------------------------------------------------------\n"
    "\nProgramm beendet\n\n";

// Texts are compared as the raw bytes of a DOS code page, where \x81 is a u umlaut. A hexadecimal
// escape runs on as long as hexadecimal digits follow, so it may stand unbroken here, in front of
// an l.
const std::string bad_max_pause = "Fehler: max. Pause ung\x81ltig. G\x81ltige Werte 0-64, 65=keine Pause\n";

// The arguments exclude the program name. The test adds the banner itself, so a case lists what
// comes after it.
struct CommandLineCase {
    std::vector<std::string> args;
    int status;
    std::string out;  // everything behind the banner
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failing case would be shown as a dump of its bytes instead of its
// command line.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << arg << ' ';
}

// RunTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class CommandLine : public RunTest, public ::testing::WithParamInterface<CommandLineCase> {};

// song.mid is written for each case, even for those whose arguments do not name it, so a usage
// message is never due to an absent input.
TEST_P(CommandLine, PrintsAndEndsAsExpected) {
    const CommandLineCase& c = GetParam();
    RunResult result = run_on(two_empty_tracks, c.args);
    EXPECT_EQ(result.out, banner + c.out);
    EXPECT_EQ(result.status, c.status);
}

// These two are joined from the strings above, which must stay defined before them: strings at
// namespace scope are initialised in the order they stand in the file.
const std::string listed = "MIDI-File:     song.mid\n\n" + listing_of_two_empty_tracks;
const std::string dumped = "MIDI-File:     song.mid\n\n" + dump_of_two_empty_tracks;

// Arguments are taken from left to right and the first decisive one ends the run: "/H -x" gives
// status 0, "-x -h" status 1. An option counts by its first letter in either case, after - or /,
// so -input equals -i. Numbers behave as signed 16-bit values: -t 65537 prints 1, and -p 65601
// passes as 65601 - 65536 = 65, while 66 and -1 are refused. A repeated -i replaces the earlier
// name, so none.mid is not missed. A final -p without value is accepted, a final -i is not.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        CommandLineCase{{}, 1, usage_text},
        CommandLineCase{{"-x"}, 1, usage_text},
        CommandLineCase{{"-"}, 1, usage_text},
        CommandLineCase{{"/"}, 1, usage_text},
        CommandLineCase{{"-h"}, 0, usage_text},
        CommandLineCase{{"--help"}, 0, usage_text},
        CommandLineCase{{"-i", "song.mid", "/H", "-x"}, 0, usage_text},
        CommandLineCase{{"-i", "song.mid", "-x", "-h"}, 1, usage_text},
        CommandLineCase{{"--x"}, 1, usage_text},
        CommandLineCase{{"song.mid"}, 1, std::string("Fehler: unbekannte Option 'song.mid'\n\n") + usage_text},
        CommandLineCase{{"-i", "song.mid", "x"}, 1, std::string("Fehler: unbekannte Option 'x'\n\n") + usage_text},
        CommandLineCase{{"-i"}, 1, usage_text},
        CommandLineCase{{"-v"}, 1, usage_text},
        CommandLineCase{{"-i", "song.mid"}, 0, listed},
        CommandLineCase{{"/I", "song.mid"}, 0, listed},
        CommandLineCase{{"-input", "song.mid"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-V"}, 0, dumped},
        CommandLineCase{{"-i", "song.mid", "/v"}, 0, dumped},
        CommandLineCase{{"-i", "song.mid", "-verbose"}, 0, dumped},
        CommandLineCase{{"-i", "song.mid", "-p", "65"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p", "0"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p", "abc"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p", "65601"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p", " \t+7x"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-p", "66"}, 1, bad_max_pause + usage_text},
        CommandLineCase{{"-i", "song.mid", "-p", "-1"}, 1, bad_max_pause + usage_text},
        CommandLineCase{{"-p", "99", "-i", "song.mid"}, 1, bad_max_pause + usage_text},
        CommandLineCase{{"-i", "song.mid", "-d", "/D", "-t", "3"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-m"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "/m", "/M"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-melodie", "-v"}, 0, dumped},
        CommandLineCase{{"-i", "none.mid", "-i", "song.mid"}, 0, listed},
        CommandLineCase{{"-i", "song.mid", "-i"}, 1, usage_text},
        CommandLineCase{{"-i", "song.mid", "-x", "-v"}, 1, usage_text},
        CommandLineCase{{"-i", "song.mid", "-o", "out.snd", "-t", "65537"}, 0,
                        "MIDI-File:     song.mid\nSND-File:      out.snd\nConvert Track: 1\n\n" +
                            listing_of_two_empty_tracks},
        CommandLineCase{{"-i", "song.mid", "-o", "out.snd", "-t", "-2"}, 0,
                        "MIDI-File:     song.mid\nSND-File:      out.snd\nConvert Track: -2\n\n" +
                            listing_of_two_empty_tracks},
        CommandLineCase{{"-i", "song.mid", "-o", "-v"}, 0,
                        "MIDI-File:     song.mid\nSND-File:      -v\nConvert Track: 1\n\n" +
                            listing_of_two_empty_tracks}));

// Here -v is the name of the output file and not the diagnostic option.
TEST_F(RunTest, ValueOptionTakesTheNextArgumentWhateverItIs) {
    RunResult result = run_on(two_empty_tracks, {"-i", "song.mid", "-o", "-v"});
    EXPECT_EQ(result.status, 0);
    // The header is all there is, since track 1 has no notes to convert.
    EXPECT_EQ(read_file("-v"), "K1MN ");
}

// The order of the checks shows in the statuses. An input that is no MIDI file still gives 3 when
// the output path cannot be opened, so that failure comes first. The file names are printed once
// the input has proved to be a MIDI file, hence their presence with status 5 and absence with
// status 4.
TEST_F(RunTest, FailuresEndWithTheirStatus) {
    // The s suffix keeps the zero bytes; as a plain C string the text would end after MThd. The
    // file has 9 bytes, fewer than the 14 of a whole header.
    write_file("short.mid", "MThd\0\0\0\6\0"s);
    // A chunk id that is valid elsewhere must not pass for the header's MThd.
    write_file("text.mid", "MTrk is not a header chunk");
    write_file("type0.mid", header(0, 1) + track(""));
    write_file("type2.mid", header(2, 1) + track(""));
    // Minor number 7 is the full device, which can be opened but fails each write for lack of
    // space.
    const bool devices = make_device("full", 7);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        // The default lets cases that need no device leave this out.
        bool needs_device = false;
    } cases[] = {
        {{"-i", "none.mid"}, 2, "Fehler: kann 'none.mid' nicht \x94" "ffnen.\n"},
        {{"-i", "text.mid", "-o", "no/such/dir.snd"}, 3, "Fehler: kann 'no/such/dir.snd' nicht \x94" "ffnen.\n"},
        {{"-i", "text.mid"}, 4, "Fehler: 'text.mid' ist keine MIDI-Datei.\n"},
        {{"-i", "short.mid"}, 4, "Fehler: 'short.mid' ist keine MIDI-Datei.\n"},
        {{"-i", "type0.mid"}, 5,
         "MIDI-File:     type0.mid\n\nFehler: nur Typ 1 MIDI-Dateien werden unterst\x81tzt.\n\n"},
        {{"-i", "type2.mid", "-o", "out.snd", "-v"}, 5,
         "MIDI-File:     type2.mid\nSND-File:      out.snd\nConvert Track: 1\n\n"
         "Fehler: nur Typ 1 MIDI-Dateien werden unterst\x81tzt.\n\n"},
        // The SND file's header cannot be written there: the status still says what was wrong with the input.
        {{"-i", "text.mid", "-o", "full"}, 4, "Fehler: 'text.mid' ist keine MIDI-Datei.\n", true},
        {{"-i", "type0.mid", "-o", "full"}, 5,
         "MIDI-File:     type0.mid\nSND-File:      full\nConvert Track: 1\n\n"
         "Fehler: nur Typ 1 MIDI-Dateien werden unterst\x81tzt.\n\n", true},
    };
    for (const Case& c : cases) {
        // Without the device just these cases drop out; the others still run.
        if (c.needs_device && !devices) continue;
        RunResult result = run(c.args);
        // The second argument is the input's name, which tells the cases apart in a failure
        // message.
        EXPECT_EQ(result.out, banner + c.out) << c.args[1];
        EXPECT_EQ(result.status, c.status) << c.args[1];
    }
}

// A failed run leaves the file at its output path as it was, under any of
// the names it may be given; only a run that finds no MIDI file of format 1
// where no file stood leaves the header there.
TEST_F(RunTest, AFailedRunKeepsTheTuneThatStoodAtItsOutputPath) {
    write_file("notes.txt", "not a MIDI file at all");
    // The track holds a real note, so a conversion that went ahead despite format 0 would change
    // the output.
    write_file("type0.mid", header(0, 1) + track(hex("00 90 3c 40 60 80 3c 40")));
    // The chunk announces 100 bytes and holds 8: the note is converted before the end of the file
    // is noticed.
    write_file("cut.mid", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 30 80 3c 40"), 100));
    const std::string tune = "K1MN O4L1CDE";
    // The third field is what new.snd holds after the failed run. For cut.mid that is the
    // converted note of 48 ticks, for the other two the bare SND header.
    const struct {
        const char* input;
        int status;
        const char* left_where_none_stood;
    } cases[] = {{"notes.txt", 4, "K1MN "}, {"type0.mid", 5, "K1MN "}, {"cut.mid", 4, "K1MN O4L32C"}};
    for (const auto& c : cases) {
        // As the value of -o, "-" names an ordinary file in the folder, not the standard output.
        for (const char* name : {"old.snd", "-"}) {
            write_file(name, tune);
            EXPECT_EQ(run({"-i", c.input, "-o", name, "-t", "0"}).status, c.status) << c.input << " " << name;
            EXPECT_EQ(read_file(name), tune) << c.input << " " << name;
        }
        // old.snd still holds the tune from the loop above. The run must leave both the link and
        // the file behind it alone, so replacing the link by a regular file would fail here too.
        std::filesystem::create_symlink("old.snd", "link.snd");
        EXPECT_EQ(run({"-i", c.input, "-o", "link.snd", "-t", "0"}).status, c.status) << c.input;
        EXPECT_TRUE(std::filesystem::is_symlink("link.snd")) << c.input;
        EXPECT_EQ(read_file("old.snd"), tune) << c.input;
        EXPECT_EQ(run({"-i", c.input, "-o", "new.snd", "-t", "0"}).status, c.status) << c.input;
        EXPECT_EQ(read_file("new.snd"), c.left_where_none_stood) << c.input;
        // The next input needs a clean start: create_symlink throws if link.snd exists, and
        // new.snd has to be a path where no file stood.
        for (const char* name : {"old.snd", "-", "link.snd", "new.snd"}) std::filesystem::remove(name);
    }
    // Just the three inputs may remain, so a temporary file forgotten by a failed run would show
    // up in this list.
    EXPECT_EQ(files(), (std::vector<std::string>{"cut.mid", "notes.txt", "type0.mid"}));
}

// A disk that fills up while the tune is written: the old tune stays, and
// where none stood no file is left, not even an empty one.
TEST_F(RunTest, AFullDiskKeepsTheOldTuneAndLeavesNoNewFile) {
    std::filesystem::create_directory("disk");
    // Mounting needs privileges that a test run often lacks, so a refusal skips the test instead
    // of failing it.
    if (mount("tonvalo-test", "disk", "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no file system can be mounted here";
    // The destructor runs on each way out of the test body and before TearDown, which thus finds
    // no mounted disk in the folder. MNT_DETACH lets the unmount succeed even if something on the
    // disk is still in use.
    struct Unmount {
        ~Unmount() { umount2("disk", MNT_DETACH); }
    } unmount;
    Bytes notes;
    // Each round adds a C of 48 ticks and a D of 24. The 8000 notes need at least one letter each,
    // so at least 8000 bytes of tune.
    for (int i = 0; i < 4000; ++i) notes += hex("00 90 3c 40 30 80 3c 40 00 90 3e 40 18 80 3e 40");
    // The input lies outside the small disk, so it takes none of its space.
    write_file("song.mid", midi_file({track(notes)}));
    write_file("disk/old.snd", "K1MN O4L1CDE");
    // With pages of 4 KiB, the filler takes 8 of the 16 KiB and the old tune 4, which leaves 4
    // KiB, too little for the new tune.
    write_file("disk/filler", std::string(8192, 'x'));
    for (const char* output : {"disk/old.snd", "disk/new.snd"}) {
        RunResult result = run({"-i", "song.mid", "-o", output, "-t", "0"});
        EXPECT_EQ(result.status, 3) << output;
        // The track listing comes before the message, so the message is searched for instead of
        // comparing the whole output.
        EXPECT_NE(result.out.find("Fehler: kann '"s + output + "' nicht schreiben.\n"), std::string::npos) << output;
    }
    EXPECT_EQ(read_file("disk/old.snd"), "K1MN O4L1CDE");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("disk")) left.push_back(entry.path().filename());
    // A directory iterator gives names in no set order; sorting makes the comparison stable.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "old.snd"}));
}

TEST_F(RunTest, WithoutOutputNoFileIsWritten) {
    EXPECT_EQ(run_on(two_empty_tracks, {"-i", "song.mid"}).status, 0);
    // The one entry is song.mid itself. The empty braces stand for the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

// A chunk with an unknown id takes an index and is listed with its length, but its data is not
// walked. The MTrk behind it is therefore track 2, and a -t value has to count such chunks too.
TEST_F(RunTest, EveryChunkCountsTowardTheIndex) {
    // The name event takes 7 bytes: delta, ff, type, length and three letters.
    Bytes file = midi_file({track(""), chunk("XFIH", "abc"), track(meta(0x03, "Two"))});
    RunResult listing = run_on(file, {"-i", "song.mid"});
    EXPECT_EQ(listing.out, banner +
                               "MIDI-File:     song.mid\n\n"
                               "\nTrack  0:    0 Bytes\n"
                               "\nTrack  1:    3 Bytes\n"
                               "\nTrack  2:    7 Bytes\n"
                               "Sequence/Track Name\nTwo\n"
                               "\nProgramm beendet\n\n"s);
    RunResult dump = run({"-i", "song.mid", "-v"});
    EXPECT_EQ(dump.out, banner +
                            "MIDI-File:     song.mid\n\n"
                            "--- (Track  0:    0 Bytes) ----------------------------------\n"
                            "--- (Track  1:    3 Bytes) ----------------------------------\n"
                            "--- (Track  2:    7 Bytes) ----------------------------------\n"
                            "       0 | Sequence/Track Name\n"
                            "       3 | 54 77 6f Two\n"
                            "-------------------------------------------------------------\n"
                            "\nProgramm beendet\n\n"s);
}

// The closing ruler and the end message appear even when there was no track to walk, and the
// status is 0.
TEST_F(RunTest, HeaderWithoutChunksEndsAtOnce) {
    RunResult result = run_on(header(1, 0), {"-i", "song.mid", "-v"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner +
                              "MIDI-File:     song.mid\n\n"
                              "-------------------------------------------------------------\n"
                              "\nProgramm beendet\n\n"s);
}

// Bytes 4 to 7 hold the header length in big-endian order, so changing byte 7 turns 6 into 20. A
// reader that believed it would skip 14 bytes too many and miss the track.
TEST_F(RunTest, HeaderLengthIsNotUsed) {
    Bytes file = header(1, 1);
    file[7] = 20;  // a header length of 20: the first chunk still starts at byte 14
    RunResult result = run_on(file + track(""), {"-i", "song.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + "MIDI-File:     song.mid\n\n\nTrack  0:    0 Bytes\n\nProgramm beendet\n\n"s);
}

// This message takes the place of "Programm beendet" when a file ends early.
const std::string incomplete = "Fehler: 'song.mid' ist unvollst\x84ndig.\n";

TEST_F(RunTest, FileEndingEarlyIsIncomplete) {
    const Bytes note = hex("00 90 3c 40 60 80 3c 40");
    const Bytes first = track(note);
    // Each file breaks off at another place: before a chunk, after 6 of a chunk header's 8 bytes,
    // or inside the data. The substr(0, 13) keeps 8 bytes of chunk header and 5 of data, 00 90 3c
    // 40 60, so the last delta of 96 is printed with no event behind it. The length 0xfffffff0
    // must print as 4294967280, that is unsigned, and all events present are still walked.
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> extra;
        std::string out;  // behind the header lines
    } cases[] = {
        {"more chunks announced than held", header(1, 3) + first, {},
         "\nTrack  0:    8 Bytes\n" + incomplete},
        {"chunk header cut off", header(1, 2) + first + "MTrk\0\0"s, {},
         "\nTrack  0:    8 Bytes\n" + incomplete},
        {"data cut off, walked as far as read", header(1, 1) + chunk("MTrk", note, 8).substr(0, 13), {"-v"},
         "--- (Track  0:    8 Bytes) ----------------------------------\n"
         "       0 | note on (C): 3c 40 \n"
         "      96 | \n" +
             incomplete},
        {"bogus length near 4 GiB", header(1, 1) + chunk("MTrk", note, 0xfffffff0), {"-v"},
         "--- (Track  0: 4294967280 Bytes) ----------------------------------\n"
         "       0 | note on (C): 3c 40 \n"
         "      96 | note off (C): 3c 40 \n" +
             incomplete},
        {"other chunk cut off", header(1, 1) + chunk("XYZW", "ab", 5), {},
         "\nTrack  0:    5 Bytes\n" + incomplete},
    };
    for (const Case& c : cases) {
        // Track 0 is converted as well, so the early end is met with an SND file open.
        std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd", "-t", "0"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult result = run_on(c.file, args);
        EXPECT_EQ(result.status, 4) << c.what;
        EXPECT_EQ(result.out, banner +
                                  "MIDI-File:     song.mid\nSND-File:      out.snd\nConvert Track: 0\n\n"s + c.out)
            << c.what;
    }
}

// The chunk holds 11 of its 100 bytes. The C of 48 ticks is complete and gives L32C; the second
// note on lacks its velocity, so no D may appear.
TEST_F(RunTest, CutOffTrackKeepsWhatWasConverted) {
    Bytes file = header(1, 1) + chunk("MTrk", hex("00 90 3c 40 30 80 3c 40 00 90 3e"), 100);
    EXPECT_EQ(run_on(file, {"-i", "song.mid", "-o", "out.snd", "-t", "0"}).status, 4);
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L32C");
}

// The three outputs are different names of one file, so comparing the path texts would not be
// enough. The check has to come before the output is opened for writing, or the input would
// already be lost.
TEST_F(RunTest, RefusesToWriteOverTheMidiFile) {
    write_file("song.mid", two_empty_tracks);
    std::filesystem::create_symlink("song.mid", "link.snd");
    for (const char* output : {"song.mid", "./song.mid", "link.snd"}) {
        RunResult result = run({"-i", "song.mid", "-o", output});
        EXPECT_EQ(result.status, 3) << output;
        EXPECT_EQ(result.out, banner + "Fehler: '"s + output + "' ist zugleich die MIDI-Datei.\n") << output;
        EXPECT_EQ(read_file("song.mid"), two_empty_tracks) << output;
    }
}

TEST_F(RunTest, FailedWriteToSndFileIsAnError) {
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    // The note in track 0 gives the SND file something to write. The Sysex track behind it shows
    // that the walk goes on to the last chunk.
    Bytes file = midi_file({track(hex("00 90 3c 40 60 80 3c 40")), track(hex("00 f0 01 7e"))});
    RunResult result = run_on(file, {"-i", "song.mid", "-o", "full", "-t", "0", "-v"});
    EXPECT_EQ(result.status, 3);
    // The write error is reported after both tracks, in place of the closing ruler and the end
    // message.
    EXPECT_EQ(result.out, banner +
                              "MIDI-File:     song.mid\nSND-File:      full\nConvert Track: 0\n\n"
                              "--- (Track  0:    8 Bytes) ----------------------------------\n"
                              "       0 | note on (C): 3c 40 \n"
                              "      96 | note off (C): 3c 40 \n"
                              "--- (Track  1:    4 Bytes) ----------------------------------\n"
                              "       0 | Sysex\n"
                              "       1 | \n"
                              "Fehler: kann 'full' nicht schreiben.\n"s);
}

TEST_F(RunTest, ChunkTooLargeForMemoryIsAnError) {
#if TONVALO_UNDER_ASAN
    // GTEST_SKIP returns from the test, so the rest is compiled but not run in such a build.
    GTEST_SKIP() << "the address-space limit does not fit the sanitizer's shadow memory";
#endif
    // A sparse file whose one chunk holds 256 MiB, run with 64 MiB of address space.
    const std::uint32_t length = 256u << 20;
    write_file("big.mid", header(1, 1) + chunk("MTrk", "", length));
    // Growing the file by resizing gives it the announced data as zeros without storing them. The
    // file is therefore complete, and the failure can come just from the memory the chunk needs.
    std::filesystem::resize_file("big.mid", 14 + 8 + length);
    // ulimit -v counts in KiB, so 65536 is 64 MiB. It is set in the child shell, so the test
    // process keeps its own address space.
    std::string command = "ulimit -v 65536; " + std::string(TONVALO_EXE) + " -i big.mid > out.txt";
    int status = system(("sh -c '" + command + "'").c_str());
    // system returns a wait status, from which WEXITSTATUS takes the program's exit status.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("out.txt"),
              banner + "MIDI-File:     big.mid\n\nFehler: kein Speicher f\x81r 268435456 Bytes in 'big.mid'.\n"s);
}

// The buffer of a chunk holds what the file has, not what its length
// announces: 4 GiB announced in a file of 30 bytes, read with 64 MiB of
// address space, is a file that ends early, for the expander too, which
// copies what there is.
TEST_F(RunTest, ALengthBeyondTheFileCostsNoMemory) {
#if TONVALO_UNDER_ASAN
    GTEST_SKIP() << "the address-space limit does not fit the sanitizer's shadow memory";
#endif
    // The file has 14 + 8 + 8 = 30 bytes, the number the expander's hint names below.
    write_file("big.mid", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 60 80 3c 40"), 0xfffffff0));
    const std::string limit = "ulimit -v 65536; ";
    EXPECT_EQ(WEXITSTATUS(system(("sh -c '" + limit + TONVALO_EXE + " -i big.mid > out.txt'").c_str())), 4);
    EXPECT_EQ(read_file("out.txt"), banner + "MIDI-File:     big.mid\n\n\nTrack  0: 4294967280 Bytes\n"s +
                                        "Fehler: 'big.mid' ist unvollst\x84ndig.\n");
    // Unlike the converter, the expander ends with status 0 on a file that ends early and reports
    // it as a hint.
    EXPECT_EQ(WEXITSTATUS(system(("sh -c '" + limit + TONVALO_EXPAND_EXE + " big.mid copy.mid > out.txt'").c_str())),
              0);
    EXPECT_EQ(read_file("out.txt"), "big.mid -> copy.mid: 0 Statusbytes erg\x84nzt.\n"
                                    "Hinweis: die Datei endet in Spur 0 nach 30 Bytes; die Kopie endet mit dem letzten "
                                    "ganzen Ereignis.\n");
    // The copy is a well-formed file: its chunk length fits the data, and an End of Track event,
    // 00 ff 2f 00, is added behind the last whole event.
    EXPECT_EQ(read_file("copy.mid"), midi_file({track(hex("00 90 3c 40 60 80 3c 40 00 ff 2f 00"))}));
}

// The other end-to-end tests mostly call the program in-process; this one also covers the
// executable's own start, its standard output and its exit status.
TEST_F(RunTest, RunsAsARealProcess) {
    write_file("song.mid", midi_file({track(""), track(hex("00 90 3c 40 60 80 3c 40"))}));
    std::string command = std::string(TONVALO_EXE) + " -i song.mid -o song.snd";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    // The output may be longer than the buffer, so it is collected piece by piece until fread
    // returns 0 at the end of the pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose waits for the program to end, so song.snd is finished when it is read below.
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, banner + "MIDI-File:     song.mid\nSND-File:      song.snd\nConvert Track: 1\n\n"s +
                       "\nTrack  0:    0 Bytes\n\nTrack  1:    8 Bytes\n\nProgramm beendet\n\n");
    EXPECT_EQ(read_file("song.snd"), "K1MN O4L1C");
    EXPECT_EQ(WEXITSTATUS(system((std::string(TONVALO_EXE) + " -x >/dev/null").c_str())), 1);
}

// A song of two tracks: a tempo track, and a piano track with one note.
Bytes song() {
    // The tempo 07 a1 20 is 500000 microseconds per quarter note, which is 60000000 / 500000 = 120
    // bpm. In the time signature 02 is a power of two, giving 4/4. The key ff is -1, one flat, and
    // 01 means minor. With name and end event the track has 9 + 7 + 8 + 6 + 4 = 34 bytes.
    Bytes tempo = meta(0x03, "Tempo") + hex("00 ff 51 03 07 a1 20  00 ff 58 04 04 02 18 08  00 ff 59 02 ff 01") +
                  meta(0x2f, "");
    // The note lasts 60 hexadecimal, 96 ticks, one quarter at the default division of 96, and is
    // written as L1. The track has 9 + 8 + 4 = 21 bytes.
    Bytes piano = meta(0x03, "Piano") + hex("00 90 3c 40 60 80 3c 40") + meta(0x2f, "");
    return midi_file({track(tempo), track(piano)});
}

// The listing shows the track names but passes over tempo, time signature, key, notes and End of
// Track, which appear in the dump alone.
TEST_F(RunTest, WholeRunListsTheSong) {
    RunResult result = run_on(song(), {"-i", "song.mid", "-o", "song.snd"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner +
                              "MIDI-File:     song.mid\n"
                              "SND-File:      song.snd\n"
                              "Convert Track: 1\n"
                              "\n"
                              "\n"
                              "Track  0:   34 Bytes\n"
                              "Sequence/Track Name\n"
                              "Tempo\n"
                              "\n"
                              "Track  1:   21 Bytes\n"
                              "Sequence/Track Name\n"
                              "Piano\n"
                              "\n"
                              "Programm beendet\n"
                              "\n"s);
    EXPECT_EQ(read_file("song.snd"), "K1MN O4L1C");
}

// The number before the bar is the delta in ticks on an event's line, and the count of data bytes
// on the line below a meta event. Deltas are not summed up: End of Track shows 0 after the note
// off at 96.
TEST_F(RunTest, WholeRunDumpsTheSong) {
    RunResult result = run_on(song(), {"-i", "song.mid", "-o", "song.snd", "-v"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner +
                              "MIDI-File:     song.mid\n"
                              "SND-File:      song.snd\n"
                              "Convert Track: 1\n"
                              "\n"
                              "--- (Track  0:   34 Bytes) ----------------------------------\n"
                              "       0 | Sequence/Track Name\n"
                              "       5 | 54 65 6d 70 6f Tempo\n"
                              "       0 | Set Tempo: 120.0 bpm\n"
                              "       3 | 07 a1 20 \n"
                              "       0 | Time Signature: 4/4\n"
                              "       4 | 04 02 18 08 \n"
                              "       0 | Key Signature:Moll, 1b\n"
                              "       2 | ff 01 \n"
                              "       0 | End of Track\n"
                              "       0 | \n"
                              "--- (Track  1:   21 Bytes) ----------------------------------\n"
                              "       0 | Sequence/Track Name\n"
                              "       5 | 50 69 61 6e 6f Piano\n"
                              "       0 | note on (C): 3c 40 \n"
                              "      96 | note off (C): 3c 40 \n"
                              "       0 | End of Track\n"
                              "       0 | \n"
                              "-------------------------------------------------------------\n"
                              "\n"
                              "Programm beendet\n"
                              "\n"s);
    // Diagnostic mode changes what is printed, not the tune, so the file equals the one from the
    // listing run.
    EXPECT_EQ(read_file("song.snd"), "K1MN O4L1C");
}

}  // namespace
