// The note converter: which SND tokens a track's notes give.
#include "snd/note_converter.h"

#include <initializer_list>

#include "run_harness.h"

namespace {

constexpr std::uint8_t C4 = 60, D4 = 62, E4 = 64, G4 = 67, A4 = 69, C5 = 72;

struct Note {
    std::uint32_t time;  // tick counter value of the event
    bool on;
    std::uint8_t note;
    std::uint8_t velocity = 0x40;
};

Note on(std::uint32_t time, std::uint8_t note, std::uint8_t velocity = 0x40) { return {time, true, note, velocity}; }
Note off(std::uint32_t time, std::uint8_t note) { return {time, false, note}; }

// A track of note events at the given times, in the order given, timed from
// `start`, the tick counter where the track begins.
Bytes notes_track(const std::vector<Note>& notes, std::uint32_t start = 0) {
    Bytes events;
    std::uint32_t now = start;
    for (const Note& n : notes) {
        events += varlen(n.time - now) + static_cast<char>(n.on ? 0x90 : 0x80) + static_cast<char>(n.note) +
                  static_cast<char>(n.velocity);
        now = n.time;
    }
    return track(events);
}

const std::vector<Note> three_notes = {on(0, C4), off(48, C4), on(48, D4), off(96, D4), on(120, E4), off(144, E4)};

std::vector<Note> later_by(std::uint32_t ticks, std::vector<Note> notes) {
    for (Note& n : notes) n.time += ticks;
    return notes;
}

struct ConverterCase {
    const char* what;
    std::vector<Note> notes;
    std::vector<std::string> options;
    std::string snd;
    std::uint16_t division = 96;
    std::vector<Note> earlier = {};  // walked in chunk 0, before the converted chunk
};

void PrintTo(const ConverterCase& c, std::ostream* os) { *os << c.what; }

class Converter : public RunTest, public ::testing::WithParamInterface<ConverterCase> {};

// The notes go into chunk 1, the one converted by default, behind chunk 0
// with the earlier notes.
TEST_P(Converter, WritesTheTune) {
    const ConverterCase& c = GetParam();
    std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::uint32_t chunk_end = c.earlier.empty() ? 0 : c.earlier.back().time;
    const Bytes file = midi_file({notes_track(c.earlier), notes_track(c.notes, chunk_end)}, c.division);
    EXPECT_EQ(run_on(file, args).status, 0);
    EXPECT_EQ(read_file("out.snd"), c.snd);
}

std::vector<Note> chord_of_three() {
    return {on(0, C4), on(0, E4), on(0, G4), off(96, C4), off(96, E4), off(96, G4)};
}

// 18 note-ons of C4, 6 ticks apart, then their 18 note-offs.
std::vector<Note> eighteen_c4() {
    std::vector<Note> notes;
    for (std::uint32_t i = 0; i < 18; ++i) notes.push_back(on(6 * i, C4));
    for (std::uint32_t i = 0; i < 18; ++i) notes.push_back(off(108 + 6 * i, C4));
    return notes;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    while (times-- > 0) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Tunes, Converter,
    ::testing::Values(
        ConverterCase{"typical", three_notes, {}, "K1MN O4L32CDP48L48E"},
        ConverterCase{"maximum pause as floor", three_notes, {"-p", "50"}, "K1MN O4L32CDP50L48E"},
        ConverterCase{"no pauses", three_notes, {"-p", "65"}, "K1MN O4L32CDL48E"},
        ConverterCase{"length from latest note-on", {on(0, C4), on(48, D4), off(60, C4), off(96, D4)}, {},
                      "K1MN O4L56CL32D"},
        ConverterCase{"long rest", {on(0, C4), off(48, C4), on(240, D4), off(288, D4)}, {}, "K1MN O4L32CP0D"},
        ConverterCase{"rest shorter than a 64th", {on(0, C4), off(48, C4), on(49, D4), off(96, D4)}, {},
                      "K1MN O4L32CP64L33D"},
        ConverterCase{"chord mode", {on(0, C4), on(48, E4), off(60, C4), off(96, E4)}, {"-d"}, "K1MN O4L32CL32E"},
        ConverterCase{"chord mode octave up", {on(0, C4), on(48, C5), off(60, C4), off(96, C5)}, {"-d"},
                      "K1MN O4L32CO5L32C"},
        ConverterCase{"chord mode octave down", {on(0, C5), on(48, C4), off(60, C5), off(96, C4)}, {"-d"},
                      "K1MN O5L32CO4L32C"},
        ConverterCase{"chord mode, a new note over a chord",
                      {on(0, C4), on(0, E4), on(0, G4), off(48, C4), off(48, E4), on(60, C5), off(96, G4),
                       off(96, C5)},
                      {"-d"},
                      "K1MN O4L32CEO4L24GO5L40C"},
        ConverterCase{"chord mode, the octave recorded differs from the one in force",
                      {on(0, C4), on(0, E4), on(48, C5), off(60, C4), off(96, E4), off(96, C5)}, {"-d"},
                      "K1MN O4L32EO4L56CO5L32C"},
        ConverterCase{"chord mode leaves its length in force",
                      {on(0, C4), off(48, C4), on(48, E4), on(72, G4), off(120, G4), off(120, E4)}, {"-d"},
                      "K1MN O4L32CO4L48EL32G"},
        ConverterCase{"chord mode, notes over a held one",
                      {on(0, A4), on(24, C4), off(48, C4), on(72, D4), off(96, D4), off(192, A4)}, {"-d"},
                      "K1MN O4L48AL48CD"},
        ConverterCase{"chord at one tick, chord mode", chord_of_three(), {"-d"}, "K1MN O4L1CEG"},
        ConverterCase{"chord at one tick", chord_of_three(), {}, "K1MN O4L1CEG"},
        ConverterCase{"one rest before a chord",
                      {on(0, C4), off(48, C4), on(72, C4), on(72, E4), on(72, G4), off(96, C4), off(96, E4),
                       off(96, G4)},
                      {},
                      "K1MN O4L32CP48L48CEG"},
        ConverterCase{"octaves",
                      {on(0, C4), off(24, C4), on(24, C5), off(48, C5), on(48, C4), off(96, C4), on(96, 5),
                       off(120, 5)},
                      {},
                      "K1MN O4L48CO5CO4L32CO-1L48F"},
        ConverterCase{"half note", {on(0, C4), off(192, C4)}, {}, "K1MN O4L1C"},
        ConverterCase{"one tick", {on(0, C4), off(1, C4)}, {}, "K1MN O4L64C"},
        ConverterCase{"no note-off", {on(0, C4), on(48, C4, 0)}, {}, "K1MN "},
        ConverterCase{"velocity 0 ends nothing", {on(0, C4), on(48, C4, 0), on(48, D4), on(96, D4, 0)}, {}, "K1MN "},
        ConverterCase{"raw length -1, the initial one, still written", {on(0, C4), off(65, C4)}, {}, "K1MN O4L1C", 64},
        ConverterCase{"equal clamped lengths written twice", {on(0, C4), off(192, C4), on(192, D4), off(480, D4)},
                      {}, "K1MN O4L1CL1D"},
        ConverterCase{"note-off at the note-on's tick", {on(0, C4), off(0, C4), on(0, D4), off(48, D4)}, {},
                      "K1MN O4L32D"},
        ConverterCase{"span times 64 wraps in 32 bits", {on(0, C4), off((1u << 26) + 48, C4)}, {}, "K1MN O4L32C"},
        ConverterCase{"tick counter wraps", {on(0xffffffd0u, C4), off(0xffffffd0u + 48, C4)}, {}, "K1MN O4L32C"},
        ConverterCase{"division 0 counts as 1", {on(0, C4), off(1, C4), on(2, D4), off(2, D4)}, {}, "K1MN O4L1CP0", 0},
        ConverterCase{"17th held note is written again", eighteen_c4(), {"-d"}, "K1MN " + repeated("O4L60C", 17) + "L1CL1C"},
        ConverterCase{"notes beyond 127", {on(0, 200), off(48, 200)}, {}, "K1MN O15L32G#"},
        // The state moves on through earlier chunks; the file starts with its own octave and length.
        ConverterCase{"state of earlier chunks carries into the converted one", later_by(200, three_notes), {},
                      "K1MN O4L32CDP48L48E", 96, three_notes},
        ConverterCase{"octave and length recorded in an earlier chunk", {on(48, D4), off(96, D4)}, {},
                      "K1MN O4L32D", 96, {on(0, C4), off(48, C4)}},
        ConverterCase{"chord mode, a note ended in an earlier chunk", {on(72, D4), off(96, D4), off(192, A4)},
                      {"-d"}, "K1MN O4L48D", 96, {on(0, A4), on(24, C4), off(48, C4)}}));

TEST_F(RunTest, SecondChunkIsTimedFromTheEndOfTheFirst) {
    // C4 starts at 48 in chunk 0 and ends 48 ticks later in chunk 1, the converted one.
    Bytes file = midi_file({track(hex("30 90 3c 40")), track(hex("30 80 3c 40"))});
    EXPECT_EQ(run_on(file, {"-i", "song.mid", "-o", "out.snd"}).status, 0);
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L32C");
}

TEST_F(RunTest, ConvertsOnlyTheSelectedChunk) {
    Bytes file = midi_file({notes_track(three_notes), chunk("XFIH", ""), notes_track({on(0, C5), off(96, C5)})});
    struct Case {
        std::vector<std::string> options;
        std::string snd;
    } cases[] = {
        {{"-t", "0"}, "K1MN O4L32CDP48L48E"},
        {{}, "K1MN "},
        {{"-t", "2"}, "K1MN O5L1C"},
        {{"-t", "3"}, "K1MN "},
        {{"-t", "-1"}, "K1MN "},
        {{"-t", "65538", "-v"}, "K1MN O5L1C"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run_on(file, args).status, 0);
        EXPECT_EQ(read_file("out.snd"), c.snd);
    }
}

TEST_F(RunTest, ChordBeforeAnyNoteOnWritesNothing) {
    // 65535 note-offs wrap the 16-bit count of sounding notes round to 1, so
    // the first note-on finds "another note" sounding that never began.
    Bytes events;
    for (int i = 0; i < 65535; ++i) events += hex("00 80 3c 40");
    events += hex("30 90 3c 40");
    EXPECT_EQ(run_on(midi_file({track(""), track(events)}), {"-i", "song.mid", "-o", "out.snd", "-d"}).status, 0);
    EXPECT_EQ(read_file("out.snd"), "K1MN ");
}

TEST(HeldNotes, HoldAtMostSixteenAndRemoveOneAtATime) {
    HeldNoteList list;
    for (std::uint8_t n = 1; n <= 17; ++n) held_add(list, n % 3 == 0 ? 3 : n, true);
    EXPECT_EQ(list.count, 16);
    EXPECT_FALSE(held_remove(list, 17));  // the 17th found no room
    // 3 was held five times: each removal takes one of them.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(held_remove(list, 3));
    EXPECT_FALSE(held_remove(list, 3));
    EXPECT_EQ(list.count, 11);
    held_add(list, 255, false);
    EXPECT_FALSE(held_remove(list, 255));
    held_add(list, 255, true);
    EXPECT_TRUE(held_remove(list, 255));
    for (std::uint8_t n : std::initializer_list<std::uint8_t>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16})
        EXPECT_TRUE(held_remove(list, n));
    EXPECT_EQ(list.count, 0);
}

}  // namespace
