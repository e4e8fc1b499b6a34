// tonvalo-info: the figures of every chunk of the copy, the melody's track
// and the commands that make a tune of it.
#include "info/info_run.h"

#include <sstream>
#include <sys/wait.h>

#include "expand/expand_run.h"
#include "info/commands.h"
#include "info/gm_names.h"
#include "info/melody.h"
#include "info/survey.h"
#include "run_harness.h"

using namespace std::string_literals;

namespace {

class InfoTest : public RunTest {
protected:
    RunResult info(const std::vector<std::string>& args) { return run_in_process(info_program, "tonvalo-info", args); }
    // Writes `midi` as song.mid and surveys it.
    RunResult info_on(const Bytes& midi) {
        write_file("song.mid", midi);
        return info({"song.mid"});
    }
};

const std::string table_head = "Spur  Kanal   Noten  Umfang    Zugleich  Name\n";

// The notes of a test track: `count` note-ons of channel 1, one at a time,
// each ended by a note-on of velocity 0, all but the first by running status.
Bytes running_notes(int count, int lowest, int span) {
    Bytes events = hex("00 90");
    for (int i = 0; i < count; ++i) {
        const char note = static_cast<char>(lowest + i % span);
        events += (i == 0 ? ""s : "\0"s) + note + '\x40' + varlen(120) + note + '\0';
    }
    return events;
}

// A song of four tracks in the form sequencers save it, which gives the report of the issue that asked for it.
Bytes example_song() {
    const Bytes tempo = meta(0x51, hex("07 f6 0b"));  // 521,739 microseconds: 115 bpm
    const Bytes conductor = meta(0x03, "Tempo Track") + tempo + tempo + meta(0x51, hex("00 00 00")) +
                            hex("83 60 ff 51 03 07 a1 20") + hex("83 60 ff 51 03 07 f6 0b");
    const Bytes right = meta(0x03, "Right Hand") + hex("00 c0 00") + running_notes(146, 48, 32);
    // Chords of three notes on channels 1 and 2, then two notes alone.
    Bytes left = meta(0x03, "Left Hand") + hex("00 c0 00");
    for (int k = 0; k < 70; ++k) {
        const char a = static_cast<char>(24 + k % 34), b = static_cast<char>(a + 4), c = static_cast<char>(a + 7);
        left += "\0\x90"s + a + '\x50' + "\0\x91"s + b + '\x50' + "\0\x90"s + c + '\x50';
        left += "\x60\x80"s + a + '\x40' + "\0\x81"s + b + '\x40' + "\0\x80"s + c + '\x40';
    }
    left += hex("00 90 28 50 60 80 28 40 00 90 28 50 60 80 28 40");
    const Bytes drums = meta(0x03, "Drums") + hex("00 c9 00 00 99 24 64 60 89 24 40 00 99 26 64 60 26 00");
    return midi_file({track(conductor), track(right), track(left), track(drums)}, 480);
}

TEST_F(InfoTest, ShowsTheSongOfTheIssueAsTheIssueShowsIt) {
    const RunResult result = info_on(example_song());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "MIDI-Datei: song.mid\n"
              "Typ 1, 4 Spuren, 480 Ticks je Viertel, Tempo 115 bpm, 2 Tempowechsel\n"
              "Braucht tonvalo-expand: running status, Note-ons mit Anschlag 0\n"
              "\n"
              "Spur  Kanal   Noten  Umfang    Zugleich  Name\n"
              "   0  -           0  -                0  Tempo Track\n"
              "   1  1         146  O3C-O5G          1  Right Hand (Acoustic Grand Piano)\n"
              "   2  1,2       212  O1C-O4E          3  Left Hand (Acoustic Grand Piano)\n"
              "   3  10          0  -                0  Drums\n"
              "\n"
              "Melodie: Spur 1\n"
              "  tonvalo-expand song.mid song-full.mid\n"
              "  tonvalo -i song-full.mid -o song.snd -t 1 -m\n"
              "  tonvalo-wav -b 115 song.snd song.wav\n");
}

struct ReportCase {
    const char* what;
    Bytes file;
    std::string figures;     // the second line, and the third where the file needs expanding
    std::string rows;        // behind the table's head
    std::string suggestion;  // behind the empty line after the table
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

class Report : public InfoTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Report, PrintsTheFiguresTheRowsAndTheSuggestion) {
    const ReportCase& c = GetParam();
    const RunResult result = info_on(c.file);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "MIDI-Datei: song.mid\n" + c.figures + "\n" + table_head + c.rows + "\n" + c.suggestion);
}

// The suggestion for chunk `index` of a file that needs no expanding, at `tempo`.
std::string commands_for(int index, int tempo = 120) {
    return "Melodie: Spur " + std::to_string(index) + "\n  tonvalo -i song.mid -o song.snd -t " +
           std::to_string(index) + " -m\n  tonvalo-wav -b " + std::to_string(tempo) + " song.snd song.wav\n";
}

// The suggestion for chunk `index` of a file that needs expanding.
std::string expanded_commands_for(int index) {
    return "Melodie: Spur " + std::to_string(index) +
           "\n  tonvalo-expand song.mid song-full.mid\n  tonvalo -i song-full.mid -o song.snd -t " +
           std::to_string(index) + " -m\n  tonvalo-wav -b 120 song.snd song.wav\n";
}

const char no_melody[] = "Melodie: keine Spur mit Noten.\n";
const std::string one_note_row = "   0  1           1  O4C-O4C          1\n";
const std::string needs = "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: ";

// A format-1 file of one track holding `events`.
Bytes one_track(const char* events) { return midi_file({track(hex(events))}); }

INSTANTIATE_TEST_SUITE_P(
    Files, Report,
    ::testing::Values(
        ReportCase{"channels, a chord and the first program change not on channel 10",
                   midi_file({track(meta(0x03, "Conductor") + meta(0x51, hex("07 a1 20"))),
                              track(meta(0x03, "Piano") + hex("00 c9 05 00 c0 49 00 c0 00 00 b2 07 64 00 ef 00 40"
                                                              " 00 90 3c 40 00 90 40 40 00 90 43 40 60 80 3c 40"
                                                              " 00 80 40 40 00 80 43 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n",
                   "   0  -           0  -                0  Conductor\n"
                   "   1  1,3,10,16      3  O4C-O4G          3  Piano (Flute)\n",
                   commands_for(1)},
        ReportCase{"drums only, whose program change gives no name",
                   one_track("00 ff 03 05 44 72 75 6d 73 00 c9 05 00 99 24 64 60 89 24 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\n",
                   "   0  10          0  -                0  Drums\n", no_melody},
        ReportCase{"a note sounds until a note-off of its own channel and number",
                   one_track("00 90 3c 40 00 81 3c 40 00 90 40 40 60 80 3c 40 00 80 40 40 00 80 40 40"
                             " 00 90 3c 40 00 90 3c 40 60 80 3c 40 00 80 3c 40 00 90 3e 40 60 80 3e 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\n",
                   "   0  1,2         5  O4C-O4E          2\n", commands_for(0)},
        ReportCase{"no notes, a name that is empty, and a chunk other than MTrk",
                   midi_file({track(meta(0x03, "") + meta(0x03, "Zweiter") + hex("00 b0 07 64")),
                              chunk("XFIH", hex("00 90 3c 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n",
                   "   0  1           0  -                0\n"
                   "   1  -           0  -                0  XFIH\n",
                   no_melody},
        ReportCase{"a name with a melody word wins over higher notes",
                   midi_file({track(meta(0x03, "Begleitung") + hex("00 90 48 40 60 80 48 40")),
                              track(meta(0x03, "SOLO, ohne Noten")),
                              track(meta(0x03, "Lead Vocal") + hex("00 90 3c 40 60 80 3c 40"))}),
                   "Typ 1, 3 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n",
                   "   0  1           1  O5C-O5C          1  Begleitung\n"
                   "   1  -           0  -                0  SOLO, ohne Noten\n"
                   "   2  1           1  O4C-O4C          1  Lead Vocal\n",
                   commands_for(2)},
        ReportCase{"a format-0 file, shown as the expander splits it",
                   header(0, 1) + track(meta(0x03, "Song") + hex("00 ff 51 03 09 27 c0  00 90 3c 40  00 99 24 64"
                                                                 "  00 c2 18  30 92 40 50  00 92 43 50  18 80 3c 40"
                                                                 "  18 89 24 40  00 82 40 40  00 82 43 40")),
                   "Typ 0, 4 Spuren, 96 Ticks je Viertel, Tempo 100 bpm\n"
                   "Braucht tonvalo-expand: Typ 0\n",
                   "   0  -           0  -                0  Song\n"
                   "   1  1           1  O4C-O4C          1  Kanal 1\n"
                   "   2  3           2  O4E-O4G          2  Kanal 3 (Acoustic Guitar (nylon))\n"
                   "   3  10          0  -                0  Kanal 10\n",
                   "Melodie: Spur 2\n  tonvalo-expand song.mid song-full.mid\n"
                   "  tonvalo -i song-full.mid -o song.snd -t 2 -m\n  tonvalo-wav -b 100 song.snd song.wav\n"},
        ReportCase{"a split channel ended 128 ticks after its last event: End of Track's delta takes two bytes",
                   header(0, 1) + track(hex("00 90 3c 40  60 80 3c 40  00 91 3e 40  81 00 81 3e 40")),
                   "Typ 0, 3 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: Typ 0\n",
                   "   0  -           0  -                0\n"
                   "   1  1           1  O4C-O4C          1  Kanal 1\n"
                   "   2  2           1  O4D-O4D          1  Kanal 2\n",
                   expanded_commands_for(2)},
        ReportCase{"running status", one_track("00 90 3c 40 60 80 3c 40 00 3c 40"), needs + "running status\n",
                   one_note_row, expanded_commands_for(0)},
        ReportCase{"a note-on of velocity 0", one_track("00 90 3c 40 60 90 3c 00"),
                   needs + "Note-ons mit Anschlag 0\n", one_note_row, expanded_commands_for(0)},
        ReportCase{"an F7 packet", one_track("00 f7 02 43 12 00 90 3c 40 60 80 3c 40"), needs + "F7-Pakete\n",
                   one_note_row, expanded_commands_for(0)},
        ReportCase{"a long header",
                   chunk("MThd", hex("00 01 00 01 00 60 00 00")) + track(hex("00 90 3c 40 60 80 3c 40")),
                   needs + "Kopfchunk l\x84nger als 6 Bytes\n", one_note_row, expanded_commands_for(0)},
        ReportCase{"every reason, in order",
                   chunk("MThd", hex("00 00 00 01 00 60 00")) +
                       track(hex("00 f7 01 43 00 90 3c 40 60 3c 00 00 ff 2f 00")),
                   "Typ 0, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: running status, "
                   "Note-ons mit Anschlag 0, Typ 0, F7-Pakete, Kopfchunk l\x84nger als 6 Bytes\n",
                   "   0  -           0  -                0\n"
                   "   1  1           1  O4C-O4C          1  Kanal 1\n",
                   expanded_commands_for(1)},
        ReportCase{"tempo changes: a repeated value, a value of 0 and a cut one are none",
                   midi_file({track(hex("00 ff 51 03 09 27 c0  00 ff 51 03 09 27 c0  00 ff 51 03 00 00 00"
                                        "  00 ff 51 02 07 a1  60 ff 51 03 06 1a 80")),
                              track(hex("00 ff 51 03 09 27 c0  00 90 3c 40  60 80 3c 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 100 bpm, 2 Tempowechsel\n",
                   "   0  -           0  -                0\n"
                   "   1  1           1  O4C-O4C          1\n",
                   commands_for(1, 100)},
        ReportCase{"a tempo rounded half up, held to 20 for tonvalo-wav",
                   one_track("00 ff 51 03 7a 12 00  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 8 bpm\n", one_note_row, commands_for(0, 20)},
        ReportCase{"a fast tempo held to 600", one_track("00 ff 51 03 00 c3 50  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 1200 bpm\n", one_note_row, commands_for(0, 600)},
        ReportCase{"an SMPTE division", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}, 0xe728),
                   "Typ 1, 1 Spur, SMPTE, Tempo 120 bpm\n", one_note_row, commands_for(0)},
        ReportCase{"a format-2 file gets no commands",
                   header(2, 1) + track(hex("00 90 3c 40 60 80 3c 40")),
                   "Typ 2, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\n", one_note_row,
                   "Melodie: Spur 0\n  Keine Befehle: TONVALO liest nur MIDI-Dateien vom Typ 1.\n"},
        ReportCase{"no chunks", header(1, 0), "Typ 1, 0 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n", "",
                   no_melody}));

// A chunk with `notes` notes of mean note number `mean`, named `name`.
ChunkSummary chunk_of(std::uint64_t notes, std::uint64_t mean, const char* name = "") {
    ChunkSummary c;
    c.name = name;
    c.notes = notes;
    c.pitch_sum = notes * mean;
    return c;
}

TEST(MelodyChunk, TakesTheHighestOfTheNamedOrElseOfAllWithAQuarterOfTheMostNotes) {
    struct Case {
        const char* what;
        std::vector<ChunkSummary> chunks;
        std::optional<std::size_t> melody;
    } cases[] = {
        {"no chunk with notes", {chunk_of(0, 0, "Melody")}, std::nullopt},
        {"the highest mean", {chunk_of(10, 50), chunk_of(10, 70), chunk_of(10, 60)}, 1},
        {"of equal means the first", {chunk_of(0, 0), chunk_of(10, 60), chunk_of(20, 60)}, 1},
        {"a quarter of the most notes is enough", {chunk_of(40, 50), chunk_of(10, 70)}, 1},
        {"less than a quarter is not", {chunk_of(41, 50), chunk_of(10, 70)}, 0},
        {"a melody word wins, in any case",
         {chunk_of(10, 80, "Begleitung"), chunk_of(10, 60, "Solo-Left"), chunk_of(10, 70, "Solo-Right")}, 2},
        {"every word",
         {chunk_of(1, 1, "MELODIE"), chunk_of(1, 2, "lead"), chunk_of(1, 3, "Vocals"), chunk_of(1, 4, "Voice 1"),
          chunk_of(1, 5, "Singstimme"), chunk_of(1, 6, "Gesang"), chunk_of(1, 7, "Oberstimme"), chunk_of(1, 8, "Bass")},
         6},
        {"the quarter counts among the named only",
         {chunk_of(100, 90), chunk_of(4, 50, "Melody"), chunk_of(16, 40, "Lead")}, 1},
        {"a named chunk without notes is no candidate", {chunk_of(0, 0, "Melody"), chunk_of(5, 60, "Bass")}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(melody_chunk(c.chunks), c.melody) << c.what;
}

TEST(MelodyChunk, MeansOfManyNotesAreComparedExactly) {
    // Mean 127 - 1/n against mean 127 - 1/(n+1): one note number apart in sums beyond 2^64 / n.
    const std::uint64_t n = std::uint64_t{1} << 32;
    ChunkSummary lower = chunk_of(n, 127), higher = chunk_of(n + 1, 127);
    lower.pitch_sum -= 1;
    higher.pitch_sum -= 1;
    EXPECT_EQ(melody_chunk({lower, higher}), 1u);
}

TEST(Commands, NamesAreMadeFromTheInputAndRunAsWordsOfAShell) {
    const struct {
        const char* input;
        CommandNames names;
    } cases[] = {
        {"song.mid", {"song.mid", "song-full.mid", "song.snd", "song.wav"}},
        {"Dir/Song.MIDI", {"Dir/Song.MIDI", "Song-full.mid", "Song.snd", "Song.wav"}},
        {"/usr/share/tunes/-x.mid", {"/usr/share/tunes/-x.mid", "./-x-full.mid", "./-x.snd", "./-x.wav"}},
        {"my dir/x.mid", {"'my dir/x.mid'", "x-full.mid", "x.snd", "x.wav"}},
        {"a,b:c@d%e=f+g.Mid",
         {"a,b:c@d%e=f+g.Mid", "a,b:c@d%e=f+g-full.mid", "a,b:c@d%e=f+g.snd", "a,b:c@d%e=f+g.wav"}},
        {"tune", {"tune", "tune-full.mid", "tune.snd", "tune.wav"}},
        {"x.mid.txt", {"x.mid.txt", "x.mid.txt-full.mid", "x.mid.txt.snd", "x.mid.txt.wav"}},
        {"my song.mid", {"'my song.mid'", "'my song-full.mid'", "'my song.snd'", "'my song.wav'"}},
        {"it's.mid", {"'it'\\''s.mid'", "'it'\\''s-full.mid'", "'it'\\''s.snd'", "'it'\\''s.wav'"}},
        {"-v.mid", {"./-v.mid", "./-v-full.mid", "./-v.snd", "./-v.wav"}},
        {"-$x.mid", {"'./-$x.mid'", "'./-$x-full.mid'", "'./-$x.snd'", "'./-$x.wav'"}},
        {"Gr\xc3\xb6\xc3\x9f" "e.mid", {"'Gr\xc3\xb6\xc3\x9f" "e.mid'", "'Gr\xc3\xb6\xc3\x9f" "e-full.mid'",
                                        "'Gr\xc3\xb6\xc3\x9f" "e.snd'", "'Gr\xc3\xb6\xc3\x9f" "e.wav'"}},
        {".mid", {".mid", "./-full.mid", ".snd", ".wav"}},
    };
    for (const auto& c : cases) {
        const CommandNames names = command_names(c.input);
        EXPECT_EQ(names.input, c.names.input) << c.input;
        EXPECT_EQ(names.full, c.names.full) << c.input;
        EXPECT_EQ(names.snd, c.names.snd) << c.input;
        EXPECT_EQ(names.wav, c.names.wav) << c.input;
    }
}

// Returns the commands that the report `out` suggests, one a line.
std::vector<std::string> suggested_commands(const std::string& out) {
    std::vector<std::string> commands;
    const std::size_t from = out.find("\nMelodie: ");
    std::istringstream lines(from == std::string::npos ? "" : out.substr(from));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  tonvalo")) commands.push_back(line.substr(2));
    return commands;
}

// Runs `command` through the shell with the build's programs first on PATH; returns its status.
int run_in_shell(const std::string& command) {
    const std::string programs = std::filesystem::path(TONVALO_EXE).parent_path().string();
    const std::string line = "PATH=" + shell_word(programs) + ":\"$PATH\"; " + command + " > said.txt 2>&1";
    return WEXITSTATUS(std::system(line.c_str()));
}

TEST_F(InfoTest, TheExpandAndWavCommandsRunAsPrintedForAnyName) {
    const Bytes song = midi_file({track(hex("00 90 3c 40 60 3c 00"))});
    for (const std::string name : {"my song.mid", "it's $HOME `x`.mid", "-v.MID", "a\"b*?.midi", "tab\there.mid"}) {
        write_file(name, song);
        const RunResult result = info({name});
        const std::vector<std::string> commands = suggested_commands(result.out);
        ASSERT_EQ(commands.size(), 3u) << result.out;
        EXPECT_EQ(run_in_shell(commands[0]), 0) << commands[0] << "\n" << read_file("said.txt");
        // The tune that melody mode would write, by hand: the renderer's line then has its input.
        const std::string base = name.substr(0, name.rfind('.'));
        write_file(base + ".snd", "K1MN O4L1C");
        EXPECT_EQ(run_in_shell(commands[2]), 0) << commands[2] << "\n" << read_file("said.txt");
        EXPECT_TRUE(exists(base + "-full.mid")) << name;
        EXPECT_EQ(read_file(base + ".wav").substr(0, 4), "RIFF") << name;
    }
}

TEST_P(Report, CountsTheChunksOfTheCopyAndTheirLengths) {
    write_file("song.mid", GetParam().file);
    ASSERT_EQ(run_in_process(expand_program, "tonvalo-expand", {"song.mid", "copy.mid"}).status, 0);
    const Bytes copy = read_file("copy.mid");
    const FileSurvey survey = survey_of("song.mid");
    std::vector<std::uint64_t> lengths;
    for (const ChunkSummary& chunk : survey.chunks) lengths.push_back(chunk.copy_length);
    EXPECT_EQ(lengths, chunk_lengths(copy));
    EXPECT_EQ(needs_expanding(survey), copy != GetParam().file);
}

class BadInfoFile : public InfoTest, public ::testing::WithParamInterface<Bytes> {};

TEST_P(BadInfoFile, IsReportedAsTheExpanderReportsIt) {
    write_file("song.mid", GetParam());
    const RunResult result = info({"song.mid"});
    const RunResult expander = run_in_process(expand_program, "tonvalo-expand", {"song.mid", "copy.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(expander.status, 2);
    EXPECT_TRUE(result.out.starts_with("Fehler: 'song.mid', Byte ")) << result.out;
    EXPECT_EQ(result.out, expander.out);
}

// Format 0 with 65535 chunks announced: its track of two channels makes one too many.
const Bytes too_many_chunks = header(0, 0xffff) + track(hex("00 90 3c 40 00 91 3c 40"));

INSTANTIATE_TEST_SUITE_P(
    Errors, BadInfoFile,
    ::testing::Values(Bytes(), chunk("RIFF", hex("00 00")), chunk("MThd", hex("00 01 00 01")) + track(""),
                      hex("4d 54 68 64 00 00 00 06 00 01"), header(1, 1) + chunk("MTrk", hex("00 ff 2f 00"), 5),
                      midi_file({track("")}) + hex("00 00"), midi_file({track(hex("00 3c 40"))}),
                      midi_file({track(hex("00 90 3c"))}), midi_file({track(hex("00 ff 01 05 41"))}),
                      midi_file({track(hex("00 90 3c 40")), track(hex("00 3c 40"))}), too_many_chunks,
                      // A damaged chunk behind a format-0 file's too many: the damage is named.
                      too_many_chunks + track(hex("00 3c"))));

TEST_F(InfoTest, TooManyChunksAfterTheSplitIsTheExpandersError) {
    const RunResult result = info_on(too_many_chunks);
    EXPECT_EQ(result.out, "Fehler: 'song.mid', Byte 0: die Spuren werden f\x81r den Kopfchunk zu viele.\n");
    EXPECT_EQ(info_on(header(0, 0xfffd) + track(hex("00 90 3c 40 00 91 3c 40"))).status, 0);
}

TEST_F(InfoTest, AnythingButOnePathShowsTheUsage) {
    const std::string usage =
        "Syntax: tonvalo-info MIDI-DATEI\n\n"
        "Zeigt, was die MIDI-DATEI (\"-\": die Standardeingabe) enth\x84lt: Typ, Tempo und\n"
        "je Spur die Kan\x84le, die Noten, ihren Umfang, wie viele zugleich klingen und\n"
        "den Namen; dazu die Spur, die wohl die Melodie tr\x84gt, und die Befehle, die\n"
        "sie als SND-Datei und zum Anh\x94ren als WAV-Datei schreiben.\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.mid", "b.mid"}}) {
        const RunResult result = info(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, usage);
    }
}

TEST_F(InfoTest, InputThatCannotBeOpenedOrReadIsAnError) {
    RunResult result = info({"missing.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'missing.mid' nicht \x94" "ffnen.\n");
    std::filesystem::create_directory("folder");
    result = info({"folder"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'folder' nicht lesen.\n");
}

TEST_F(InfoTest, ReadsStandardInputAsARealProcessAndSuggestsNoCommandsThere) {
    write_file("song.mid", example_song());
    const std::string program = TONVALO_INFO_EXE;
    EXPECT_EQ(WEXITSTATUS(std::system((program + " - < song.mid > said.txt").c_str())), 0);
    const std::string said = read_file("said.txt");
    EXPECT_TRUE(said.starts_with("MIDI-Datei: -\nTyp 1, 4 Spuren")) << said;
    EXPECT_TRUE(said.ends_with("\nMelodie: Spur 1\n")) << said;
    write_file("bad.mid", "MThd");
    EXPECT_EQ(WEXITSTATUS(std::system((program + " - < bad.mid > said.txt").c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: '-', Byte 0: der Chunk reicht \x81" "ber das Dateiende hinaus.\n");
}

TEST(GmNames, AreTheStandardsNamesCountedFrom0) {
    EXPECT_STREQ(gm_program_name(0), "Acoustic Grand Piano");
    EXPECT_STREQ(gm_program_name(24), "Acoustic Guitar (nylon)");
    EXPECT_STREQ(gm_program_name(73), "Flute");
    EXPECT_STREQ(gm_program_name(87), "Lead 8 (bass + lead)");
    EXPECT_STREQ(gm_program_name(127), "Gunshot");
    EXPECT_STREQ(gm_program_name(0x80), "Acoustic Grand Piano");
}

// The way from a song to a tune, as the README gives it: tonvalo-info, then
// the commands it prints, run as printed; on the bundled example and on a
// real file where one is at hand.
TEST_F(InfoTest, TheSuggestedCommandsRunAsPrintedAndGiveAWavFile) {
    std::filesystem::copy_file(std::string(TONVALO_SOURCE_DIR) + "/examples/entchen.mid", "entchen.mid");
    std::vector<std::string> songs = {"entchen.mid"};
    const std::vector<std::string> real = real_midi_files();
    if (!real.empty()) {
        std::filesystem::copy_file(real.front(), "real.mid");
        songs.push_back("real.mid");
    }
    for (const std::string& song : songs) {
        const RunResult result = info({song});
        ASSERT_EQ(result.status, 0) << result.out;
        const std::vector<std::string> commands = suggested_commands(result.out);
        ASSERT_FALSE(commands.empty()) << result.out;
        for (const std::string& command : commands)
            ASSERT_EQ(run_in_shell(command), 0) << command << "\n" << read_file("said.txt");
        const std::string wav = read_file(song.substr(0, song.size() - 4) + ".wav");
        EXPECT_GT(wav.size(), 44u) << song;
        EXPECT_EQ(wav.substr(0, 4), "RIFF") << song;
    }
}

}  // namespace
