// tonvalo-expand: running status written out, and the files it must not harm.
#include "expand/expand_run.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "info/info_run.h"
#include "run_harness.h"

using namespace std::string_literals;

namespace {

// Checks the expander from the outside: a case writes a MIDI file, runs the program on it, then
// compares exit status, console text, output bytes and the files left behind. This fixture runs
// the program inside the test process, and the parameterized fixtures below build on it, one for
// inputs that give a copy and one for inputs that are refused. Other tests feed the copies to the
// converter, to the survey tool and to mido, so the output is also judged by other readers. The
// last tests cover the file system: links, pipes, devices, permissions, failed writes and a real
// process short of memory.
class ExpandTest : public RunTest {
protected:
    // Runs tonvalo-expand in-process with argv[1..] = `args`.
    RunResult expand(const std::vector<std::string>& args) {
        // The vector holds bare pointers into `args`, which outlives the call. No null pointer
        // ends the array, so only the count passed along bounds it: two paths give a count of 3,
        // the program name included.
        std::vector<const char*> argv{"tonvalo-expand"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        // Both streams handed to the program are the same console, so reports and error messages
        // arrive in one text, `out`, in the order they were written. That is why the tests look
        // for "Fehler" lines in `out` too.
        return captured([&](std::FILE* console) {
            return expand_program(static_cast<int>(argv.size()), argv.data(), {console, console});
        });
    }
    // Writes `midi` as in.mid and expands it into out.mid.
    RunResult expand_file(const Bytes& midi) {
        // The names are relative, and the program repeats them in its messages as they were given.
        // Expected texts can therefore hold "in.mid -> out.mid" without a directory.
        write_file("in.mid", midi);
        return expand({"in.mid", "out.mid"});
    }
};

// The report for a file with a single running-status event and nothing else to change. Umlauts are
// single bytes of the DOS code page, here 0x84 for a-umlaut, so the literals must not be turned
// into UTF-8.
const std::string done_one = "in.mid -> out.mid: 1 Statusbytes erg\x84nzt.\n";

// One input with the exact bytes and report expected for it. The same type serves whole files and
// files that end early, where `report` also holds the second line with the Hinweis.
struct CopyCase {
    const char* what;
    Bytes file;          // as a sequencer writes it
    Bytes copy;          // as the converter reads it
    std::string report;  // behind "in.mid -> out.mid: "
};

// GoogleTest finds this overload through the argument's type and prints the case's name with a
// failure, instead of a dump of the raw bytes in the struct.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }

// Instantiated twice below, as Copies and as CutOff, so both groups go through the same checks,
// the second pass among them.
class ExpandFile : public ExpandTest, public ::testing::WithParamInterface<CopyCase> {};

// Every copy is expanded once more: a second pass changes nothing.
TEST_P(ExpandFile, GivesTheFileTheConverterReadsAndASecondPassChangesNothing) {
    const CopyCase& c = GetParam();
    RunResult result = expand_file(c.file);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "in.mid -> out.mid: " + c.report);
    EXPECT_EQ(read_file("out.mid"), c.copy);
    // The second report has to be exactly the zero line. A copy that still had a note-on of
    // velocity 0, a format-0 header, a wrong chunk count or a cut end would add a clause or a
    // Hinweis and fail here, even if its bytes came out the same.
    result = expand({"out.mid", "again.mid"});
    EXPECT_EQ(result.out, "out.mid -> again.mid: 0 Statusbytes erg\x84nzt.\n");
    EXPECT_EQ(read_file("again.mid"), c.copy);
}

// A format-1 file of one track holding `events`.
Bytes one_track(const char* events) { return midi_file({track(hex(events))}); }

// Leaves out the full stop, because further clauses may follow, joined by commas. The cases add
// the ".\n" themselves.
std::string added(int statuses) { return std::to_string(statuses) + " Statusbytes erg\x84nzt"; }

// Joins `times` copies of `bytes`; zero times gives an empty string.
Bytes repeated(const Bytes& bytes, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out += bytes;
    return out;
}

// A format-0 song: a name and a tempo, notes on channels 1, 3 and 10, one of
// them ended by a running-status note-on of velocity 0.
const Bytes format_0_song = header(0, 1) + track(hex(
    "00 ff 03 04 53 6f 6e 67  00 ff 51 03 07 a1 20  00 90 3c 40  00 99 24 64  00 c2 05  30 92 40 50"
    "  00 24 00  18 80 3c 40  18 89 24 40  00 82 40 40  30 ff 2f 00"));
// Track 0 takes the meta events, then each channel in use gets a track with its name, counted from
// 1, so status 0x99 goes to "Kanal 10". Delta times are worked out anew from absolute ticks. The
// song ends at tick 48 + 24 + 24 + 48 = 144, and each track ends there: track 0 waits 81 10, which
// is 1 * 128 + 16 = 144, and channel 1 waits 72 + 72. The running-status 24 00 at tick 48 becomes
// 82 24 40, a note-off of velocity 64.
const Bytes format_0_copy =
    header(1, 4) + track(hex("00 ff 03 04 53 6f 6e 67  00 ff 51 03 07 a1 20  81 10 ff 2f 00")) +
    track(meta(0x03, "Kanal 1") + hex("00 90 3c 40  48 80 3c 40  48 ff 2f 00")) +
    track(meta(0x03, "Kanal 3") + hex("00 c2 05  30 92 40 50  00 82 24 40  30 82 40 40  30 ff 2f 00")) +
    track(meta(0x03, "Kanal 10") + hex("00 99 24 64  60 89 24 40  30 ff 2f 00"));

// Some rules these cases pin down: a turned note-on gets velocity 0x40, while a note-off written
// with velocity 0 keeps it. Running status lives on across meta, SysEx and system bytes, but not
// into the next chunk. When format 0 is split, a channel track without an End of Track gets one,
// while the track of meta events stays as it is, even empty. "Spurenzahl im Kopf 65534 statt 1"
// names the chunks counted in the input, not the 2 that the copy's header then holds.
INSTANTIATE_TEST_SUITE_P(
    Copies, ExpandFile,
    ::testing::Values(
        CopyCase{"running-status notes", one_track("00 90 3c 40 60 3c 10 00 3e 40 60 3e 10"),
                 one_track("00 90 3c 40 60 90 3c 10 00 90 3e 40 60 90 3e 10"), added(3) + ".\n"},
        CopyCase{"delta times stay as written", one_track("00 80 3c 40 81 00 3d 40 80 00 3e 40"),
                 one_track("00 80 3c 40 81 00 80 3d 40 80 00 80 3e 40"), added(2) + ".\n"},
        CopyCase{"controllers and the other channel events",
                 one_track("00 b0 07 64 00 0a 40 00 c1 05 00 06 00 e2 00 40 00 10 40 00 d3 30 00 31 00 a4 3c 10"
                           " 00 3d 11"),
                 one_track("00 b0 07 64 00 b0 0a 40 00 c1 05 00 c1 06 00 e2 00 40 00 e2 10 40 00 d3 30 00 d3 31"
                           " 00 a4 3c 10 00 a4 3d 11"),
                 added(5) + ".\n"},
        CopyCase{"a new status takes over", one_track("00 90 3c 40 00 b0 07 64 00 0a 40"),
                 one_track("00 90 3c 40 00 b0 07 64 00 b0 0a 40"), added(1) + ".\n"},
        CopyCase{"running status across meta, SysEx and system bytes",
                 one_track("00 90 3c 40 00 ff 01 02 68 69 10 3c 10 00 f0 02 7e f7 10 3c 11 00 f3 05 00 f8 10 3c 12"
                           " 00 ff 2f 00 10 3c 13"),
                 one_track("00 90 3c 40 00 ff 01 02 68 69 10 90 3c 10 00 f0 02 7e f7 10 90 3c 11 00 f3 05 00 f8"
                           " 10 90 3c 12 00 ff 2f 00 10 90 3c 13"),
                 added(4) + ".\n"},
        CopyCase{"note-ons of velocity 0", one_track("00 93 3c 40 60 93 3c 00 00 3e 40 60 3e 00 00 80 3e 00"),
                 one_track("00 93 3c 40 60 83 3c 40 00 93 3e 40 60 83 3e 40 00 80 3e 00"),
                 added(2) + ", 2 Note-ons mit Anschlag 0 als Note-offs.\n"},
        CopyCase{"F7 packets", one_track("00 90 3c 40 00 f0 03 43 12 00 00 f7 02 34 f7 00 3c 00"),
                 one_track("00 90 3c 40 00 f0 03 43 12 00 00 f0 02 34 f7 00 80 3c 40"),
                 added(1) + ", 1 Note-ons mit Anschlag 0 als Note-offs, 1 F7-Pakete als SysEx.\n"},
        CopyCase{"a long header", chunk("MThd", hex("00 01 00 01 00 60 12 34")) + track(hex("00 c0 05")),
                 header(1, 1) + track(hex("00 c0 05")), added(0) + ", Kopfchunk auf 6 Bytes gek\x81rzt.\n"},
        CopyCase{"other chunks as they are",
                 header(2, 3) + track(hex("00 c0 05 00 06")) + chunk("XFIH", hex("00 3c 40 00 3e 40")) +
                     track(hex("00 91 3c 40 00 3e 40")),
                 header(2, 3) + track(hex("00 c0 05 00 c0 06")) + chunk("XFIH", hex("00 3c 40 00 3e 40")) +
                     track(hex("00 91 3c 40 00 91 3e 40")),
                 added(2) + ".\n"},
        CopyCase{"format 0 split by channel", format_0_song, format_0_copy,
                 added(1) + ", 1 Note-ons mit Anschlag 0 als Note-offs, Typ 0 in 4 Spuren aufgeteilt.\n"},
        CopyCase{"a header that counts more chunks than the file holds",
                 header(0, 65534) + track(hex("00 91 3c 40")),
                 header(1, 2) + track("") + track(meta(0x03, "Kanal 2") + hex("00 91 3c 40 00 ff 2f 00")),
                 added(0) + ", Typ 0 in 2 Spuren aufgeteilt, Spurenzahl im Kopf 65534 statt 1 berichtigt.\n"},
        CopyCase{"a header that counts fewer chunks, another type among them",
                 header(1, 1) + track(hex("00 90 3c 40")) + chunk("XFIH", "ab") + track(hex("00 91 3c 40")),
                 header(1, 3) + track(hex("00 90 3c 40")) + chunk("XFIH", "ab") + track(hex("00 91 3c 40")),
                 added(0) + ", Spurenzahl im Kopf 1 statt 3 berichtigt.\n"},
        // 17 gaps of 2^28 - 1 ticks between the note's two events on the channel.
        CopyCase{"a gap of a channel too long for one delta time, carried by empty texts",
                 header(0, 1) + track(hex("00 90 3c 40") + repeated(hex("ff ff ff 7f ff 01 00"), 17) +
                                      hex("00 80 3c 40 00 ff 2f 00")),
                 header(1, 2) + track(repeated(hex("ff ff ff 7f ff 01 00"), 17) + hex("00 ff 2f 00")) +
                     track(meta(0x03, "Kanal 1") + hex("00 90 3c 40") + repeated(hex("ff ff ff 7f ff 01 00"), 16) +
                           hex("ff ff ff 7f 80 3c 40 00 ff 2f 00")),
                 added(0) + ", Typ 0 in 2 Spuren aufgeteilt.\n"},
        CopyCase{"format 0 without channel events", header(0, 1) + track(meta(0x01, "x")),
                 header(1, 1) + track(meta(0x01, "x")), added(0) + ", Typ 0 in 1 Spuren aufgeteilt.\n"},
        CopyCase{"an empty track", one_track(""), one_track(""), added(0) + ".\n"}));

TEST_F(ExpandTest, TheConverterConvertsEveryChannelOfASplitFormat0File) {
    write_file("in.mid", format_0_song);
    ASSERT_EQ(expand({"in.mid", "out.mid"}).status, 0);
    // Without -t the converter takes track 1, here channel 1 with its C. The listing still names
    // each track, which is where the last one is looked up.
    RunResult listing = run({"-i", "out.mid", "-o", "out.snd"});
    EXPECT_EQ(listing.status, 0);
    // The split put channel 10 into track 3, behind the meta track and channels 1 and 3. Its 24
    // bytes are 12 for the name event, 00 ff 03 08 and eight letters, and 4 for each of the
    // note-on, the note-off and the End of Track.
    EXPECT_NE(listing.out.find("Track  3:   24 Bytes\nSequence/Track Name\nKanal 10\n"), std::string::npos)
        << listing.out;
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L16C");
    EXPECT_EQ(run({"-i", "out.mid", "-o", "out.snd", "-t", "3"}).status, 0);
    EXPECT_EQ(read_file("out.snd"), "K1MN O2L1C");
}

// The copy's header counts 65535 chunks at the most: of a file that holds
// more, the copy keeps the first 65535 and says so, also where the channels
// of a format-0 track fill it; tonvalo-info surveys those that it keeps.
TEST_F(ExpandTest, ACopyHoldsTheFirst65535ChunksOfAFileThatHoldsMore) {
    Bytes many = header(1, 0xffff), first = many;
    for (int i = 0; i < 65535; ++i) many += track(hex("00 ff 2f 00"));
    first = many;
    many += track(hex("00 90 3c 40 60 80 3c 40"));
    // Channels count from 0 here, so `channels` may be 16 at the most: a larger number would spill
    // out of the low four bits of the status byte.
    const auto notes_on = [](int channels) {  // a track of a note on each channel
        Bytes notes;
        for (int c = 0; c < channels; ++c) notes += hex("00") + static_cast<char>(0x90 | c) + hex("3c 40");
        return track(notes);
    };
    // The chunks would add up to 16 + 3855 * 17 = 65551. The limit then falls inside a split
    // track: 16 + 3854 * 17 = 65534 chunks fit, and of the last track only the first of its 17 is
    // kept.
    Bytes split = header(0, 1) + notes_on(15);  // 16 chunks, then 17 for each track
    for (int i = 0; i < 3855; ++i) split += notes_on(16);
    for (const Bytes& file : {many, split}) {
        const RunResult result = expand_file(file);
        EXPECT_EQ(result.status, 0);
        // Only the end is compared, because the clauses before it differ between the two files:
        // one is split by channel, the other is not.
        EXPECT_TRUE(result.out.ends_with(", nur die ersten 65535 Spuren kopiert.\n")) << result.out;
        const Bytes copy = read_file("out.mid");
        // Bytes 10 and 11 of a MIDI file hold the chunk count, high byte first, behind the 8 bytes
        // of chunk header and the 2 of the format.
        EXPECT_EQ(copy.substr(10, 2), "\xff\xff");
        if (&file == &many) {
            EXPECT_EQ(copy, first);
        }
        const std::vector<std::uint64_t> lengths = chunk_lengths(copy);
        EXPECT_EQ(lengths.size(), 65535u);
        std::vector<std::uint64_t> surveyed;
        // The survey reads the input, not the copy, and gives for each chunk the length it will
        // have once expanded. These forecasts must match what was really written, chunk by chunk,
        // and stop at the same limit.
        for (const ChunkSummary& chunk : survey_of("in.mid").chunks) surveyed.push_back(chunk.copy_length);
        EXPECT_EQ(surveyed, lengths);
        const std::string report = run_in_process(info_program, "tonvalo-info", {"in.mid"}).out;
        // Just the first 200 characters go into a failure message, since a report on so many
        // chunks can be very long.
        EXPECT_NE(report.find("mehr als 65535 Spuren\n"), std::string::npos) << report.substr(0, 200);
    }
}

// An input the program must refuse. `offset` counts from the start of the file, and `reason` is
// the message's last part without its full stop.
struct BadFileCase {
    const char* what;
    Bytes file;
    std::size_t offset;
    const char* reason;
};

// Names the case in failure messages, as the overload for CopyCase does.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }

// Kept apart from ExpandFile because these inputs give no copy, so there is nothing to expand a
// second time.
class BadFile : public ExpandTest, public ::testing::WithParamInterface<BadFileCase> {};

// The list of files must hold the input alone, which rules out a half-written out.mid as well as a
// temporary file under another name. Status 2 stands for input or output that failed; status 1 is
// kept for a wrong call.
TEST_P(BadFile, NamesTheOffsetAndWritesNothing) {
    const BadFileCase& c = GetParam();
    RunResult result = expand_file(c.file);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: 'in.mid', Byte " + std::to_string(c.offset) + ": " + c.reason + ".\n");
    EXPECT_EQ(files(), std::vector<std::string>{"in.mid"});
}

// Reported at byte 0, also for an empty file and for a RIFF file.
const char not_midi[] = "keine MIDI-Datei";
const char short_header[] = "der Kopfchunk ist k\x81rzer als 6 Bytes";
// The literal is split because a hex escape takes as many hex digits as follow: "\x81ber" would
// swallow the b and the e. Texts where r, n or t follows need no split. The offset that goes with
// this message is the start of the chunk, such as 14 for the first one behind the header.
const char past_end[] = "der Chunk reicht \x81" "ber das Dateiende hinaus";
// The offset is that of the data byte itself, behind the delta time: for a first event 00 3c 40 it
// is 22 + 1 = 23.
const char no_status[] = "Datenbyte ohne laufenden Status";
// Here the offset is the start of the event, its delta time included. In 00 90 3c 40 00 3c the
// second event begins at 22 + 4 = 26, although the missing byte would come at 28.
const char cut_off[] = "das Ereignis reicht \x81" "ber das Ende des Chunks hinaus";

// The header chunk takes bytes 0 to 13, the first track's events start at 22.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadFile,
    ::testing::Values(
        BadFileCase{"an empty file", "", 0, not_midi},
        BadFileCase{"a RIFF file", chunk("RIFF", hex("00 00")), 0, not_midi},
        BadFileCase{"a header chunk short of its fields", chunk("MThd", hex("00 01 00 01")) + track(""), 0,
                    short_header},
        BadFileCase{"a cut-off header chunk", hex("4d 54 68 64 00 00 00 06 00 01"), 0, past_end},
        BadFileCase{"a cut inside the first chunk's header", header(1, 1) + "MTr", 14, past_end},
        BadFileCase{"a first chunk of another type, cut", header(1, 1) + chunk("XFIH", "ab", 5), 14, past_end},
        BadFileCase{"a damaged event before the cut", header(1, 1) + chunk("MTrk", hex("00 3c 40 00 90"), 20), 23,
                    no_status},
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

// The Hinweis behind the report of a file that ends inside chunk `chunk` after `size` bytes.
std::string file_ends(int chunk, int size) {
    // Chunks count from 0 without the header chunk, and `size` is the length of the whole file,
    // not of the chunk. A file of header, `takt` and "MTr" ends in chunk 1 after 14 + 20 + 3 = 37
    // bytes.
    return "Hinweis: die Datei endet in Spur " + std::to_string(chunk) + " nach " + std::to_string(size) +
           " Bytes; die Kopie endet mit dem letzten ganzen Ereignis.\n";
}

// A track of 12 bytes, which takes bytes 14 to 33 of a file.
const Bytes takt = track(meta(0x03, "Takt") + hex("00 ff 2f 00"));
// What remains of a track whose header is whole but whose events are all cut off. The track is
// kept, so the chunk count in the header still holds; a chunk cut inside its header is dropped and
// the count lowered.
const Bytes end_only = track(hex("00 ff 2f 00"));

// A file that ends inside a chunk, as a download that stopped leaves it:
// the copy keeps every chunk before, of a track every whole event and an
// End of Track, and says where the file ends.
INSTANTIATE_TEST_SUITE_P(
    CutOff, ExpandFile,
    ::testing::Values(
        CopyCase{"inside a chunk's id", header(1, 2) + takt + "MTr", header(1, 1) + takt,
                 added(0) + ", Spurenzahl im Kopf 2 statt 1 berichtigt.\n" + file_ends(1, 37)},
        CopyCase{"inside a chunk's length", header(1, 2) + takt + "MTrk\0\0"s, header(1, 1) + takt,
                 added(0) + ", Spurenzahl im Kopf 2 statt 1 berichtigt.\n" + file_ends(1, 40)},
        CopyCase{"bytes behind the last chunk, less than a chunk header", midi_file({takt}) + hex("00 00"),
                 midi_file({takt}), added(0) + ".\n" + file_ends(1, 36)},
        CopyCase{"right behind a track's header", header(1, 2) + takt + chunk("MTrk", "", 16),
                 header(1, 2) + takt + end_only, added(0) + ".\n" + file_ends(1, 42)},
        CopyCase{"inside a delta time", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 83"), 20),
                 one_track("00 90 3c 40 00 ff 2f 00"), added(0) + ".\n" + file_ends(0, 27)},
        CopyCase{"inside an event's data", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 60 80 3c"), 20),
                 one_track("00 90 3c 40 00 ff 2f 00"), added(0) + ".\n" + file_ends(0, 29)},
        CopyCase{"inside a running-status run", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 60 3c 00 00 3e"), 20),
                 one_track("00 90 3c 40 60 80 3c 40 00 ff 2f 00"),
                 added(1) + ", 1 Note-ons mit Anschlag 0 als Note-offs.\n" + file_ends(0, 31)},
        CopyCase{"inside a meta event's data", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 00 ff 03 05 4c 65"), 20),
                 one_track("00 90 3c 40 00 ff 2f 00"), added(0) + ".\n" + file_ends(0, 32)},
        CopyCase{"behind an End of Track, which is not written twice",
                 header(1, 1) + chunk("MTrk", hex("00 90 3c 40 60 80 3c 40 00 ff 2f 00"), 16),
                 one_track("00 90 3c 40 60 80 3c 40 00 ff 2f 00"), added(0) + ".\n" + file_ends(0, 34)},
        CopyCase{"inside a chunk of another type, which is left out", header(1, 2) + takt + chunk("XFIH", "abc", 10),
                 header(1, 1) + takt, added(0) + ", Spurenzahl im Kopf 2 statt 1 berichtigt.\n" + file_ends(1, 45)},
        // The whole events: a note on channels 1 and 2 at tick 0, the first
        // one's end at tick 96; then a running-status note-off cut off.
        CopyCase{"a format-0 file, split at the tick of its last whole event",
                 header(0, 1) + chunk("MTrk", hex("00 90 3c 40 00 91 3e 40 60 80 3c 40 60 3e"), 30),
                 header(1, 3) + track(hex("60 ff 2f 00")) +
                     track(meta(0x03, "Kanal 1") + hex("00 90 3c 40 60 80 3c 40 00 ff 2f 00")) +
                     track(meta(0x03, "Kanal 2") + hex("00 91 3e 40 60 ff 2f 00")),
                 added(0) + ", Typ 0 in 3 Spuren aufgeteilt.\n" + file_ends(0, 36)}));

// The tracks of a MIDI file as mido reads them: every message as mido writes it.
using MidoTracks = std::vector<std::vector<std::string>>;

// Returns the tracks of each of the files `paths` as mido, another MIDI
// reader, reads them; a file mido cannot read gets a single track of its
// error. Empty where python3-mido is not installed.
std::map<std::string, MidoTracks> read_by_mido(const std::vector<std::string>& paths) {
    std::map<std::string, MidoTracks> files;
    // Tries the import first, with its error output thrown away, so that a machine without mido
    // gives an empty map rather than a failed test.
    if (std::system("/usr/bin/python3 -c 'import mido' 2> /dev/null") != 0) return files;
    // The command goes through a shell and the paths are not quoted, so they must be free of
    // blanks and shell characters. The names made by the test below are letters, digits, dots and
    // hyphens.
    std::string command = "/usr/bin/python3 " + std::string(TONVALO_SOURCE_DIR) + "/tests/mido_tracks.py";
    for (const std::string& path : paths) command += " " + path;
    std::FILE* pipe = popen(command.c_str(), "r");
    // Points at the entry of the file being read. Entries of a std::map stay in place when others
    // are added, and a new "file" line sets the pointer anew.
    MidoTracks* tracks = nullptr;
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        // The script's output is read line by line: "file PATH" opens a file, "track" opens a
        // track, "error ..." becomes a track of that one line, and anything else is a message of
        // the latest track. This relies on the order: a file line before its tracks, a track line
        // before its messages.
        const std::string line(buffer, std::strcspn(buffer, "\n"));
        if (line.starts_with("file "))
            tracks = &files[line.substr(5)];
        else if (line == "track" || line.starts_with("error "))
            tracks->push_back(line == "track" ? std::vector<std::string>{} : std::vector<std::string>{line});
        else
            tracks->back().push_back(line);
    }
    if (pipe != nullptr) pclose(pipe);
    return files;
}

// The chunks of `file` behind its header of 14 bytes: where each begins and ends.
std::vector<std::pair<std::size_t, std::size_t>> chunk_spans(const Bytes& file) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // Each chunk takes 8 bytes of id and length before its data, so a first chunk of 12 data bytes
    // spans 14 to 34, the end being one past its last byte.
    std::size_t at = 14;
    for (const std::uint64_t length : chunk_lengths(file)) {
        spans.emplace_back(at, at + 8 + length);
        at += 8 + length;
    }
    return spans;
}

// The time is 0 because the copy puts its own End of Track right behind the last whole event,
// without the delta time of the event that was cut.
const std::string end_of_track_message = "MetaMessage('end_of_track', time=0)";

// Checks `cut`, mido's reading of the copy of `file` cut off at byte `at`,
// against `whole`, its reading of the copy of all of `file`: the tracks
// before the cut as they are; the chunk cut inside its header left out, the
// track cut inside its data a beginning of its events, then an End of
// Track. Returns how many events of the cut track the copy keeps, or -1.
int check_cut(const Bytes& file, std::size_t at, const MidoTracks& whole, const MidoTracks& cut) {
    // Becomes the number of chunks that lie wholly before the cut, and with that the index of the
    // chunk the cut falls into.
    std::size_t chunk = 0;
    const auto spans = chunk_spans(file);
    while (chunk < spans.size() && spans[chunk].second <= at) ++chunk;
    // A cut right behind the 8 header bytes counts as inside the data: the copy then has the track
    // with nothing but an End of Track. Fewer header bytes mean that the chunk is left out.
    const bool inside_data = chunk < spans.size() && at >= spans[chunk].first + 8;
    // The bool adds 0 or 1: one more track than there are whole chunks, if the cut track is kept.
    EXPECT_EQ(cut.size(), chunk + inside_data) << "cut at " << at;
    // The smaller of the two counts keeps the comparison inside `cut` when the copy has too few
    // tracks, since a failed EXPECT above does not stop the function.
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + std::min(chunk, cut.size()), cut.begin())) << "cut at " << at;
    // Guards the accesses to cut[chunk] and kept.back() below, and tells the caller that there is
    // no cut track to count.
    if (!inside_data || cut.size() != chunk + 1 || cut[chunk].empty()) return -1;
    const std::vector<std::string>& kept = cut[chunk];
    EXPECT_EQ(kept.back(), end_of_track_message) << "cut at " << at;
    // The last message of `kept` is the added End of Track, so it is left out of the comparison.
    // The size is checked first, so that std::equal cannot run past the end of the whole track.
    EXPECT_TRUE(kept.size() <= whole[chunk].size() && std::equal(kept.begin(), kept.end() - 1, whole[chunk].begin()))
        << "cut at " << at;
    // Counts without the End of Track, so a track cut before its first whole event gives 0, not
    // -1.
    return static_cast<int>(kept.size()) - 1;
}

// A file cut off at every byte behind its first chunk's header, and a real
// file at places in its chunks: every copy is one that another MIDI reader
// reads whole, holding every track before the cut, and of the cut track its
// events up to the cut. As the cut moves through a track, the copy keeps
// each of its events but the last once it is whole.
TEST_F(ExpandTest, ACopyOfACutOffFileIsOneThatAnotherMidiReaderReadsWhole) {
    // The second track mixes what the expander rewrites: running status, note-ons of velocity 0,
    // an F7 packet. The cuts thus fall inside each of these too, and inside the two-byte delta
    // time 83 60, which is 3 * 128 + 96 = 480 ticks.
    const Bytes file = midi_file({track(meta(0x03, "Tempo") + meta(0x51, hex("07 a1 20")) + hex("00 ff 2f 00")),
                                  track(meta(0x03, "Lead") + hex("00 c0 49  00 90 3c 40  83 60 3c 00  00 3e 40"
                                                                 "  60 3e 00  00 f0 03 7e 00 f7  00 f7 02 43 12"
                                                                 "  00 b0 07 64  00 0a 40  00 ff 2f 00")),
                                  track(hex("00 91 40 40 60 81 40 40 00 ff 2f 00"))});
    // Pairs a file with the places to cut it. The fixture must stay at index 0, since the checks
    // on kept events below apply to that index alone.
    std::vector<std::pair<Bytes, std::vector<std::size_t>>> files = {{file, {}}};
    // Starts at 14 + 8 = 22, the first byte of the first track's data. A shorter file is an error,
    // not a cut copy, as the BadFile cases show.
    for (std::size_t at = 22; at < file.size(); ++at) files[0].second.push_back(at);
    // A real file of format 1, cut inside the headers and the data of its second and third chunk.
    for (const std::string& path : real_midi_files()) {
        const Bytes real = read_file(path);
        const auto spans = chunk_spans(real);
        // Bytes 8 and 9 hold the format. A format-0 file would be split by channel, and its tracks
        // would no longer match the chunks of the input one to one, as check_cut needs.
        if (real.substr(8, 2) != hex("00 01") || spans.size() < 3) continue;
        std::vector<std::size_t> places;
        for (std::size_t chunk : {1, 2}) {
            const auto [begin, end] = spans[chunk];
            // In turn: inside the id, inside the length, right behind the header, one byte into
            // the data, about halfway, and with the last byte missing.
            for (std::size_t at : {begin + 3, begin + 6, begin + 8, begin + 9, (begin + end) / 2, end - 1})
                places.push_back(at);
        }
        files.push_back({real, places});
        break;
    }
    std::vector<std::string> copies;
    for (std::size_t f = 0; f < files.size(); ++f) {
        write_file("in.mid", files[f].first);
        // The copy of the uncut file is the yardstick. Cut copies are compared with it rather than
        // with the input, because the expander changes events as it copies.
        ASSERT_EQ(expand({"in.mid", "whole" + std::to_string(f) + ".mid"}).status, 0);
        copies.push_back("whole" + std::to_string(f) + ".mid");
        for (const std::size_t at : files[f].second) {
            const std::string name = "cut" + std::to_string(f) + "-" + std::to_string(at);
            write_file(name + ".mid", files[f].first.substr(0, at));
            ASSERT_EQ(expand({name + ".mid", name + "-copy.mid"}).status, 0) << name;
            copies.push_back(name + "-copy.mid");
        }
    }
    // One call reads the whole batch, so the interpreter is started once for the reading and not
    // for each of the cuts.
    const std::map<std::string, MidoTracks> read = read_by_mido(copies);
    // The skip comes after the expansions, so even without mido the test has checked that each cut
    // file is accepted with status 0.
    if (read.empty()) GTEST_SKIP() << "python3-mido is not installed";
    for (std::size_t f = 0; f < files.size(); ++f) {
        const MidoTracks& whole = read.at("whole" + std::to_string(f) + ".mid");
        // Had mido failed on the uncut copy, its error line would stand in for the events and the
        // comparisons below would mean nothing.
        ASSERT_FALSE(whole.empty() || whole[0].empty() || whole[0][0].starts_with("error ")) << f;
        std::map<std::size_t, int> most_kept;  // by track of the fixture
        int kept_before = 0;
        for (const std::size_t at : files[f].second) {
            const std::string name = "cut" + std::to_string(f) + "-" + std::to_string(at) + "-copy.mid";
            const int kept = check_cut(files[f].first, at, whole, read.at(name));
            // For the real file the comparison inside check_cut is enough: its few cuts do not
            // walk through a track byte by byte.
            if (f != 0 || kept < 0) continue;
            // The cut track is the last one in the copy, since nothing behind the cut is kept.
            const std::size_t chunk = read.at(name).size() - 1;
            // Within a track a later cut may keep more events but not fewer. The first cut in a
            // new track has nothing to be measured against, so it starts from 0. This needs the
            // places in rising order, as they were filled in.
            EXPECT_GE(kept, most_kept.count(chunk) != 0 ? kept_before : 0) << "cut at " << at;
            kept_before = kept;
            most_kept[chunk] = std::max(most_kept[chunk], kept);
        }
        if (f != 0) continue;
        // The cut one byte before a track's end leaves only its End of Track incomplete, so the
        // other events must have been kept. The first track has a name, a tempo and an End of
        // Track: 3 messages, so 2 kept.
        for (std::size_t chunk = 0; chunk < whole.size(); ++chunk)
            EXPECT_EQ(most_kept[chunk], static_cast<int>(whole[chunk].size()) - 1) << "track " << chunk;
    }
}

TEST_F(ExpandTest, AnythingButTwoPathsShowsTheUsage) {
    const std::string usage =
        "Syntax: tonvalo-expand EINGABE AUSGABE\n\n"
        "Schreibt die MIDI-Datei EINGABE als AUSGABE neu, so wie TONVALO sie liest:\n"
        "jedes Ereignis mit seinem Statusbyte (running status ausgeschrieben),\n"
        "Note-ons mit Anschlag 0 als Note-offs, F7-Pakete als SysEx, eine Datei vom\n"
        "Typ 0 als Typ 1 mit einer Spur je Kanal. Alles andere wird unver\x84ndert kopiert.\n"
        "Ein Pfad - steht f\x81r die Standardeingabe oder -ausgabe.\n";
    // The first element names its type because plain braces alone give the loop no type to deduce.
    // The three calls cover no path, one path and three paths.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"in.mid"}, {"in.mid", "a", "b"}}) {
        RunResult result = expand(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, usage);
    }
    // A wrong call must be turned down before an output is made; even with a path given, no file
    // may appear.
    EXPECT_TRUE(files().empty());
}

TEST_F(ExpandTest, InputThatCannotBeReadIsAnError) {
    EXPECT_EQ(expand({"missing.mid", "out.mid"}).out,
              "Fehler: kann 'missing.mid' nicht \x94" "ffnen: Datei oder Ordner fehlt.\n");
    std::filesystem::create_directory("folder");
    // A folder is reported as something that cannot be read, not as something that cannot be
    // opened, so the message differs from the one for a missing file.
    RunResult result = expand({"folder", "out.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n");
    EXPECT_EQ(files(), std::vector<std::string>{"folder"});
}

TEST_F(ExpandTest, RefusesAnOutputThatNamesTheInput) {
    // Holds a running-status event on purpose: a rewrite would add a byte, so the comparison at
    // the end would notice if the input had been overwritten.
    const Bytes song = midi_file({track(hex("00 90 3c 40 60 3c 10"))});
    write_file("in.mid", song);
    std::filesystem::create_hard_link("in.mid", "hard.mid");
    std::filesystem::create_symlink("in.mid", "soft.mid");
    // Four ways to name one file. Comparing the path texts would catch only the first; "./in.mid",
    // the hard link and the symbolic link call for a comparison of the files themselves.
    for (const char* output : {"in.mid", "./in.mid", "hard.mid", "soft.mid"}) {
        RunResult result = expand({"in.mid", output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "Fehler: '"s + output + "' ist zugleich die Eingabedatei.\n");
    }
    EXPECT_EQ(read_file("in.mid"), song);
    EXPECT_EQ(files(), (std::vector<std::string>{"hard.mid", "in.mid", "soft.mid"}));
}

TEST_F(ExpandTest, OutputThatCannotBeWrittenLeavesNoFileBehind) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    std::filesystem::create_directory("folder");
    const struct {
        const char* output;
        const char* reason;
    } cases[] = {{"missing/out.mid", "Datei oder Ordner fehlt"}, {"folder", "ist ein Ordner"}};
    for (const auto& c : cases) {
        RunResult result = expand({"in.mid", c.output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "Fehler: kann '"s + c.output + "' nicht schreiben: " + c.reason + ".\n");
    }
    // Neither a partial output nor a temporary file may remain, beside the target or, as the next
    // check adds, inside the folder that was named as output.
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "in.mid"}));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

TEST_F(ExpandTest, FailedWriteKeepsTheOldOutput) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    write_file("out.mid", "old");
    RunResult result{};
    // The new copy would take 14 + 8 + 8 = 30 bytes, so a limit of 16 makes the write fail
    // partway. The old out.mid must survive, so its content may not be touched before the new one
    // is completely written.
    with_file_size_limit(16, [&] { result = expand({"in.mid", "out.mid"}); });
    EXPECT_EQ(result.status, 2);
    // This reason appears in the system's English wording, unlike the German reasons in the tests
    // around it.
    EXPECT_EQ(result.out, "Fehler: kann 'out.mid' nicht schreiben: File too large.\n");
    EXPECT_EQ(read_file("out.mid"), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"in.mid", "out.mid"}));
}

TEST_F(ExpandTest, WritesIntoAFifoAndThroughALinkThatStaysALink) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    const Bytes full = midi_file({track(hex("00 90 3c 40 60 90 3c 10"))});
    // The reader has to exist before the program runs: opening a FIFO for writing normally blocks
    // until some process has it open for reading, and here both ends live in one test.
    FifoReader pipe("pipe");
    RunResult result = expand({"in.mid", "pipe"});
    EXPECT_EQ(result.out, "in.mid -> pipe: 1 Statusbytes erg\x84nzt.\n");
    EXPECT_EQ(pipe.take(), full);
    // A FIFO must be written into. Putting a finished file in its place would leave a regular file
    // under the name, and the reader would get nothing.
    EXPECT_TRUE(std::filesystem::is_fifo("pipe"));

    write_file("song.mid", "old");
    std::filesystem::create_symlink("song.mid", "link.mid");
    EXPECT_EQ(expand({"in.mid", "link.mid"}).status, 0);
    // The new content lands in the file the link points to, and the link itself is still a link
    // afterwards.
    EXPECT_EQ(read_file("song.mid"), full);
    EXPECT_TRUE(std::filesystem::is_symlink("link.mid"));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.mid", "link.mid", "pipe", "song.mid"}));
}

TEST_F(ExpandTest, WritesIntoADeviceAndReportsOneThatIsFull) {
    // Making device nodes usually takes special privileges, so the test is skipped where that is
    // refused.
    if (!make_device("null", 3) || !make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    EXPECT_EQ(expand({"in.mid", "null"}).out, "in.mid -> null: 1 Statusbytes erg\x84nzt.\n");
    // The device can be opened but takes no data, so the error comes up only on writing. The
    // program must still report it and end with status 2.
    RunResult result = expand({"in.mid", "full"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'full' nicht schreiben: kein Platz mehr auf dem Ger\x84t.\n");
    // Both nodes must still be devices: an output that is no regular file may be neither replaced
    // nor, after the failure, removed.
    EXPECT_TRUE(std::filesystem::is_character_file("null"));
    EXPECT_TRUE(std::filesystem::is_character_file("full"));
    EXPECT_EQ(files(), (std::vector<std::string>{"full", "in.mid", "null"}));
}

TEST_F(ExpandTest, ReplacesAnOldOutputWithTheModeOfANewFile) {
    write_file("out.mid", "old");
    // The old file is read-only, and its mode must not pass to the new one: the output is a new
    // file under the old name, not the old file filled again.
    std::filesystem::permissions("out.mid", std::filesystem::perms::owner_read);
    // The umask belongs to the whole process, so it is put back right after the call, before a
    // failed check could leave the test early.
    const mode_t saved = umask(027);
    RunResult result = expand_file(midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    umask(saved);
    EXPECT_EQ(result.out, done_one);
    EXPECT_EQ(read_file("out.mid"), midi_file({track(hex("00 90 3c 40 60 90 3c 10"))}));
    struct stat info;
    ASSERT_EQ(stat("out.mid", &info), 0);
    // A new file asks for 0666, and the umask 027 takes away write for the group and all rights
    // for others: 0666 & ~027 = 0640. The mask 07777 drops the file type bits from st_mode.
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
    // The dump shows 37 bytes for track 1: the 34 of the input and one status byte for each of the
    // 3 running-status events. Notes, controllers and times appear as in the input.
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
    // C and E last 96 ticks and share L1, while D lasts 48 and gets L32, so the lengths have come
    // through the expansion unharmed.
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L1CEL32D");
}

TEST_F(ExpandTest, RunsAsARealProcessAndReportsMemoryRunningOut) {
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    const std::string program = TONVALO_EXPAND_EXE;
    EXPECT_EQ(WEXITSTATUS(system((program + " in.mid out.mid > said.txt").c_str())), 0);
    EXPECT_EQ(read_file("said.txt"), done_one);
    // Too few paths must give status 1 from the real process as well, not only from the function
    // called inside the test.
    EXPECT_EQ(WEXITSTATUS(system((program + " in.mid > said.txt").c_str())), 1);
#if TONVALO_UNDER_ASAN
    GTEST_SKIP() << "the address-space limit does not fit the sanitizer's shadow memory";
#endif
    // A sparse input with a chunk of 256 MiB, read with 64 MiB of address space.
    write_file("big.mid", header(1, 1) + chunk("MTrk", "", 256u << 20));
    // The chunk was written with its length but without data; growing the file adds the 256 MiB as
    // a hole that takes hardly any disk space. The size matches the chunk's length exactly, so the
    // file does not count as cut off.
    std::filesystem::resize_file("big.mid", 14 + 8 + (256u << 20));
    // The limit is given in KiB: 65536 * 1024 bytes are 64 MiB. It is set in a shell of its own,
    // so it binds that shell and the program but not the test process.
    const std::string command = "ulimit -v 65536; " + program + " big.mid big-out.mid > said.txt";
    EXPECT_EQ(WEXITSTATUS(system(("sh -c '" + command + "'").c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: kein Speicher f\x81r 'big.mid'.\n");
    // Running out of memory must be reported like other errors, with status 2 and a message, and
    // must leave no output behind.
    EXPECT_FALSE(exists("big-out.mid"));
}

}  // namespace
