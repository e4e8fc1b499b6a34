// The note converter: which SND tokens a track's notes give.
#include "snd/note_converter.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <array>

#include "run_harness.h"

namespace {

// Converts small MIDI files built in memory and compares the whole SND text that comes out. A case
// holds events at tick values; notes_track turns them into delta times, midi_file joins the
// chunks, run_on runs the program on them and read_file fetches the result. Converter cases cover
// the default and chord modes, where the tick counter and the note state run on from chunk to
// chunk. Melody cases cover -m, where the chunks are timed from their own starts. The last test
// calls the held note list directly.
constexpr std::uint8_t A3 = 57, B3 = 59, C4 = 60, Cs4 = 61, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
constexpr std::uint8_t C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81;

// An event of a track at a tick counter value: its bytes behind the delta time.
struct TimedEvent {
    // Ticks counted from a common origin, not a delta time; notes_track subtracts the time of the
    // event before.
    std::uint32_t time;
    Bytes bytes;
};

// A velocity of 0 still gives a note-on status byte. The default mode lets such an event end
// nothing, while melody mode takes it as the end of the note, and both have a case for it.
TimedEvent on(std::uint32_t time, std::uint8_t note, std::uint8_t velocity = 0x40, std::uint8_t channel = 0) {
    // The channel goes into the low four bits of the status byte, so 9 gives 99. It has to stay
    // below 16, or it would change the kind of event. The casts are needed because braces refuse
    // to narrow an int to a char.
    return {time, {static_cast<char>(0x90 | channel), static_cast<char>(note), static_cast<char>(velocity)}};
}
TimedEvent off(std::uint32_t time, std::uint8_t note, std::uint8_t channel = 0) {
    return {time, {static_cast<char>(0x80 | channel), static_cast<char>(note), 0x40}};
}

// A track of the events at the given times, in the order given, timed from
// `start`, the tick counter where the track begins.
Bytes notes_track(const std::vector<TimedEvent>& notes, std::uint32_t start = 0) {
    Bytes events;
    std::uint32_t now = start;
    for (const TimedEvent& n : notes) {
        // The subtraction is unsigned and wraps, so a case may cross the end of the 32-bit
        // counter: from 0xffffffd0 to 0 is a delta of 48. For the same reason events must be
        // listed in time order, as one that goes back in time would become a huge delta.
        events += varlen(n.time - now) + n.bytes;
        now = n.time;
    }
    return track(events);
}

// At 96 ticks a quarter these are two eighths, a rest of 24 ticks and a sixteenth. Several tests
// share the tune, and it comes out as L32 for the eighths, P48 for the rest and L48 for the last
// note.
const std::vector<TimedEvent> three_notes = {on(0, C4), off(48, C4), on(48, D4), off(96, D4), on(120, E4), off(144, E4)};

std::vector<TimedEvent> later_by(std::uint32_t ticks, std::vector<TimedEvent> notes) {
    // The vector is taken by value, so shifting it leaves a shared tune such as three_notes as it
    // was.
    for (TimedEvent& n : notes) n.time += ticks;
    return notes;
}

struct ConverterCase {
    const char* what;
    // Timed on the counter that runs on from chunk 0, so with earlier notes these times must not
    // lie before the last of them.
    std::vector<TimedEvent> notes;
    // Put behind the fixed arguments. -p sets a floor for pauses: a rest of 24 ticks would be P48,
    // so 50 turns it into P50, and 65 leaves pauses out. -d writes a sounding note as soon as
    // another one starts.
    std::vector<std::string> options;
    // The complete file. Its opening K1MN and the space after it are there even when no note is
    // written, as in the case without a note-off.
    std::string snd;
    // Ticks a quarter note. A 0 is treated as 1, so there a note of one tick is a full quarter,
    // L1, and a rest of one tick is P0.
    std::uint16_t division = 96;
    std::vector<TimedEvent> earlier = {};  // walked in chunk 0, before the converted chunk
};

// GoogleTest finds this through the namespace of ConverterCase and uses it to show a failing case
// by its name. Without it the report would fall back on a dump of the object's bytes.
void PrintTo(const ConverterCase& c, std::ostream* os) { *os << c.what; }

// RunTest brings the fixture for running the program, and the interface adds GetParam, so one test
// body serves the whole table below.
class Converter : public RunTest, public ::testing::WithParamInterface<ConverterCase> {};

// The notes go into chunk 1, the one converted by default, behind chunk 0
// with the earlier notes.
TEST_P(Converter, WritesTheTune) {
    const ConverterCase& c = GetParam();
    std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The converted chunk goes on counting where chunk 0 stopped. With three_notes before it the
    // counter stands at 144, so a note at tick 200 needs a delta of 56. The test for empty comes
    // first because back() on an empty vector is undefined.
    const std::uint32_t chunk_end = c.earlier.empty() ? 0 : c.earlier.back().time;
    const Bytes file = midi_file({notes_track(c.earlier), notes_track(c.notes, chunk_end)}, c.division);
    EXPECT_EQ(run_on(file, args).status, 0);
    // An exact comparison, so a token too many, such as a repeated octave or length, fails as
    // surely as a wrong note.
    EXPECT_EQ(read_file("out.snd"), c.snd);
}

std::vector<TimedEvent> chord_of_three() {
    // The three note-offs share tick 96, so the notes are written in the order they end, C E G.
    // The first sets O4 and L1, and the others need neither because both still hold.
    return {on(0, C4), on(0, E4), on(0, G4), off(96, C4), off(96, E4), off(96, G4)};
}

// 18 note-ons of C4, 6 ticks apart, then their 18 note-offs.
std::vector<TimedEvent> eighteen_c4() {
    std::vector<TimedEvent> notes;
    // In chord mode each note-on after the first writes the C4 sounding before it. The gap of 6
    // ticks is 64 * 6 / 96 = 4 64ths, hence O4L60C, and 17 such note-ons give it 17 times.
    for (std::uint32_t i = 0; i < 18; ++i) notes.push_back(on(6 * i, C4));
    // The held list has room for 16 of the 17 notes already written, so 16 note-offs each take one
    // out and write nothing. The last two find the list empty and write a C, at ticks 204 and 210.
    // Counted from the last note-on at 102 both are longer than a quarter, hence L1 twice.
    for (std::uint32_t i = 0; i < 18; ++i) notes.push_back(off(108 + 6 * i, C4));
    return notes;
}

// A count of 0 or less gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string out;
    while (times-- > 0) out += text;
    return out;
}

// A span of t ticks at division d becomes 64 - 64 * t / d in whole numbers: 48 ticks of 96 give
// 32, 47 give 33 and one tick gives 64. Lengths stop at L1 and pauses at P0. Outside chord mode a
// length is compared by its raw value before it is written, so notes of 192 and 288 ticks, raw -64
// and -128, both write L1. A note's length counts from the latest note-on: C4 from 0 to 60 with D4
// struck at 48 lasts 12 ticks, L56. The octave is the number / 12 - 1, so note 5 is F in O-1.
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
    // The XFIH chunk is no track but takes up index 1, so the second tune has index 2. Without -t
    // the program picks index 1 and writes no notes.
    Bytes file = midi_file({notes_track(three_notes), chunk("XFIH", ""), notes_track({on(0, C5), off(96, C5)})});
    struct Case {
        // The chunk index is kept in 16 bits: 65538 is 65536 + 2 and picks chunk 2. An index of 3
        // or -1 meets no chunk of this file.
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
        // Selecting a chunk without notes, or none, still counts as success and leaves a file with
        // just the opening.
        EXPECT_EQ(run_on(file, args).status, 0);
        EXPECT_EQ(read_file("out.snd"), c.snd);
    }
}

TEST_F(RunTest, ChordBeforeAnyNoteOnWritesNothing) {
    // 65535 note-offs wrap the 16-bit count of sounding notes round to 1, so
    // the first note-on finds "another note" sounding that never began.
    Bytes events;
    for (int i = 0; i < 65535; ++i) events += hex("00 80 3c 40");
    // In chord mode this note-on would first write the note sounding before it. None was ever
    // recorded, so nothing may be written then, and this note itself has no note-off that could
    // write it later.
    events += hex("30 90 3c 40");
    // The empty track is chunk 0, which puts the events into chunk 1, the one converted by
    // default.
    EXPECT_EQ(run_on(midi_file({track(""), track(events)}), {"-i", "song.mid", "-o", "out.snd", "-d"}).status, 0);
    EXPECT_EQ(read_file("out.snd"), "K1MN ");
}

// Melody mode: the top voice of the converted chunk at full length, on the
// grid of 64ths in the song's time.

constexpr std::uint8_t drums = 9, snare = 38;

// A Set Tempo event of `microseconds` a quarter note.
TimedEvent tempo(std::uint32_t time, std::uint32_t microseconds) {
    // Three bytes, the highest first; each cast keeps the low eight bits. 500000 gives 07 a1 20. A
    // value of 2^24 or more would lose its upper part, as the event has no room for it.
    return {time, hex("ff 51 03") + static_cast<char>(microseconds >> 16) + static_cast<char>(microseconds >> 8) +
                      static_cast<char>(microseconds)};
}

// The events of one note from `start` to `end`.
std::vector<TimedEvent> note(std::uint8_t number, std::uint32_t start, std::uint32_t end) {
    // A start equal to the end is allowed and gives a note-on directly followed by its note-off,
    // which melody mode does not count as a note.
    return {on(start, number), off(end, number)};
}

// The events of the notes given, sorted by time, in the order given at equal times.
std::vector<TimedEvent> joined(std::initializer_list<std::vector<TimedEvent>> parts) {
    std::vector<TimedEvent> events;
    for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
    // The sort has to be stable, because cases depend on the order at one tick. In note(C4, 0,
    // 48), note(D4, 48, 96) the note-off of C4 stays ahead of the note-on of D4, and of two tempos
    // at one tick the one listed last is met last.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    return events;
}

// Chunk 0 plays notes of its own and leaves one sounding: none of them carries over.
const std::vector<TimedEvent> chunk_zero_notes = {on(0, A4), off(30, A4), on(30, C5)};

struct MelodyCase {
    const char* what;
    std::vector<TimedEvent> events;  // the converted chunk's, timed from its start
    // Placed behind -m. A -p value bounds pauses here as well, while -d changes nothing in this
    // mode.
    std::vector<std::string> options;
    // The complete file, opening included, as in ConverterCase.
    std::string snd;
    std::uint16_t division = 96;
    std::vector<std::vector<TimedEvent>> earlier = {chunk_zero_notes};  // the chunks before it, each from its start
};

// Needed again for this type, so that a failure shows the case's name.
void PrintTo(const MelodyCase& c, std::ostream* os) { *os << c.what; }

class Melody : public RunTest, public ::testing::WithParamInterface<MelodyCase> {};

// A higher note cuts the kept one. A lower note is dropped if it ends no later than the kept one,
// unless it starts four quarters or more after it: with C5 from 0 to 768, a C4 at tick 383 is
// dropped and an E4 at 384 cuts, since 4 * 96 is 384. A note once cut or dropped does not come
// back. Chords and notes far below the line have rules of their own, covered by the later tables.
TEST_P(Melody, WritesTheTopVoiceOnTheGrid) {
    const MelodyCase& c = GetParam();
    std::vector<Bytes> chunks;
    // Built from tick 0 for each chunk, unlike in the Converter test, because here a chunk's times
    // do not continue those of the chunk before.
    for (const auto& events : c.earlier) chunks.push_back(notes_track(events));
    chunks.push_back(notes_track(c.events));
    // The converted chunk is appended last, so the number of earlier chunks is its index. A case
    // with two tempo chunks before it thus runs with -t 2.
    std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd", "-t", std::to_string(c.earlier.size()), "-m"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(run_on(midi_file(chunks, c.division), args).status, 0);
    // The lengths have to add up as well. Three quarters of G4 in a row give L1G, P64, G, P64,
    // L2G; with P64 counted as one 64th that is 64 + 1 + 64 + 1 + 62 = 192, three full quarters.
    // The last G makes up for the second, which has 63 64ths left but is written as 64.
    EXPECT_EQ(read_file("out.snd"), c.snd);
}

// What halves is the time a quarter takes, so the music from tick 96 on runs twice as fast.
// Lengths are measured against the tempo at the first kept note: a D4 from 96 to 192 then lasts
// half a reference quarter and is written L32.
const std::vector<TimedEvent> tempo_halves_at_96 = {tempo(0, 500000), on(0, A4), off(30, A4), tempo(96, 250000)};

// Forty tempo changes at tick 96, the one met last twice as slow as the others.
std::vector<TimedEvent> forty_changes_at_96() {
    std::vector<TimedEvent> events{tempo(0, 500000)};
    // These 39 values are all different and all faster than the tempo at tick 0. Picking one of
    // them would make the second note shorter than a quarter, so a wrong choice shows.
    for (int i = 0; i < 39; ++i) events.push_back(tempo(96, 250000 + 1000 * i));
    // Against the reference of 500000 this doubles the time, so the D4 from 96 to 192 has to come
    // out as two quarters, DD.
    events.push_back(tempo(96, 1000000));
    return events;
}

// Starts and ends are rounded to 64ths of a quarter, not the lengths, so errors do not pile up.
// Notes of 32 ticks end at 21.33, 42.67, 64 and 85.33, rounded 21, 43, 64 and 85, which makes
// lengths of 21, 22, 21 and 21: L43, L42, L43 and no new length for the last. A note longer than a
// quarter is split, so 144 ticks give L1C L32C, and a rest of two quarters gives P0P0. Notes and
// rests stop at 256 quarters.
INSTANTIATE_TEST_SUITE_P(
    Tunes, Melody,
    ::testing::Values(
        MelodyCase{"typical", joined({note(C4, 0, 48), note(D4, 48, 96), note(E4, 120, 144)}), {},
                   "K1MN O4L32CDP48L48E"},
        MelodyCase{"half note", note(C4, 0, 192), {}, "K1MN O4L1CC"},
        MelodyCase{"dotted quarter", note(C4, 0, 144), {}, "K1MN O4L1CL32C"},
        MelodyCase{"rest of two quarters", joined({note(C4, 0, 96), note(D4, 288, 384)}), {}, "K1MN O4L1CP0P0D"},
        MelodyCase{"chord", {on(0, C4), on(0, E4), on(0, G4), off(96, C4), off(96, E4), off(96, G4)}, {},
                   "K1MN O4L1G"},
        MelodyCase{"octaves", joined({note(A3, 0, 48), note(A4, 0, 48), note(B3, 48, 96), note(B4, 48, 96)}), {},
                   "K1MN O4L32AB"},
        MelodyCase{"a lower note inside a held one is left out", joined({note(C5, 0, 192), note(C4, 96, 144)}), {},
                   "K1MN O5L1CC"},
        MelodyCase{"a higher note cuts the kept one", joined({note(C4, 0, 96), note(C5, 48, 144)}), {},
                   "K1MN O4L32CO5L1C"},
        MelodyCase{"after four quarters a lower note cuts again",
                   joined({note(C5, 0, 768), note(C4, 96, 144), note(E4, 480, 528)}), {}, "K1MN O5L1CCCCCO4L32E"},
        MelodyCase{"a held note wins fewer than four quarters after its start",
                   joined({note(C5, 0, 768), note(C4, 383, 431), note(E4, 384, 432)}), {}, "K1MN O5L1CCCCO4L32E"},
        MelodyCase{"a lower note that outlasts the held one cuts it", joined({note(D4, 0, 100), note(C4, 96, 192)}), {},
                   "K1MN O4L1DC"},
        MelodyCase{"a lower note ending with the held one is inside it", joined({note(C5, 0, 192), note(C4, 96, 192)}),
                   {}, "K1MN O5L1CC"},
        MelodyCase{"the held note's end decides after its tick",
                   joined({note(C5, 0, 192), note(G4, 96, 240), note(E5, 192, 288)}), {}, "K1MN O5L1CO4GO5E"},
        MelodyCase{"a note inside a kept note that outlasted the held one",
                   joined({note(C5, 0, 192), note(G4, 96, 288), note(F4, 144, 200)}), {}, "K1MN O5L1CO4GG"},
        MelodyCase{"a note left out does not come back",
                   joined({note(C5, 0, 96), note(C4, 48, 72), note(D4, 60, 96), note(E4, 96, 192)}), {},
                   "K1MN O5L1CO4E"},
        MelodyCase{"an equal note is kept", joined({note(C4, 0, 192), {on(96, C4, 0x40, 1), off(144, C4, 1)}}), {},
                   "K1MN O4L1CP64L33C"},
        MelodyCase{"a held note sounding at the chunk's end holds what ends there",
                   {on(0, C5), on(96, C4), {192, hex("b0 07 64")}}, {}, "K1MN O5L1CC"},
        MelodyCase{"a note ending at its start is no note", joined({note(C5, 0, 0), note(C4, 0, 48)}), {},
                   "K1MN O4L32C"},
        MelodyCase{"no rests", joined({note(C4, 0, 48), note(D4, 96, 144)}), {"-p", "65"}, "K1MN O4L32CD"},
        MelodyCase{"long rest at the maximum pause", joined({note(C4, 0, 48), note(D4, 240, 288)}), {"-p", "32"},
                   "K1MN O4L32CP32D"},
        MelodyCase{"short rest whole", joined({note(C4, 0, 48), note(D4, 72, 120)}), {"-p", "32"}, "K1MN O4L32CP48D"},
        MelodyCase{"velocity 0 ends a note", {on(0, C4), on(48, C4, 0), on(48, D4), on(96, D4, 0)}, {}, "K1MN O4L32CD"},
        MelodyCase{"drums are left out", joined({{on(0, snare, 0x40, drums), off(48, snare, drums)}, note(C4, 0, 96)}),
                   {}, "K1MN O4L1C"},
        MelodyCase{"a drum note above the melody",
                   joined({{on(0, A4 + 12, 0x40, drums), off(48, A4 + 12, drums)}, note(C4, 0, 96)}), {},
                   "K1MN O4L1C"},
        MelodyCase{"a note sounding at the chunk's end ends there", {on(0, C4), {96, hex("b0 07 64")}}, {},
                   "K1MN O4L1C"},
        MelodyCase{"a note starting at the chunk's end is no note", {on(0, C4), off(96, C4), on(96, D4)}, {},
                   "K1MN O4L1C"},
        MelodyCase{"the earliest of equal notes ends first", {on(0, C4), on(48, C4), off(72, C4), off(96, C4)}, {},
                   "K1MN O4L32CC"},
        MelodyCase{"equal notes: the one that ends last, of those that did not end at their start",
                   {on(0, C4), on(0, C4, 0x40, 1), on(0, C4), off(0, C4), off(48, C4, 1), off(96, C4)}, {},
                   "K1MN O4L1C"},
        MelodyCase{"a note-off of another channel ends nothing", joined({note(C4, 0, 96), {off(48, C4, 1)}}), {},
                   "K1MN O4L1C"},
        MelodyCase{"chord mode has no effect", joined({note(C4, 0, 60), note(E4, 48, 96)}), {"-d"}, "K1MN O4L32CE"},
        MelodyCase{"the grid keeps time",
                   joined({note(C4, 0, 32), note(Cs4, 32, 64), note(C4, 64, 96), note(Cs4, 96, 128)}), {},
                   "K1MN O4L43CL42C#L43CC#"},
        MelodyCase{"division 64", joined({note(C4, 0, 64), note(D4, 127, 191)}), {}, "K1MN O4L1CP1D", 64},
        MelodyCase{"division 0 counts as 1", joined({note(C4, 0, 1), note(D4, 1, 3)}), {}, "K1MN O4L1CDD", 0},
        MelodyCase{"faster second quarter", joined({note(C4, 0, 96), note(D4, 96, 192)}), {}, "K1MN O4L1CL32D", 96,
                   {tempo_halves_at_96}},
        MelodyCase{"slower second quarter", joined({note(C4, 0, 96), note(D4, 96, 192)}), {}, "K1MN O4L1CDD", 96,
                   {{tempo(0, 250000), tempo(96, 500000)}}},
        MelodyCase{"the first tempo, met after the first notes, is the reference",
                   joined({note(C4, 0, 96), {tempo(96, 250000)}, note(D4, 96, 192), {tempo(192, 500000)},
                           note(E4, 192, 288)}),
                   {}, "K1MN O4L1CDEE"},
        MelodyCase{"the first tempo, met while a candidate waits, times it from its start",
                   joined({note(C5, 0, 192), note(C4, 48, 240), {tempo(96, 250000)}}), {}, "K1MN O5L32CO4L1CC"},
        MelodyCase{"the converted chunk's tempo, met last, wins at the same time",
                   joined({note(C4, 0, 96), {tempo(96, 1000000)}, note(D4, 96, 192)}), {}, "K1MN O4L1CDD", 96,
                   {tempo_halves_at_96}},
        MelodyCase{"earlier chunks' tempo by time, the one met last at the same time",
                   joined({note(C4, 0, 96), note(D4, 96, 192), note(E4, 192, 288)}), {}, "K1MN O4L1CDDE", 96,
                   {{tempo(0, 500000), tempo(192, 250000)}, {tempo(96, 1000000), tempo(192, 500000)}}},
        MelodyCase{"of many changes at one time, the one met last", joined({note(C4, 0, 96), note(D4, 96, 192)}), {},
                   "K1MN O4L1CDD", 96, {forty_changes_at_96()}},
        MelodyCase{"tempo 0 is no tempo", joined({note(C4, 0, 96), note(D4, 96, 192)}), {}, "K1MN O4L1CD", 96,
                   {{tempo(0, 0), tempo(96, 1000000)}}},
        MelodyCase{"the reference is the tempo in force at the first kept note",
                   joined({note(C4, 96, 192), note(D4, 192, 288)}), {}, "K1MN O4L1CD", 96,
                   {{tempo(0, 1000000), tempo(48, 500000)}}},
        MelodyCase{"the converted chunk's tempo at the first kept note's tick",
                   joined({note(C4, 0, 96), {tempo(0, 1000000)}, note(D4, 96, 192)}), {}, "K1MN O4L1CL48D", 96,
                   {tempo_halves_at_96}},
        MelodyCase{"a Set Tempo event shorter than 3 bytes is no tempo", joined({note(C4, 0, 96), note(D4, 96, 192)}),
                   {}, "K1MN O4L1CD", 96, {{{0, hex("ff 51 00")}, tempo(96, 500000)}}},
        MelodyCase{"no note longer than 256 quarters", joined({note(C4, 0, 28800), note(D4, 28800, 28896)}), {},
                   "K1MN O4L1" + repeated("C", 256) + "D"},
        MelodyCase{"no rest longer than 256 quarters", joined({note(C4, 0, 96), note(D4, 28896, 28992)}), {},
                   "K1MN O4L1C" + repeated("P0", 256) + "D"},
        MelodyCase{"a note of 256 and a half quarters is cut", joined({note(C4, 0, 24624), note(D4, 24624, 24720)}),
                   {}, "K1MN O4L1" + repeated("C", 256) + "D"},
        MelodyCase{"a rest longer than the maximum pause allows", joined({note(C4, 0, 96), note(D4, 144, 240)}),
                   {"-p", "48"}, "K1MN O4L1CP48D"},
        MelodyCase{"a first note of octave -1", note(0, 0, 96), {}, "K1MN O-1L1C"},
        MelodyCase{"a division of 0 counts as 1: four ticks hold a note", joined({note(C5, 0, 8), note(C4, 1, 3)}), {},
                   "K1MN O5L1CCCCCCCC", 0},
        MelodyCase{"a note of 63 64ths is written as a quarter", joined({note(C4, 0, 63), note(D4, 64, 128)}), {},
                   "K1MN O4L1CD", 64},
        MelodyCase{"a note that rounds to no length lasts a 64th", joined({note(C4, 0, 1), note(D4, 960, 1920)}), {},
                   "K1MN O4L63CP1L1D", 960},
        MelodyCase{"the manual's example",
                   joined({note(C4, 0, 96), note(E4, 0, 96), note(G4, 0, 96), note(A3, 96, 144), note(A4, 96, 144),
                           note(C4, 144, 288), note(D4, 336, 432)}),
                   {}, "K1MN O4L1GL32AL1CL32CP32L1D"}));

// A case converted behind a chunk 0 that holds only a tempo.
MelodyCase behind_a_tempo(const char* what, std::vector<TimedEvent> events, std::string snd,
                          std::vector<std::string> options = {}) {
    // The parameters end with the options so that they can be left out, while the fields of
    // MelodyCase have them before the text; mixing up the two strings' places is the thing to
    // watch here. The lone tempo at tick 0 holds for the whole song, so 96 ticks are one quarter,
    // L1, in each of these cases. With one earlier chunk the events are converted as chunk 1.
    return {what, std::move(events), std::move(options), std::move(snd), 96, {{tempo(0, 500000)}}};
}

// The events of one note of `channel` from `start` to `end`.
std::vector<TimedEvent> channel_note(std::uint8_t channel, std::uint8_t number, std::uint32_t start,
                                     std::uint32_t end) {
    // Only the channel tells this from note(), which leaves it at 0. A note-off ends a note of its
    // own channel and key, so both events must carry the same one.
    return {on(start, number, 0x40, channel), off(end, number, channel)};
}

// C3 serves as the bass in several cases. With C3 sounding, D4 after E5 lies 14 semitones below
// the line and is replaced by a rest, P0, until D5 arrives; with no bass the same D4 is written.
// C4 after C5, exactly 12 below, is written in spite of the bass.
constexpr std::uint8_t C3 = 48, E3 = 52, C6 = 84, D6 = 86;

// When a chord is held, a lower note is dropped even if it ends somewhat later. With C5 and C4 up
// to 192, an E4 from 96 to 216 leaves no trace. If C4 has zero length there is no chord, so E4
// cuts C5 and its 120 ticks, 80 64ths, become L1 and L48. The limit is two quarters past the
// chord's end: an end at 384, 192 ticks later, is still dropped, while one at 400 cuts. From four
// quarters after the chord's start on, a lower note cuts anyway.
INSTANTIATE_TEST_SUITE_P(
    UnisonsAndChords, Melody,
    ::testing::Values(
        behind_a_tempo("a lower note under a held chord, ending a quarter after it",
                       joined({note(C5, 0, 192), note(C4, 0, 192), note(E4, 96, 216)}), "K1MN O5L1CC"),
        behind_a_tempo("a chord under a held note, ending half a quarter after it",
                       joined({note(C5, 0, 192), note(E4, 96, 240), note(A3, 96, 240)}), "K1MN O5L1CC"),
        behind_a_tempo("a key struck twice at one tick sounds to its later end",
                       joined({note(G4, 0, 48), note(G4, 0, 96), note(C4, 48, 96)}), "K1MN O4L1G"),
        behind_a_tempo("legato without a chord cuts", joined({note(C5, 0, 100), note(G4, 90, 200)}),
                       "K1MN O5L4CO4L1GL55G"),
        behind_a_tempo("a strummed chord's late note cuts",
                       joined({note(C5, 0, 96), note(C4, 0, 96), note(G4, 2, 100)}), "K1MN O5L63CO4L1GL62G"),
        behind_a_tempo("a note ending more than two quarters after the held chord cuts",
                       joined({note(C5, 0, 192), note(C4, 0, 192), note(E4, 96, 400)}), "K1MN O5L1CO4EEEL53E"),
        behind_a_tempo("a note under a chord after four quarters cuts",
                       joined({note(C5, 0, 480), note(C3, 0, 480), note(E4, 384, 500)}), "K1MN O5L1CCCCO4EL51E"),
        behind_a_tempo("a higher note always cuts", joined({note(C4, 0, 192), note(C3, 0, 192), note(C5, 96, 150)}),
                       "K1MN O4L1CO5L28C"),
        behind_a_tempo("a note inside a held one without a chord", joined({note(C5, 0, 192), note(E4, 48, 144)}),
                       "K1MN O5L1CC"),
        behind_a_tempo("an equal note under a chord is kept",
                       joined({note(C5, 0, 192), note(C4, 0, 192), note(C5, 96, 240)}), "K1MN O5L1CP64CL33C"),
        // And the edges of the rules.
        behind_a_tempo("a unison on two channels lasts to the later end, the first in the file's or not",
                       joined({channel_note(0, C5, 0, 192), channel_note(1, C5, 0, 96),
                               channel_note(1, E4, 96, 144), channel_note(1, E5, 288, 336),
                               channel_note(0, E5, 288, 384), channel_note(0, E4, 336, 360)}),
                       "K1MN O5L1CCP0E"),
        behind_a_tempo("a unison whose later note is stuck sounds to the chunk's end",
                       {on(0, C5), on(0, C5, 0x40, 1), off(96, C5), on(96, E4), off(144, E4), {192, hex("b0 07 64")}},
                       "K1MN O5L1CC"),
        behind_a_tempo("a note of zero length makes no chord",
                       joined({note(C5, 0, 192), note(C4, 0, 0), note(E4, 96, 216)}), "K1MN O5L1CO4EL48E"),
        behind_a_tempo("exactly two quarters after the held chord's end is left out",
                       joined({note(C5, 0, 192), note(C4, 0, 192), note(E4, 96, 384), note(G4, 240, 288)}),
                       "K1MN O5L1CCP32O4L32G"),
        behind_a_tempo("notes ending at the held note's tick, after its note-off, lie within it",
                       joined({note(C5, 0, 100), note(G4, 10, 100), note(E4, 20, 100)}), "K1MN O5L1CL61C"),
        behind_a_tempo("a 32nd of a quarter after a held chord is under it",
                       joined({note(C5, 0, 96), note(C4, 0, 96), note(G4, 3, 100)}), "K1MN O5L1C")));

// A note far below the line waits for it, a note struck again is marked,
// and a grace note of no length stays out.
INSTANTIATE_TEST_SUITE_P(
    LineMarksAndGraceNotes, Melody,
    ::testing::Values(
        behind_a_tempo("a note far below, with a bass sounding, waits for the line",
                       joined({note(E5, 0, 96), note(C3, 0, 288), note(D4, 96, 192), note(D5, 192, 288)}),
                       "K1MN O5L1EP0D"),
        behind_a_tempo("a note far below, alone, is the line",
                       joined({note(E5, 0, 96), note(D4, 96, 192), note(D5, 192, 288)}), "K1MN O5L1EO4DO5D"),
        behind_a_tempo("the line comes back only after four quarters",
                       joined({note(E5, 0, 96), note(C3, 0, 960), note(D4, 96, 192), note(C4, 192, 288),
                               note(D5, 768, 864)}),
                       "K1MN O5L1EO4DCP0P0P0P0P0O5D"),
        behind_a_tempo("a note far below does not cut the held one",
                       joined({note(G5, 0, 192), note(C4, 96, 400), note(F5, 288, 384)}), "K1MN O5L1GGP0F"),
        behind_a_tempo("exactly 12 below is not more than 12",
                       joined({note(C5, 0, 96), note(C3, 0, 288), note(C4, 96, 192), note(B4, 192, 288)}),
                       "K1MN O5L1CO4CB"),
        behind_a_tempo("a note struck again after a half note", joined({note(G4, 0, 192), note(G4, 192, 288)}),
                       "K1MN O4L1GGP64G"),
        behind_a_tempo("two quarter notes of one key", joined({note(C4, 0, 96), note(C4, 96, 192)}),
                       "K1MN O4L1CP64C"),
        behind_a_tempo("three quarter notes of one key",
                       joined({note(G4, 0, 96), note(G4, 96, 192), note(G4, 192, 288)}), "K1MN O4L1GP64GP64L2G"),
        behind_a_tempo("a rest comes between", joined({note(G4, 0, 90), note(G4, 96, 192)}), "K1MN O4L4GP60L1G"),
        behind_a_tempo("another note comes between",
                       joined({note(G4, 0, 96), note(E4, 96, 192), note(G4, 192, 288)}), "K1MN O4L1GEG"),
        behind_a_tempo("no mark without rests", joined({note(G4, 0, 96), note(G4, 96, 192)}), "K1MN O4L1GG",
                       {"-p", "65"}),
        // Grace notes: a note-on right after a note-off of its key at its tick that ended nothing.
        behind_a_tempo("a grace note whose key has no later event",
                       {off(0, A5), on(0, A5), on(0, G5), off(96, G5), on(96, F5), off(192, F5)}, "K1MN O5L1GF"),
        behind_a_tempo("an off-first note-on ended by a note-off is a note", {off(0, C4), on(0, C4), off(96, C4)},
                       "K1MN O4L1C"),
        behind_a_tempo("a grace note whose key's next event is a note-on",
                       {off(0, C5), on(0, C5), on(0, G4), on(96, C5), off(192, C5), off(192, G4)}, "K1MN O4L1GO5C"),
        behind_a_tempo("a grace note whose note-off comes right before a note-on of its key",
                       {off(0, C5), on(0, C5), off(96, C5), on(96, C5), off(192, C5)}, "K1MN O5L1C"),
        behind_a_tempo("a note far below waits for a line that comes back at a tick before a grace note's end",
                       {on(0, C6), on(0, E3), off(96, C6), on(96, C3), off(100, C4), on(100, C4), on(400, D6),
                        off(400, C4), off(500, C4), off(600, D6), off(700, E3), off(700, C3)},
                       "K1MN O6L1CP0P0P0P53DDL59D"),
        behind_a_tempo("a grace note above the main note",
                       {off(0, D5), on(0, D5), on(0, C5), off(96, C5), on(96, E5), off(192, E5)}, "K1MN O5L1CE")));

// Output is expected although the run reports an error: the tune up to the break is written and
// the status tells that the file was incomplete.
TEST_F(RunTest, MelodyEndsWhereACutOffChunkEnds) {
    // The walk ends at a cut-off note and at a tempo event whose value lies
    // past the data: C4 sounds to the tick counter then, 96 ticks on.
    for (const char* cut_off : {"60 90 3e", "60 ff 51 03 07"}) {
        // The chunk claims 100 bytes but holds far fewer, so the data runs out in the middle of an
        // event.
        const Bytes file = header(1, 2) + track(hex("00 90 3c 40")) + chunk("MTrk", hex("00 90 3c 40") + hex(cut_off), 100);
        EXPECT_EQ(run_on(file, {"-i", "song.mid", "-o", "out.snd", "-m"}).status, 4) << cut_off;
        EXPECT_EQ(read_file("out.snd"), "K1MN O4L1C") << cut_off;
    }
}

// A note of `number` from tick `start` to `end` of its chunk, with the events of the notes before it.
std::vector<TimedEvent> notes_of(std::initializer_list<std::array<std::uint32_t, 3>> notes) {
    // Each note adds its note-on and then its note-off. With the notes listed by start time, a
    // note that ends where the next one starts therefore keeps its note-off in front after the
    // stable sort.
    std::vector<TimedEvent> events;
    for (const auto& [number, start, end] : notes) {
        // The array holds 32-bit values for all three parts, so the key is cast back to a byte; it
        // has to lie below 256 to survive that.
        events.push_back(on(start, static_cast<std::uint8_t>(number)));
        events.push_back(off(end, static_cast<std::uint8_t>(number)));
    }
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return events;
}

// With -f, melody mode fills the converted chunk's silences from other
// chunks' tunes: each case's chunks by their index, the others without
// events, at 96 ticks a quarter.
TEST_F(RunTest, MelodyFillsTheSilencesOfTheTuneFromOtherChunks) {
    // Between D5 and E5 lies the silence to fill, ticks 192 to 1152, which is ten quarters.
    const auto song = notes_of({{72, 0, 96}, {74, 96, 192}, {76, 1152, 1248}});
    // G4 starts at 96, before the silence of the song, and so stays out even though it sounds
    // until 288. A4 fits as a whole, and B4 runs on to 1200, past the silence's end at 1152.
    const auto bridge = notes_of({{67, 96, 288}, {69, 288, 384}, {71, 384, 1200}});
    // The silence runs from 96 to 2400, 24 quarters, long enough for two chunks to share.
    const auto long_silence = notes_of({{72, 0, 96}, {72, 2400, 2496}});
    // Placed first, these notes cover 960 to 1344 and leave two silences, of 9 quarters before
    // them and 11 after.
    const auto first_fill = notes_of({{79, 960, 1152}, {77, 1152, 1344}});
    // These notes go into what the first fill left: C4 and D4 in front of it, from 192 to 576, and
    // E4 behind it, from 1536 to 1728.
    const auto second_fill = notes_of({{60, 192, 384}, {62, 384, 576}, {64, 1536, 1728}});
    // Two chords of four quarters each. The tune takes their top voices, G4 and then A4, so the
    // silence begins with GGGGAAAA and has twelve quarters of rest before the D5 at 1920.
    const auto intro = std::vector<TimedEvent>{on(0, C4), on(0, E4), on(0, G4), off(384, C4), off(384, E4), off(384, G4),
                                              on(384, D4), on(384, F4), on(384, A4), off(768, D4), off(768, F4),
                                              off(768, A4)};
    // D5 ends at 192 and A4 starts at 288, hence one P0. After the A, B4 lasts from 384 to the cut
    // at 1152, 768 ticks or eight quarters, hence eight B.
    const std::string filled_by_the_bridge = "K1MN O5L1CDP0O4ABBBBBBBBO5E";
    const struct {
        const char* what;
        // Keyed by chunk index. Indexes left out become empty tracks, so the numbers after -t and
        // -f mean the same here as in the file.
        std::map<int, std::vector<TimedEvent>> chunks;
        std::vector<std::string> options;
        // 1 marks the case where the program refuses its arguments; the loop uses this value to
        // leave -m out.
        int status;
        std::string snd;  // none where no file is left
    } cases[] = {
        {"a note begun before the silence stays out, one that outlasts it is cut", {{2, song}, {7, bridge}},
         {"-t", "2", "-f", "7"}, 0, filled_by_the_bridge},
        {"-f comes before -m", {{2, song}, {7, bridge}}, {"-f", "7", "-t", "2"}, 0, filled_by_the_bridge},
        {"seven quarters are no silence", {{2, notes_of({{72, 0, 96}, {74, 768, 864}})}, {7, notes_of({{67, 192, 576}})}},
         {"-t", "2", "-f", "7"}, 0, "K1MN O5L1CP0P0P0P0P0P0P0D"},
        {"two chunks fill in turn", {{2, long_silence}, {7, first_fill}, {1, second_fill}}, {"-t", "2", "-f", "7,1"}, 0,
         "K1MN O5L1CP0O4CCDDP0P0P0P0O5GGFFP0P0O4EEP0P0P0P0P0P0P0O5C"},
        {"a silence at the start: the intro, at the tempo there", {{2, notes_of({{74, 1920, 2016}})}, {1, intro}},
         {"-t", "2", "-f", "1"}, 0, "K1MN O4L1GGGGAAAAP0P0P0P0P0P0P0P0P0P0P0P0O5D"},
        {"a silence at the end", {{2, notes_of({{72, 0, 96}})}, {3, notes_of({{60, 96, 192}, {62, 960, 1152}})}},
         {"-t", "2", "-f", "3"}, 0, "K1MN O5L1CO4CP0P0P0P0P0P0P0P0DD"},
        {"a chunk that the file does not hold fills nothing", {{2, song}, {7, bridge}}, {"-t", "2", "-f", "9"}, 0,
         "K1MN O5L1CDP0P0P0P0P0P0P0P0P0P0E"},
        {"the converted chunk fills nothing", {{2, song}, {7, bridge}}, {"-t", "2", "-f", "2"}, 0,
         "K1MN O5L1CDP0P0P0P0P0P0P0P0P0P0E"},
        {"a note that ends where it starts does not make the song longer",
         {{2, notes_of({{72, 0, 96}})}, {7, {on(192, C4), off(384, C4), on(2000, C5), off(2000, C5)}}},
         {"-t", "2", "-f", "7"}, 0, "K1MN O5L1C"},
        {"every chunk's tempo times the tune, a later one's too",
         {{0, {tempo(0, 500000)}}, {2, notes_of({{72, 0, 96}, {74, 192, 288}})}, {4, {tempo(96, 250000)}}},
         {"-t", "2", "-f", "3"}, 0,
         "K1MN O5L1CP32L32D"},
        {"only with -m", {{2, song}, {7, bridge}}, {"-t", "2", "-f", "7"}, 1, ""},
    };
    for (const auto& c : cases) {
        // A map is sorted by key, so its last entry has the highest index, and one more than that
        // is the number of chunks. The map must not be empty, as std::prev needs an entry to step
        // back to.
        std::vector<Bytes> chunks(std::prev(c.chunks.end())->first + 1, track(""));
        for (const auto& [index, events] : c.chunks) chunks[static_cast<std::size_t>(index)] = notes_track(events);
        std::vector<std::string> args{"-i", "song.mid", "-o", "out.snd"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // -m is added at the very end, so -f comes before it in these runs. The program therefore
        // cannot judge -f until it has read the whole command line.
        if (c.status != 1) args.push_back("-m");
        // The cases share one file name. A file left by the case before would hide that the
        // refused run writes none.
        std::filesystem::remove("out.snd");
        EXPECT_EQ(run_on(midi_file(chunks), args).status, c.status) << c.what;
        // A missing file is compared as an empty text, which cannot be mistaken for a written one,
        // since that has at least its opening.
        EXPECT_EQ(exists("out.snd") ? read_file("out.snd") : "", c.snd) << c.what;
    }
    // A file that ends inside a chunk: the tune of the chunks walked, as far
    // as they go, where no tune stood.
    std::filesystem::remove("out.snd");
    // substr skips the 8 bytes of chunk type and length and keeps 16 bytes of events. These hold
    // the whole of G4, the note-on of A4 and all but the last byte of its note-off, with the delta
    // of 96 in front. The header announces eight chunks, and the last one claims 100 bytes.
    const Bytes cut = header(1, 8) + track("") + track("") + notes_track(song) + track("") + track("") + track("") +
                      track("") + chunk("MTrk", notes_track(bridge).substr(8, 16), 100);
    EXPECT_EQ(run_on(cut, {"-i", "song.mid", "-o", "out.snd", "-t", "2", "-m", "-f", "7"}).status, 4);
    // A4 began at 288 and ends with the walk at 384, one quarter. B4 was not reached, so the eight
    // quarters up to E5 at 1152 stay silent.
    EXPECT_EQ(read_file("out.snd"), "K1MN O5L1CDP0O4AP0P0P0P0P0P0P0P0O5E");
}

TEST_F(RunTest, MelodyCountsTheChunksTicksPastTwoToThe32) {
    // 16 delta times of 2^28 ticks between two notes: the rest is 2^32 ticks
    // long, not none, and is written as 256 quarters.
    Bytes events = hex("00 90 3c 40 60 80 3c 40");
    // The controller event only carries the delta time; it starts and ends no note. Several steps
    // are used because a single delta would have to hold 2^32, which does not fit the 32-bit
    // times.
    for (int i = 0; i < 16; ++i) events += varlen(1u << 28) + hex("b0 07 64");
    // 60 is 96 ticks, so the second note is a quarter again. It shows that the tune goes on
    // correctly behind the shortened rest.
    events += hex("00 90 3e 40 60 80 3e 40");
    EXPECT_EQ(run_on(midi_file({track(""), track(events)}), {"-i", "song.mid", "-o", "out.snd", "-m"}).status, 0);
    // With a 32-bit count both ends of the rest would fall on the same tick, and D would follow C
    // without a pause.
    EXPECT_EQ(read_file("out.snd"), "K1MN O4L1C" + repeated("P0", 256) + "D");
}

TEST(HeldNotes, HoldAtMostSixteenAndRemoveOneAtATime) {
    // Declared without an initialiser, so the count checked below relies on the type starting out
    // empty.
    HeldNoteList list;
    // Multiples of 3 up to 17 are 3, 6, 9, 12 and 15, and they all go in as 3. The list thus gets
    // five equal notes scattered among eleven different ones, and 17 comes last, when 16 are in.
    for (std::uint8_t n = 1; n <= 17; ++n) held_add(list, n % 3 == 0 ? 3 : n, true);
    EXPECT_EQ(list.count, 16);
    EXPECT_FALSE(held_remove(list, 17));  // the 17th found no room
    // 3 was held five times: each removal takes one of them.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(held_remove(list, 3));
    // The failed removal must leave the count alone: 16 - 5 is 11, checked next.
    EXPECT_FALSE(held_remove(list, 3));
    EXPECT_EQ(list.count, 11);
    // With false as the last argument nothing is held, although there is room now. The count of 0
    // at the end confirms that no place was used up either.
    held_add(list, 255, false);
    EXPECT_FALSE(held_remove(list, 255));
    // 255 is the highest value a key can have here, and it is held like the others once the
    // argument is true.
    held_add(list, 255, true);
    EXPECT_TRUE(held_remove(list, 255));
    // The eleven notes that were mixed with the 3s. Finding each of them shows that taking entries
    // out of the middle loses no neighbour.
    for (std::uint8_t n : std::initializer_list<std::uint8_t>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16})
        EXPECT_TRUE(held_remove(list, n));
    EXPECT_EQ(list.count, 0);
}

}  // namespace
