// The walk through a track's events and the channel events it meets.
#include "app/track_walker.h"

#include "app/run_state.h"
#include "run_harness.h"

using namespace std::string_literals;

namespace {

// The channel is not shown: 90 and 95 both read "note on". Velocity 0 (95 3e 00) is listed as a
// note-on as it stands, and data bytes print in hex without leading zeros. f8, 3c, f7 and f1 get
// an empty label and take no data bytes, so the byte behind them is read as the next delta.
TEST(TrackWalker, ChannelEventsShowTheirClassAndDataBytes) {
    const Bytes events = hex(
        "00 90 3c 40  60 80 3d 40  00 95 3e 00  00 c5 07  00 b0 07 64  00 e0 00 40  00 f8  00 3c"
        "  00 a1 3c 10  00 d2 30  00 f2 01 02  00 f3 05  00 f7  00 f1  00 ff 2f 00");
    EXPECT_EQ(walked(events),
              "       0 | note on (C): 3c 40 \n"
              "      96 | note off (C#): 3d 40 \n"
              "       0 | note on (D): 3e 0 \n"
              "       0 | program change: 7 \n"
              "       0 | controller: 7 64 \n"
              "       0 | pitchwheel: 0 40 \n"
              "       0 | : \n"
              "       0 | : \n"
              "       0 | aftertouch poly: 3c 10 \n"
              "       0 | aftertouch mono: 30 \n"
              "       0 | song pointer: 1 2 \n"
              "       0 | song select: 5 \n"
              "       0 | : \n"
              "       0 | : \n"
              "       0 | End of Track\n"
              "       0 | \n");
    EXPECT_EQ(walked(events, false), "");
}

// A delta carries seven bits a byte: 81 00 is 1 * 128 + 0 = 128.
TEST(TrackWalker, DeltaTimesEchoAsSignedNumbersInDiagnosticModeOnly) {
    EXPECT_EQ(walked(hex("81 00 f8")), "     128 | : \n");
    EXPECT_EQ(walked(hex("81 00 f8"), false), "");
    // The echo shows the value as a signed 32-bit number, and wider values widen the field.
    EXPECT_EQ(walked(hex("8f ff ff ff 7f f8")), "      -1 | : \n");
    // 88 80 80 80 00 is 8 * 2^28 = 2^31, the first value whose sign bit is set; the next case, one
    // less, is the largest that shows as positive.
    EXPECT_EQ(walked(hex("88 80 80 80 00 f8")), "-2147483648 | : \n");
    EXPECT_EQ(walked(hex("87 ff ff ff 7f f8")), "2147483647 | : \n");
}

// The name comes from the number modulo 12, and data bytes above 7f are not masked: ff is 255, 255
// mod 12 = 3, a D#; 80 is 128, 128 mod 12 = 8, a G#.
TEST(TrackWalker, NoteNamesFollowThePitchClassOfAnyNoteNumber) {
    EXPECT_EQ(walked(hex("00 90 0b 40 00 80 ff 00 00 90 80 00")),
              "       0 | note on (B): b 40 \n"
              "       0 | note off (D#): ff 0 \n"
              "       0 | note on (G#): 80 0 \n");
}

TEST(TrackWalker, RunningStatusIsNotSupported) {
    // 3e stands where a status byte belongs: a one-byte event; 40 becomes the next delta.
    EXPECT_EQ(walked(hex("00 90 3c 40 00 3e 40 ff 2f 00")),
              "       0 | note on (C): 3c 40 \n"
              "       0 | : \n"
              "      64 | End of Track\n"
              "       0 | \n");
}

TEST(TrackWalker, SysexIsSkippedAndLeavesItsEchoOpen) {
    // The length 05 covers the closing f7, so that byte is skipped as data and gets no line. The
    // length is echoed like a delta, without a line end, and the next event's echo continues on
    // the same line.
    EXPECT_EQ(walked(hex("00 f0 05 7e 7f 09 01 f7 00 ff 2f 00")),
              "       0 | Sysex\n"
              "       5 |        0 | End of Track\n"
              "       0 | \n");
    // A whole SysEx at the end of the chunk is complete: its line stays open.
    EXPECT_EQ(walked(hex("00 f0 01 7e")), "       0 | Sysex\n       1 | ");
}

// The walk is bounded by the length of the chunk, so the program change 16 ticks behind the meta
// event is still listed.
TEST(TrackWalker, EndOfTrackDoesNotEndTheWalk) {
    EXPECT_EQ(walked(hex("00 ff 2f 00 10 c0 05")),
              "       0 | End of Track\n"
              "       0 | \n"
              "      16 | program change: 5 \n");
}

TEST(TrackWalker, TickCounterRunsOnAcrossChunks) {
    // Both walks share one RunState, and a walk does not reset its counter: 128 + 96 = 224, then
    // adding 2^32 - 1 wraps around in 32 bits to 223.
    printed_by(false, [](RunState& run) {
        const Bytes first = hex("81 00 90 3c 40 60 80 3c 40");
        const Bytes second = hex("8f ff ff ff 7f c0 01");  // a delta of 2^32 - 1
        walk_track(run, reinterpret_cast<const std::uint8_t*>(first.data()), static_cast<std::uint32_t>(first.size()));
        EXPECT_EQ(tick_counter(run), 224u);
        walk_track(run, reinterpret_cast<const std::uint8_t*>(second.data()), static_cast<std::uint32_t>(second.size()));
        EXPECT_EQ(tick_counter(run), 223u);
    });
}

// A delta counts as soon as it is complete, before its event is known to be: "status" ends behind
// delta 60 and still leaves 96 ticks, while the unfinished delta 81 adds nothing and gets no line.
TEST(TrackWalker, EventCutOffAtTheEndOfTheChunkEndsTheWalk) {
    struct Case {
        const char* what;
        const char* events;
        std::string diagnostic;
        std::string listing;
        std::uint32_t ticks;  // the tick counter afterwards
    } cases[] = {
        {"delta", "00 c0 01 81", "       0 | program change: 1 \n", "", 0},
        {"status", "00 c0 01 60", "       0 | program change: 1 \n      96 | \n", "", 96},
        {"note data", "10 90 3c", "      16 | \n", "", 16},
        {"program data", "00 c0", "       0 | \n", "", 0},
        {"sysex length", "00 f0 81", "       0 | Sysex\n", "", 0},
        {"sysex data", "00 f0 05 01 02", "       0 | Sysex\n       5 | \n", "", 0},
        {"meta type", "00 ff", "       0 | \n", "", 0},
        {"tempo value", "00 ff 51 03 07 a1", "       0 | \n", "", 0},
        {"time signature value", "00 ff 58 04 04", "       0 | \n", "", 0},
        {"key signature value", "00 ff 59 02 00", "       0 | \n", "", 0},
        {"meta length", "00 ff 01 81", "       0 | Text\n", "", 0},
        {"meta data", "00 ff 03 05 41 42", "       0 | Sequence/Track Name\n       5 | \n",
         "Sequence/Track Name\n", 0},
    };
    for (const Case& c : cases) {
        const Walk dump = walk_of(hex(c.events)), listing = walk_of(hex(c.events), false);
        EXPECT_EQ(dump.printed, c.diagnostic) << c.what;
        EXPECT_EQ(listing.printed, c.listing) << c.what;
        // The tick counter must not depend on the output mode, so the dump and the listing are
        // held to the same value.
        EXPECT_EQ(dump.ticks, c.ticks) << c.what;
        EXPECT_EQ(listing.ticks, c.ticks) << c.what;
    }
}

TEST_F(RunTest, CutOffNoteIsNotConverted) {
    // The note-off lacks its velocity: the chunk ends inside it.
    Bytes file = midi_file({track(hex("00 90 3c 40 30 80 3c"))});
    // A cut-off chunk is no error for the program: it ends with status 0 and writes a tune of the
    // bare header, although the note-on itself was complete.
    EXPECT_EQ(run_on(file, {"-i", "song.mid", "-o", "out.snd", "-t", "0"}).status, 0);
    EXPECT_EQ(read_file("out.snd"), "K1MN ");
}

}  // namespace
