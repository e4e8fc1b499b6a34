// tonvalo-wav: the sound of an SND tune, its WAV file, and the files it must not harm.
#include "wav/wav_run.h"

#include <cmath>
#include <cstdio>
#include <sys/wait.h>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

constexpr int rate = 44100;
constexpr int full_level = 8192;  // a quarter of full scale
// 0.002 s * 44100 = 88.2, cut to whole samples.
constexpr int fade = 88;          // 2 ms

// A WAV file taken apart: its 44-byte header and its 16-bit samples.
struct Wav {
    Bytes header;
    std::vector<std::int16_t> samples;
};

// Takes the WAV file in `file` apart.
Wav split_wav(const Bytes& file) {
    // The header is not checked here, only cut off; tests that care about it compare its bytes
    // themselves.
    Wav wav{file.substr(0, 44), {}};
    // Samples are stored low byte first. The casts to unsigned keep a byte of 80 or more from
    // spreading its sign into the other half, and the bound leaves out an odd byte at the end,
    // which is why the header test checks the file's size as well.
    for (std::size_t at = 44; at + 1 < file.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) |
                                                        static_cast<std::uint8_t>(file[at + 1]) << 8));
    return wav;
}

// Counts the changes of sign between the samples that are not 0.
int sign_changes(const std::int16_t* samples, std::size_t count) {
    // `last` keeps its value across zeros, so silence between two signs neither hides a change nor
    // adds one: 5, 0, -5, -5, 5 counts 2.
    int changes = 0, last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int sign = (samples[i] > 0) - (samples[i] < 0);
        if (sign != 0 && last != 0 && sign != last) ++changes;
        if (sign != 0) last = sign;
    }
    return changes;
}

// The changes of sign that a note of `hertz` shows over `samples` samples:
// its first and last sample are silent, so the others span samples - 3 steps.
double expected_changes(double hertz, std::size_t samples) {
    // A square wave changes sign twice a period. C4 over 22050 samples gives 2 * 261.626 * 22047 /
    // 44100, about 261.6. Below three samples the unsigned subtraction would wrap, hence the 0.
    return samples < 3 ? 0 : 2 * hertz * static_cast<double>(samples - 3) / rate;
}

const std::string usage =
    "Syntax: tonvalo-wav [-b TEMPO] SND-DATEI WAV-DATEI\n\n"
    "Spielt die Melodie der SND-DATEI als Rechteckton und schreibt sie als\n"
    "WAV-DATEI (16 Bit, mono, 44100 Hz).\n"
    "  -b TEMPO  Viertelnoten pro Minute, 4 bis 1000 (ohne -b: 120)\n"
    "Ein Pfad - steht f\x81r die Standardeingabe oder -ausgabe.\n";
// Ends in a blank line because the usage text follows it directly in the expected output.
const std::string bad_tempo = "Fehler: Tempo fehlt oder ist ung\x81ltig. G\x81ltige Werte 4-1000\n\n";

// Tests call wav() with their own arguments or render() for a tune given as text. The program gets
// the same captured file for both of its streams, so `out` holds reports and errors together and
// cannot tell which stream a line went to.
class WavTest : public RunTest {
protected:
    // Runs tonvalo-wav in-process with argv[1..] = `args`.
    RunResult wav(const std::vector<std::string>& args) {
        // The program expects its own name at index 0, as main gets it. The other pointers belong
        // to the strings of `args`, which must outlive the call.
        std::vector<const char*> argv{"tonvalo-wav"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        return captured([&](std::FILE* console) {
            return wav_program(static_cast<int>(argv.size()), argv.data(), {console, console});
        });
    }
    // Writes `snd` as t.snd and renders it into t.wav at `tempo`.
    RunResult render(const Bytes& snd, int tempo = 120) {
        write_file("t.snd", snd);
        // The tempo is passed even when it is 120, so the program's own default is tested by the
        // calls of wav() without -b.
        return wav({"-b", std::to_string(tempo), "t.snd", "t.wav"});
    }
};

// A stretch of a tune: a note of the given pitch, or silence, so many samples long.
struct Part {
    double hertz;  // 0 for silence
    // Exact, not approximate: sounds of equal length can differ by one sample, depending on where
    // their start is rounded.
    std::size_t samples;
};

struct TuneCase {
    const char* what;
    int tempo;
    const char* snd;
    std::vector<Part> parts;
};

// GoogleTest finds this by the argument's type and shows the description in place of the raw bytes
// of the case.
void PrintTo(const TuneCase& c, std::ostream* os) { *os << c.what; }

class TuneSound : public WavTest, public ::testing::WithParamInterface<TuneCase> {};

// Checks that the WAV file `file` holds `parts`, one after another, and nothing else.
void expect_parts(const Bytes& file, const std::vector<Part>& parts) {
    const Wav wav = split_wav(file);
    std::size_t total = 0;
    for (const Part& part : parts) total += part.samples;
    // Stops here on a wrong length, because the loop below would otherwise read past the samples.
    // ASSERT returns from this helper, not from the test that called it. A tune without sounds
    // passes with a total of 0.
    ASSERT_EQ(wav.samples.size(), total);
    const std::int16_t* at = wav.samples.data();
    // The step uses the length of the part just checked and then moves the index on, so `at`
    // points at the first sample of part i.
    for (std::size_t i = 0; i < parts.size(); at += parts[i++].samples) {
        const Part& part = parts[i];
        // Where the wave stands when the note is cut off can add or drop one change, hence the
        // tolerance of 1.
        EXPECT_NEAR(sign_changes(at, part.samples), expected_changes(part.hertz, part.samples), 1.0)
            << "sound " << i << ": " << part.hertz << " Hz, " << part.samples << " samples";
        // A constant level other than 0 has no changes of sign either, so silence has to be
        // counted in zeros.
        if (part.hertz == 0) {
            EXPECT_EQ(std::count(at, at + part.samples, 0), static_cast<long>(part.samples));
        }
    }
}

TEST_P(TuneSound, LastsItsSamplesAtItsPitches) {
    const TuneCase& c = GetParam();
    ASSERT_EQ(render(c.snd, c.tempo).status, 0);
    expect_parts(read_file("t.wav"), c.parts);
}

// At tempo 120 a quarter note lasts 22050 samples, a 64th of it 344.53125.
constexpr double C4 = 261.626, D4 = 293.665, A4 = 440.0;
// Besides L1 and P0, which last 64 64ths, and L64, which lasts one, a value n used here lasts 64 -
// n: L16 gives 48 * 344.53125 = 16537.5 samples. Sounds begin at the running sum, rounded with
// halves going up, and end where the next begins. So the starts 0, 16537.5 and 33075 become 0,
// 16538 and 33075, and the lengths alternate between 16538 and 16537. Pitches are in equal
// temperament with A4 at 440 Hz.
INSTANTIATE_TEST_SUITE_P(
    Tunes, TuneSound,
    ::testing::Values(
        TuneCase{"octave 4 and length 1 before the first O and L", 120, "K1MN C", {{C4, 22050}}},
        TuneCase{"O and L stay in force", 120, "K1MN O5L32CDO3E", {{523.251, 11025}, {587.330, 11025}, {164.814, 11025}}},
        TuneCase{"L1 lasts a whole quarter, L2 62 64ths of it", 120, "K1MN L2CL1C", {{C4, 21361}, {C4, 22050}}},
        TuneCase{"64, the shortest, lasts a 64th as 63 does", 120, "K1MN L64AL63A", {{A4, 345}, {A4, 344}}},
        TuneCase{"P0 lasts a quarter, P1 63 64ths, P64 a 64th", 120, "K1MN P0P1P64C",
                 {{0, 22050}, {0, 21705}, {0, 345}, {C4, 22050}}},
        TuneCase{"sharps, and B below C", 120, "K1MN L16C#D#F#G#A#BO5C",
                 {{277.183, 16538}, {311.127, 16537}, {369.994, 16538}, {415.305, 16537}, {466.164, 16538},
                  {493.883, 16537}, {523.251, 16538}}},
        TuneCase{"each sound starts at the sample nearest its time: no drift", 120, "K1MN L63CCCCCCCC",
                 {{C4, 345}, {C4, 344}, {C4, 345}, {C4, 344}, {C4, 345}, {C4, 344}, {C4, 345}, {C4, 344}}},
        TuneCase{"octave -1 at the slowest tempo", 4, "K1MN O-1CC#", {{8.176, 661500}, {8.662, 661500}}},
        TuneCase{"O10 E sounds, O10 F is at half the sample rate and silent", 120, "K1MN O10EFO20B",
                 {{21096.2, 22050}, {0, 22050}, {0, 22050}}},
        TuneCase{"the fastest tempo", 1000, "K1MN L32CP48D", {{C4, 1323}, {0, 662}, {D4, 1323}}},
        TuneCase{"whitespace between tokens, leading zeros and a minus zero", 120, "K1MN O-0\r\n L032 C\tD \n",
                 {{16.352, 11025}, {18.354, 11025}}},
        TuneCase{"no tokens", 120, "K1MN ", {}}));

TEST_F(WavTest, NotesSoundAtAQuarterOfFullScaleAndFadeInAndOutWithin2Ms) {
    ASSERT_EQ(render("K1MN L32CP32G").status, 0);
    const Wav wav = split_wav(read_file("t.wav"));
    ASSERT_EQ(wav.samples.size(), 33075u);
    // C takes samples 0 to 11024, the rest 11025 to 22049, and G, still at L32, 22050 to 33074.
    for (const std::size_t start : {std::size_t{0}, std::size_t{22050}}) {
        const std::int16_t* note = wav.samples.data() + start;
        EXPECT_EQ(note[0], 0);
        EXPECT_EQ(note[11024], 0);
        // The fade in must not fall back at any step; the fade out is only required to stay below
        // the full level.
        for (int k = 1; k < fade; ++k) {
            EXPECT_GE(std::abs(note[k]), std::abs(note[k - 1]));
            EXPECT_LT(std::abs(note[k]), full_level);
            EXPECT_LT(std::abs(note[11024 - k]), full_level);
        }
        // The magnitude must be exact on the whole plateau, so the wave jumps from one sign to the
        // other without a value in between. ASSERT ends the test at the first wrong sample instead
        // of reporting thousands.
        for (int k = fade; k <= 11024 - fade; ++k) ASSERT_EQ(std::abs(note[k]), full_level) << k;
    }
    EXPECT_EQ(std::count(wav.samples.begin() + 11025, wav.samples.begin() + 22050, 0), 11025);
}

// Numbers in the header are stored low byte first: 36 + 44100 = 44136 is ac68 in hex, written 68
// ac 00 00. The data size happens to equal the sample rate, which is why 44 ac 00 00 stands there
// twice.
TEST_F(WavTest, WritesTheRiffHeaderWithItsSizes) {
    ASSERT_EQ(render("K1MN L32CD").status, 0);
    const Bytes file = read_file("t.wav");
    // 22050 samples, 44100 bytes of data.
    EXPECT_EQ(file.substr(0, 44), hex("52 49 46 46  68 ac 00 00  57 41 56 45"          // "RIFF", 36 + data, "WAVE"
                                      "66 6d 74 20  10 00 00 00  01 00  01 00"          // "fmt ", 16, PCM, mono
                                      "44 ac 00 00  88 58 01 00  02 00  10 00"          // 44100 Hz, 88200 B/s, 2, 16 bits
                                      "64 61 74 61  44 ac 00 00"));                    // "data", its size
    // Catches bytes behind the samples, which the two size fields alone would not show.
    EXPECT_EQ(file.size(), 44u + 44100u);
}

TEST_F(WavTest, PlaysTheMelodyOfTheExample) {
    const std::string example = TONVALO_SOURCE_DIR "/examples/entchen.mid";
    ASSERT_EQ(run({"-i", example, "-o", "e.snd"}).status, 0);
    RunResult result = wav({"e.snd", "e.wav"});
    // 20 eighths of 0.25 s and 8 quarters of 0.5 s make 9 s at the default tempo of 120; one of
    // the quarters is the rest, which leaves 27 notes. The report uses a decimal comma.
    EXPECT_EQ(result.out, "e.snd -> e.wav: 27 Noten, 9,0 s.\n");
    // "Alle meine Entchen": eighths and quarters; its half notes were written as
    // L1, a quarter, and the quarter rest behind the first as P0.
    constexpr double C = 261.626, D = 293.665, E = 329.628, F = 349.228, G = 391.995, A = 440.0;
    constexpr std::size_t e = 11025, q = 22050;
    expect_parts(read_file("e.wav"), {{C, e}, {D, e}, {E, e}, {F, e}, {G, q}, {G, q}, {A, e}, {A, e}, {A, e},
                                      {A, e}, {G, q}, {0, q}, {A, e}, {A, e}, {A, e}, {A, e}, {G, q}, {F, e},
                                      {F, e}, {F, e}, {F, e}, {E, q}, {E, q}, {D, e}, {D, e}, {D, e}, {D, e},
                                      {C, q}});
}

TEST_F(WavTest, PlaysNotesStruckAgainAsLongAsTheTuneSays) {
    // G4 struck three times for a quarter each, in melody mode: the marks
    // between them are rests of a 64th, the three notes and two rests
    // last the three quarters of the song, 1.5 s at 120 quarters a minute.
    const Bytes notes = hex("00 90 43 40 60 80 43 40 00 90 43 40 60 80 43 40 00 90 43 40 60 80 43 40");
    write_file("g.mid", midi_file({track(""), track(notes)}));
    ASSERT_EQ(run({"-i", "g.mid", "-o", "g.snd", "-m"}).status, 0);
    // The sample counts below hold for exactly this tune, so another conversion ends the test
    // here.
    ASSERT_EQ(read_file("g.snd"), "K1MN O4L1GP64GP64L2G");
    EXPECT_EQ(wav({"g.snd", "g.wav"}).out, "g.snd -> g.wav: 3 Noten, 1,5 s.\n");
    constexpr double G = 391.995;
    // In 64ths of a quarter: 64 + 1 + 64 + 1 + 62 = 192, three quarters. The rests start at 22050
    // and 44444.53, and the notes behind them at 22394.53 and 44789.06; rounding makes the rests
    // 345 and 344 samples long.
    expect_parts(read_file("g.wav"), {{G, 22050}, {0, 345}, {G, 22050}, {0, 344}, {G, 21361}});
}

struct BadFileCase {
    const char* what;
    // Bytes rather than a C string, since one case holds a zero byte.
    Bytes snd;
    // Counted from 0 at the start of the file, header included, so the first byte behind "K1MN "
    // is 5.
    std::size_t offset;
    const char* reason;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }

class BadSnd : public WavTest, public ::testing::WithParamInterface<BadFileCase> {};

// The input is judged before the output is touched: the old t.wav keeps its content, and the list
// of files shows that no temporary file stays behind.
TEST_P(BadSnd, NamesTheOffsetAndLeavesTheOldOutput) {
    const BadFileCase& c = GetParam();
    write_file("t.wav", "old");
    RunResult result = render(c.snd);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: 't.snd', Byte " + std::to_string(c.offset) + ": " + c.reason + ".\n");
    EXPECT_EQ(read_file("t.wav"), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"t.snd", "t.wav"}));
}

const char not_snd[] = "keine SND-Datei, sie beginnt nicht mit 'K1MN '";
const char unknown[] = "unbekanntes Zeichen";
const char no_number[] = "O, L oder P ohne Zahl";
// A hex escape takes in as many hex digits as follow it, so the literal is split before "erhalb";
// otherwise the e would become part of the escape.
const char octave[] = "Oktave au\xe1" "erhalb von -1 bis 20";
const char length[] = "L\x84nge au\xe1" "erhalb von 1 bis 64";
const char pause[] = "Pause au\xe1" "erhalb von 0 bis 64";

// An unknown character is reported at its own offset, a missing or out-of-range number at the
// letter of its token, and a wrong header at 0. In "K1MN O4 L999..." the L stands at 5 + 3 = 8.
// Digit runs too long for an integer must come out as out of range, not wrap into a valid value.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSnd,
    ::testing::Values(
        BadFileCase{"an empty file", "", 0, not_snd}, BadFileCase{"the header without its space", "K1MN", 0, not_snd},
        BadFileCase{"a header in lower case", "k1mn C", 0, not_snd},
        BadFileCase{"a MIDI file", hex("4d 54 68 64 00 00 00 06"), 0, not_snd},
        BadFileCase{"a lower-case note", "K1MN O4c", 7, unknown},
        BadFileCase{"a digit behind a note", "K1MN C4", 6, unknown},
        BadFileCase{"E# is no note name", "K1MN E#", 6, unknown},
        BadFileCase{"a flat", "K1MN Bb", 6, unknown}, BadFileCase{"a sharp alone", "K1MN #", 5, unknown},
        BadFileCase{"a form feed is no whitespace", "K1MN C\fD", 6, unknown},
        BadFileCase{"a zero byte", Bytes("K1MN C\0", 7), 6, unknown},
        BadFileCase{"a byte above 127", "K1MN C\x84", 6, unknown},
        BadFileCase{"an O at the end", "K1MN CO", 6, no_number},
        BadFileCase{"a space inside a token", "K1MN O 4C", 5, no_number},
        BadFileCase{"a minus sign without digits", "K1MN L-C", 5, no_number},
        BadFileCase{"a plus sign", "K1MN P+3", 5, no_number},
        BadFileCase{"octave -2", "K1MN O-2C", 5, octave}, BadFileCase{"octave 21", "K1MN CO21C", 6, octave},
        BadFileCase{"length 0", "K1MN L0C", 5, length}, BadFileCase{"length 65", "K1MN L65C", 5, length},
        BadFileCase{"length -1", "K1MN L-1C", 5, length}, BadFileCase{"pause 65", "K1MN P65", 5, pause},
        BadFileCase{"pause -1", "K1MN P-1", 5, pause},
        BadFileCase{"a digit run that would overflow", "K1MN O4 L99999999999999999999999999", 8, length},
        BadFileCase{"a negative digit run that would overflow", "K1MN O-99999999999999999999999999", 5, octave},
        BadFileCase{"the first error counts", "K1MN xO99", 5, unknown}));

TEST_F(WavTest, ATuneTooLongForAWavFileIsAnError) {
    // At tempo 20 a quarter lasts 132300 samples: 16231 of them fit the
    // 2^32 - 1 bytes that the RIFF header counts, 16232 do not.
    write_file("t.snd", "K1MN " + std::string(16232, 'C'));
    // 16231 quarters give 16231 * 132300 * 2 + 36 = 4294722636, below the limit of 4294967295; one
    // more quarter adds 264600 bytes and passes it.
    RunResult result = wav({"-b", "20", "t.snd", "t.wav"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: 't.snd' dauert bei Tempo 20 zu lange f\x81r eine WAV-Datei.\n");
    EXPECT_EQ(files(), std::vector<std::string>{"t.snd"});
}

struct CommandLineCase {
    std::vector<std::string> args;
    int status;
    std::string out;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    // The quotes make an empty argument visible.
    for (const std::string& arg : c.args) *os << '\'' << arg << "' ";
}

class WavCommandLine : public WavTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(WavCommandLine, EndsAsExpected) {
    const CommandLineCase& c = GetParam();
    write_file("t.snd", "K1MN L1C");
    RunResult result = wav(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    // The file must exist exactly when the report says that it was written, so usage and error
    // cases also prove that they leave no t.wav.
    EXPECT_EQ(exists("t.wav"), c.out.find(" -> t.wav: ") != std::string::npos);
}

// The tune is one quarter, 60 / tempo seconds: 3 s at tempo 20, and 0.06 s at 1000, shown as 0,1.
// Options may stand anywhere, and the last -b counts: 240 gives 0.25 s, shown as 0,3, where 90
// would give 0,7. A request for help wins over a bad tempo and succeeds with the usage alone,
// while the same usage after a wrong call is status 1.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WavCommandLine,
    ::testing::Values(
        CommandLineCase{{"t.snd", "t.wav"}, 0, "t.snd -> t.wav: 1 Noten, 0,5 s.\n"},
        CommandLineCase{{"-b", "20", "t.snd", "t.wav"}, 0, "t.snd -> t.wav: 1 Noten, 3,0 s.\n"},
        CommandLineCase{{"t.snd", "t.wav", "-b", "1000"}, 0, "t.snd -> t.wav: 1 Noten, 0,1 s.\n"},
        CommandLineCase{{"-b", "4", "t.snd", "t.wav"}, 0, "t.snd -> t.wav: 1 Noten, 15,0 s.\n"},
        CommandLineCase{{"-b", "0090", "t.snd", "-b", "240", "t.wav"}, 0, "t.snd -> t.wav: 1 Noten, 0,3 s.\n"},
        CommandLineCase{{}, 1, usage}, CommandLineCase{{"t.snd"}, 1, usage},
        CommandLineCase{{"t.snd", "t.wav", "u.wav"}, 1, usage},
        CommandLineCase{{"-b", "3", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"-b", "1001", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"-h"}, 0, usage}, CommandLineCase{{"--help"}, 0, usage},
        CommandLineCase{{"t.snd", "-h", "t.wav"}, 0, usage}, CommandLineCase{{"-b", "2", "--help"}, 0, usage},
        CommandLineCase{{"-b", "99999999999999999999", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"-b", "4294968296", "t.snd", "t.wav"}, 1, bad_tempo + usage},  // 1000 modulo 2^32
        CommandLineCase{{"-b", "12x", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"-b", "", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"-b", "-120", "t.snd", "t.wav"}, 1, bad_tempo + usage},
        CommandLineCase{{"t.snd", "t.wav", "-b"}, 1, bad_tempo + usage},
        CommandLineCase{{"-b120", "t.snd", "t.wav"}, 1, "Fehler: unbekannte Option '-b120'\n\n" + usage},
        CommandLineCase{{"-x", "t.snd", "t.wav"}, 1, "Fehler: unbekannte Option '-x'\n\n" + usage}));

TEST_F(WavTest, WritesIntoAFifoAndADeviceAndThroughALink) {
    write_file("t.snd", "K1MN L32CDEF");
    ASSERT_EQ(wav({"t.snd", "t.wav"}).status, 0);
    // A plain file is the reference for the pipe and the link, which must receive the same bytes.
    const Bytes expected = read_file("t.wav");
    {
        FifoReader pipe("pipe");
        EXPECT_EQ(wav({"t.snd", "pipe"}).out, "t.snd -> pipe: 4 Noten, 1,0 s.\n");
        EXPECT_EQ(pipe.take(), expected);
    }
    write_file("song.wav", "old");
    // The program must write through the link into song.wav; putting a new file in the link's
    // place would leave "old" there and turn link.wav into a regular file.
    std::filesystem::create_symlink("song.wav", "link.wav");
    EXPECT_EQ(wav({"t.snd", "link.wav"}).status, 0);
    EXPECT_EQ(read_file("song.wav"), expected);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.wav"));
    // Numbers 3 and 7 are the minor numbers of Linux's null and full devices. Creating device
    // nodes takes privileges many test runs lack; the checks of the pipe and the link have run by
    // then.
    if (!make_device("null", 3) || !make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    EXPECT_EQ(wav({"t.snd", "null"}).status, 0);
    // The full device fails writes with "no space left", which stands in for a full disk.
    RunResult result = wav({"t.snd", "full"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'full' nicht schreiben: kein Platz mehr auf dem Ger\x84t.\n");
    EXPECT_TRUE(std::filesystem::is_character_file("null"));
    EXPECT_TRUE(std::filesystem::is_character_file("full"));
    EXPECT_EQ(files(), (std::vector<std::string>{"full", "link.wav", "null", "pipe", "song.wav", "t.snd", "t.wav"}));
}

TEST_F(WavTest, ABadFileWritesNothingIntoAFifo) {
    // The bad byte comes last, behind two valid notes. What is written into a pipe cannot be taken
    // back, so the whole tune must be checked before the first byte goes out.
    write_file("t.snd", "K1MN L32CDx");
    FifoReader pipe("pipe");
    EXPECT_EQ(wav({"t.snd", "pipe"}).status, 2);
    EXPECT_EQ(pipe.take(), "");
}

TEST_F(WavTest, RefusesAnOutputThatNamesTheInputAndInputThatCannotBeRead) {
    write_file("t.snd", "K1MN C");
    std::filesystem::create_hard_link("t.snd", "hard.snd");
    std::filesystem::create_symlink("t.snd", "soft.snd");
    // The names differ but lead to one file, so comparing paths as text would miss the hard link
    // and the symbolic link. The message repeats the output as it was given.
    for (const char* output : {"t.snd", "./t.snd", "hard.snd", "soft.snd"}) {
        RunResult result = wav({"t.snd", output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "Fehler: '"s + output + "' ist zugleich die SND-Datei.\n");
    }
    EXPECT_EQ(read_file("t.snd"), "K1MN C");
    std::filesystem::create_directory("folder");
    EXPECT_EQ(wav({"missing.snd", "t.wav"}).out,
              "Fehler: kann 'missing.snd' nicht \x94" "ffnen: Datei oder Ordner fehlt.\n");
    EXPECT_EQ(wav({"folder", "t.wav"}).out, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n");
    EXPECT_EQ(wav({"t.snd", "folder"}).out, "Fehler: kann 'folder' nicht schreiben: ist ein Ordner.\n");
    EXPECT_EQ(wav({"t.snd", "missing/t.wav"}).out,
              "Fehler: kann 'missing/t.wav' nicht schreiben: Datei oder Ordner fehlt.\n");
    // No failed run may leave a t.wav or create the folder "missing".
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "hard.snd", "soft.snd", "t.snd"}));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

// Runs `command` and returns what it printed, or "" when it cannot be started.
std::string output_of(const std::string& command) {
    // The command runs through a shell, so an unknown command also gives "": the shell starts, and
    // its complaint goes to standard error, which is not read here.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[256];
    // Appends the count that was read, not up to a zero byte; the line end of the command's output
    // stays in the result.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST_F(WavTest, RunsAsARealProcessAndSoxReadsItsFile) {
    write_file("t.snd", "K1MN O5L32CDEFL1G");
    const std::string program = TONVALO_WAV_EXE;
    // system() returns a wait status, from which WEXITSTATUS takes the program's own. Four eighths
    // and a quarter are three quarters, 2 s at tempo 90.
    EXPECT_EQ(WEXITSTATUS(system((program + " -b 90 t.snd t.wav > said.txt").c_str())), 0);
    EXPECT_EQ(read_file("said.txt"), "t.snd -> t.wav: 5 Noten, 2,0 s.\n");
    EXPECT_EQ(WEXITSTATUS(system((program + " t.snd > said.txt").c_str())), 1);
    // The checks of the program itself are done by now; only the comparison with another reader of
    // the file is skipped.
    if (output_of("command -v soxi").empty()) GTEST_SKIP() << "sox is not installed";
    // Two seconds at 44100 Hz: 88200 samples of 16 bits, one channel.
    EXPECT_EQ(output_of("soxi -r t.wav"), "44100\n");
    EXPECT_EQ(output_of("soxi -c t.wav"), "1\n");
    EXPECT_EQ(output_of("soxi -b t.wav"), "16\n");
    EXPECT_EQ(output_of("soxi -e t.wav"), "Signed Integer PCM\n");
    EXPECT_EQ(output_of("soxi -s t.wav"), "88200\n");
}

}  // namespace
