// tonvalo-info: the figures of every chunk of the copy, the melody's track
// and the commands that make a tune of it.
#include "info/info_run.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <sys/wait.h>

#include "console/console_text.h"
#include "expand/expand_run.h"
#include "info/commands.h"
#include "info/gm_names.h"
#include "info/melody.h"
#include "info/report.h"
#include "info/survey.h"
#include "info/tempo_map.h"
#include "run_harness.h"

using namespace std::string_literals;

namespace {

// The fixture behind the tests that need files. Tests write their input under a relative name such
// as song.mid and hand that same name to the program, and the expected texts spell it out. A test
// that renames its input must therefore change the report's first line, the commands and the
// derived output names along with it.
class InfoTest : public RunTest {
protected:
    // The bare program name matters, because the suggested commands take over the folder of the
    // name that the program is run by. "tonvalo-info" leads to plain "tonvalo ...", while "./my
    // build/tonvalo-info" leads to quoted paths into that folder. Tests about such a folder
    // therefore call run_in_process() or the shell themselves.
    RunResult info(const std::vector<std::string>& args) { return run_in_process(info_program, "tonvalo-info", args); }
    // Writes `midi` as song.mid and surveys it.
    RunResult info_on(const Bytes& midi) {
        // The name is fixed since the helpers that build expected suggestions have song.mid,
        // song-full.mid, song.snd and song.wav written into them.
        write_file("song.mid", midi);
        return info({"song.mid"});
    }
};

// parts_of() and rows_of() look for this line to find the table, and parts_of() also uses its
// length to step over it. The README test spells the same line out in its expected report, so a
// changed column has to be changed in both places.
const std::string table_head = "Spur  Kanal   Noten  Umfang    Zugleich  Zeit         Name\n";

// The notes of a test track: `count` note-ons of channel 1, one at a time,
// each ended by a note-on of velocity 0, all but the first by running status.
Bytes running_notes(int count, int lowest, int span) {
    // Delta 0 and the note-on status of channel 1. The first note follows directly, which is why
    // the loop gives the first note no delta of its own and lets the later ones run on under this
    // one status byte.
    Bytes events = hex("00 90");
    for (int i = 0; i < count; ++i) {
        const char note = static_cast<char>(lowest + i % span);
        // The s suffix keeps the zero byte: a plain "\0" would be taken as an empty C string and
        // the delta before each later note would vanish. A note takes 120 ticks and the next one
        // starts where it ends, so 146 notes last 17,520 ticks. The numbers wrap after `span`
        // notes: from 48 with a span of 32 they run up to 79 and start again.
        events += (i == 0 ? ""s : "\0"s) + note + '\x40' + varlen(120) + note + '\0';
    }
    return events;
}

// A song of four tracks in the form sequencers save it: the README's example.
Bytes example_song() {
    const Bytes tempo = meta(0x51, hex("07 f6 0b"));  // 521,739 microseconds: 115 bpm
    // Of these five tempo events two count as changes. The repeated 115 bpm and the value 0 at
    // tick 0 change nothing. After 480 ticks (83 60 is 3 * 128 + 96) comes 500,000, and after
    // another 480 the first tempo returns, hence "2 Tempowechsel" in the report.
    const Bytes conductor = meta(0x03, "Tempo Track") + tempo + tempo + meta(0x51, hex("00 00 00")) +
                            hex("83 60 ff 51 03 07 a1 20") + hex("83 60 ff 51 03 07 f6 0b");
    // Program 0 gives the row its "Acoustic Grand Piano". The 146 notes are more than one round of
    // 32, so the whole range from 48 to 79 occurs, shown as O3C-O5G. They last 36.5 quarters at
    // about 0.52 seconds each, a little over 19 seconds.
    const Bytes right = meta(0x03, "Right Hand") + hex("00 c0 00") + running_notes(146, 48, 32);
    // Chords of three notes on channels 1 and 2, then two notes alone.
    Bytes left = meta(0x03, "Left Hand") + hex("00 c0 00");
    // 70 chords of three make 210 notes, and the two single notes after the loop bring the row to
    // 212. `a` runs from 24 to 57, so `c` reaches 64, which gives the range O1C-O4E. With 96 ticks
    // a step, 72 steps take 6,912 ticks or 14.4 quarters, just under 7.5 seconds, shown as 0:07.
    for (int k = 0; k < 70; ++k) {
        const char a = static_cast<char>(24 + k % 34), b = static_cast<char>(a + 4), c = static_cast<char>(a + 7);
        // The middle note goes out on channel 2 and so needs its own 0x81 to end it: a note sounds
        // until a note-off of its own channel and number. The mixture is what puts "1,2" into the
        // row's channel column.
        left += "\0\x90"s + a + '\x50' + "\0\x91"s + b + '\x50' + "\0\x90"s + c + '\x50';
        // The first note-off carries the chord's 96 ticks and the other two a delta of 0, so the
        // three notes end together and the next chord starts at that same tick. No more than three
        // notes sound at once.
        left += "\x60\x80"s + a + '\x40' + "\0\x81"s + b + '\x40' + "\0\x80"s + c + '\x40';
    }
    // Two notes of number 40 played alone. The number lies inside the range of the chords, so they
    // raise the count of notes and the length but leave the range and the three notes at once as
    // they are.
    left += hex("00 90 28 50 60 80 28 40 00 90 28 50 60 80 28 40");
    // All of these are events of channel 10, whose notes are drums: the row counts 0 notes, shows
    // no range and no time, and takes no instrument name from the program change. The last hit is
    // ended by running status with velocity 0.
    const Bytes drums = meta(0x03, "Drums") + hex("00 c9 00 00 99 24 64 60 89 24 40 00 99 26 64 60 26 00");
    // The division of 480 ticks a quarter is given here because the helpers otherwise write 96, on
    // which the lengths of most other test tracks are based.
    return midi_file({track(conductor), track(right), track(left), track(drums)}, 480);
}

TEST_F(InfoTest, ShowsTheReadmesSongAsTheReadmeShowsIt) {
    const RunResult result = info_on(example_song());
    EXPECT_EQ(result.status, 0);
    // The text is compared byte for byte in code page 437, where \x94 is an o with two dots. Track
    // 1 is the melody through the word "Right" in its name. The expanding command appears because
    // the song uses running status and note-ons of velocity 0, and the commands after it read its
    // output, song-full.mid, instead of song.mid.
    EXPECT_EQ(result.out,
              "MIDI-Datei: song.mid\n"
              "Typ 1, 4 Spuren, 480 Ticks je Viertel, Tempo 115 bpm, 2 Tempowechsel\n"
              "Braucht tonvalo-expand: running status, Note-ons mit Anschlag 0\n"
              "\n"
              "Spur  Kanal   Noten  Umfang    Zugleich  Zeit         Name\n"
              "   0  -           0  -                0  -            Tempo Track\n"
              "   1  1         146  O3C-O5G          1  0:00-0:19    Right Hand (Acoustic Grand Piano)\n"
              "   2  1,2       212  O1C-O4E          3  0:00-0:07    Left Hand (Acoustic Grand Piano)\n"
              "   3  10          0  -                0  -            Drums\n"
              "\n"
              "Melodie: Spur 1\n"
              "Auch m\x94glich: Spur 2\n"
              "  tonvalo-expand song.mid song-full.mid\n"
              "  tonvalo -i song-full.mid -o song.snd -t 1 -m\n"
              "  tonvalo-wav -b 115 song.snd song.wav\n");
}

// A report's case: a file, and the parts of its report that the case is
// about, each in full; a part the case is not about is not looked at.
struct ReportCase {
    // PrintTo() prints this text for the case, so it is what identifies a failed case in the
    // test's output.
    const char* what;
    Bytes file;
    // std::nullopt leaves a part unchecked, while an empty string demands that the part be empty,
    // as the rows are for a file without chunks. The texts include the newline of their last line,
    // since parts_of() keeps it.
    std::optional<std::string> figures;     // the second line, and the third where the file needs expanding
    std::optional<std::string> rows;        // behind the table's head
    std::optional<std::string> suggestion;  // behind the empty line after the table
    // It stands last and has a default, so that a case can leave it off its initializer list. It
    // is given where the folder in the program's name matters.
    std::string program = "tonvalo-info";   // the name it is run by
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the
// namespace of ReportCase. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

// The parts of a report of song.mid: figures, rows and suggestion.
struct ReportParts {
    // The first line, `figures`, an empty line, the table's head, `rows`, an empty line and
    // `suggestion`, put together in this order, give the whole report back, so no text gets lost
    // between the parts.
    std::string figures, rows, suggestion;
};

// Splits `report` at its empty lines into its parts; none when it is not
// laid out as a report of song.mid is.
std::optional<ReportParts> parts_of(const std::string& report) {
    const std::string first = "MIDI-Datei: song.mid\n";
    // The first of the two newlines ends the last line of the figures, the second is the empty
    // line above the table. `table` is the position of the first, which is why the figures are cut
    // at table + 1 and keep their own newline.
    const std::size_t table = report.find("\n\n" + table_head);
    if (!report.starts_with(first) || table == std::string::npos) return std::nullopt;
    // The search for the end of the rows starts at rows - 1, the newline that ends the table's
    // head. In a report without rows that newline and the empty line after it already form the
    // pair. rows_end is then rows - 1 and the length rows_end + 1 - rows comes to 0; a search from
    // `rows` would miss it.
    const std::size_t rows = table + 2 + table_head.size(), rows_end = report.find("\n\n", rows - 1);
    if (rows_end == std::string::npos) return std::nullopt;
    return ReportParts{report.substr(first.size(), table + 1 - first.size()), report.substr(rows, rows_end + 1 - rows),
                       report.substr(rows_end + 2)};
}

// Two tests run on each case of this fixture: the one on the report's text and, further down, the
// one that compares the survey with the expander's copy. The file of a new case must therefore be
// one that the expander accepts with status 0, even if the case is about the text alone.
class Report : public InfoTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Report, PrintsTheFiguresTheRowsAndTheSuggestion) {
    const ReportCase& c = GetParam();
    write_file("song.mid", c.file);
    // The case's own program name is used here instead of info(), so that a case can be run by a
    // name with a folder in it.
    const RunResult result = run_in_process(info_program, c.program.c_str(), {"song.mid"});
    EXPECT_EQ(result.status, 0);
    const std::optional<ReportParts> parts = parts_of(result.out);
    // This has to be an ASSERT: the lines below dereference `parts`. The whole output is shown on
    // failure, since without parts there is nothing smaller to compare.
    ASSERT_TRUE(parts) << result.out;
    if (c.figures) {
        EXPECT_EQ(parts->figures, *c.figures);
    }
    if (c.rows) {
        EXPECT_EQ(parts->rows, *c.rows);
    }
    if (c.suggestion) {
        EXPECT_EQ(parts->suggestion, *c.suggestion);
    }
}

// The commands for chunk `index` of a file that needs no expanding, at `tempo`.
std::string just_commands_for(int index, int tempo = 120) {
    return "  tonvalo -i song.mid -o song.snd -t " + std::to_string(index) + " -m\n  tonvalo-wav -b " +
           std::to_string(tempo) + " song.snd song.wav\n";
}

// The line of the next candidates `next` ("Spur 5, Spur 8"), none for "".
std::string next_line(const std::string& next) { return next.empty() ? "" : "Auch m\x94glich: " + next + "\n"; }

// The suggestion for chunk `index` of a file that needs no expanding, at
// `tempo`, with the next candidates `next`.
std::string commands_for(int index, int tempo = 120, const std::string& next = "") {
    // The order is that of the report: the melody, the next candidates, the commands. Notes that
    // begin with "Hinweis" belong directly behind the first line and are put there afterwards by
    // noted().
    return "Melodie: Spur " + std::to_string(index) + "\n" + next_line(next) + just_commands_for(index, tempo);
}

// The suggestion for chunk `index` of a file that needs expanding, with the next candidates `next`.
std::string expanded_commands_for(int index, const std::string& next = "") {
    // The expanding command comes first and the second command reads its output, song-full.mid.
    // The tempo is fixed at 120, which a file without a Set Tempo event has; a case with another
    // tempo writes its text out.
    return "Melodie: Spur " + std::to_string(index) + "\n" + next_line(next) +
           "  tonvalo-expand song.mid song-full.mid\n  tonvalo -i song-full.mid -o song.snd -t " +
           std::to_string(index) + " -m\n  tonvalo-wav -b 120 song.snd song.wav\n";
}

// Returns the suggestion `suggestion` with the note that the suggested
// chunk's tune sounds like an accompaniment, for `reason`, behind its first line.
std::string noted(const std::string& reason, const std::string& suggestion) {
    // `first_line` is the position behind the first newline. For "Melodie: Spur 12\n" that is 17;
    // less the newline and the 14 characters of "Melodie: Spur " this leaves 2, the length of
    // "12". The text passed in has to begin with just such a line, or the number cut out is wrong.
    const std::size_t first_line = suggestion.find('\n') + 1;
    const std::string chunk = suggestion.substr(std::strlen("Melodie: Spur "), first_line - 1 - std::strlen("Melodie: Spur "));
    return suggestion.substr(0, first_line) + "Hinweis: Spur " + chunk + " klingt nach Begleitung (" + reason + ").\n" +
           suggestion.substr(first_line);
}

// Returns `suggestion` noted as the tune of a chunk of fewer than three note numbers.
std::string few_notes(const std::string& suggestion) { return noted("h\x94" "chstens 2 T\x94ne", suggestion); }

// This is a whole suggestion: without a note to play there are no next candidates and no commands
// behind it.
const char no_melody[] = "Melodie: keine Spur mit Noten.\n";
// The track's number stands at index 3. A case that needs the same row for another track replaces
// that one character and leaves the column widths alone.
const std::string one_note_row = "   0  1           1  O4C-O4C          1  0:00-0:00\n";
// The beginning of the figures for a file of one track at 96 ticks a quarter without a tempo of
// its own. Cases append their reasons, separated by commas in the order the program prints them,
// and a newline.
const std::string needs = "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: ";

// A format-1 file of one track holding `events`.
Bytes one_track(const char* events) { return midi_file({track(hex(events))}); }

// A track named `name` of one note of number `note`, a quarter long from tick 0.
Bytes named_note(const char* name, int note) {
    // The delta 0x60 before the note-off is 96 ticks, one quarter at the division that the test
    // files have unless they give another.
    const char n = static_cast<char>(note);
    return track(meta(0x03, name) + "\0\x90"s + n + "\x40\x60\x80"s + n + '\x40');
}

// Events of `notes` notes of channel 1, three at a time (numbers 72, 76 and 80), each three a quarter long.
Bytes chords_of(int notes) {
    // The last group takes what is left: 49 notes make 16 chords and a lone 72. A full chord's top
    // note is 80, so the highest notes of such a track have one number, or two with a remainder.
    // That is why suggestions that pick it carry the note "at most 2" although the track holds
    // three numbers.
    Bytes events;
    for (int first = 0; first < notes; first += 3) {
        const int n = std::min(3, notes - first);
        for (int k = 0; k < n; ++k) events += "\0\x90"s + static_cast<char>(72 + 4 * k) + '\x40';
        // The first note-off of a group brings the 96 ticks and the others follow at delta 0. The
        // next group's note-ons also have delta 0, so chords join without a gap or an overlap.
        for (int k = 0; k < n; ++k) events += (k == 0 ? "\x60\x80"s : "\0\x80"s) + static_cast<char>(72 + 4 * k) + '\x40';
    }
    return events;
}

// A note of channel 1, number `number`, from tick `from` to `to` of its track.
Bytes note_from(std::uint32_t from, std::uint32_t to, int number = 60) {
    // `from` is written as a delta, so it is a tick of the track only when the note comes first.
    // Behind other events it counts from the last of them: a program change at tick 48 followed by
    // note_from(48, 144) puts the note at tick 96. `to` must not be smaller than `from`, as the
    // difference is unsigned.
    const char n = static_cast<char>(number);
    return varlen(from) + "\x90"s + n + '\x40' + varlen(to - from) + "\x80"s + n + '\x40';
}

// Events of channel 1 that play `steps` one after another from tick
// `from`, each step's notes together for `length` ticks.
Bytes steps_of(const std::vector<std::vector<int>>& steps, std::uint32_t length, std::uint32_t from = 0) {
    Bytes events;
    for (const std::vector<int>& step : steps) {
        // std::exchange hands out `from` once and 0 from then on, so the start is delayed for the
        // first note alone. For steps {60, 64} and {62} with a length of 96 and a `from` of 10,
        // the note-ons get deltas 10 and 0, the note-offs 96 and 0, and the second step starts at
        // tick 106. An empty step takes no time, so a rest is made by adding a second call with
        // its own `from`.
        for (int note : step) events += varlen(std::exchange(from, 0)) + "\x90"s + static_cast<char>(note) + '\x40';
        for (std::size_t k = 0; k < step.size(); ++k)
            events += varlen(k == 0 ? length : 0) + "\x80"s + static_cast<char>(step[k]) + '\x40';
    }
    return events;
}

// Returns `count` steps: those of `chords`, over and over.
std::vector<std::vector<int>> chords_cycle(const std::vector<std::vector<int>>& chords, std::size_t count) {
    std::vector<std::vector<int>> steps;
    // `chords` must not be empty, as its size is the divisor. `count` need not be a multiple of
    // it: five steps of two chords give the first, second, first, second, first.
    for (std::size_t i = 0; i < count; ++i) steps.push_back(chords[i % chords.size()]);
    return steps;
}

// Returns `count` steps of one note each: `numbers`, over and over.
std::vector<std::vector<int>> cycle(const std::vector<int>& numbers, std::size_t count) {
    std::vector<std::vector<int>> singles;
    // Each number becomes a step of its own, so that the notes never sound together and the steps
    // can go through the same code as chords.
    for (int number : numbers) singles.push_back({number});
    return chords_cycle(singles, count);
}

// Three notes of channel 1 one after the other, each a quarter long: `low`
// and two and four semitones higher.
Bytes three_notes(int low) { return steps_of(cycle({low, low + 2, low + 4}, 3), 96); }

// A track named `name` ("" for none) that sets channel 1 to program `program`, then plays `events`.
Bytes instrument(const char* name, int program, const Bytes& events) {
    // With "" no name event is written at all, and the row then shows the program's name in
    // brackets with nothing before it. The program change stands at tick 0 ahead of the notes, so
    // it is in force at the first of them.
    return track((*name != '\0' ? meta(0x03, name) : Bytes()) + "\0\xc0"s + static_cast<char>(program) + events);
}

// Two minutes of one low note at 120 quarters a minute, and its row.
const Bytes two_minutes_of_bass = track(meta(0x03, "Bass") + note_from(0, 23040, 48));
const std::string two_minutes_of_bass_row = "   0  1           1  O3C-O3C          1  0:00-2:00    Bass\n";

// A line and a lower voice at 1200 quarters a minute, faster than tonvalo-wav plays.
const Bytes too_fast_for_wav =
    midi_file({track(hex("00 ff 51 03 00 c3 50") + three_notes(60)), track(three_notes(48))});

// A Set Tempo event of `tempo` microseconds a quarter, `delta` ticks after the event before.
Bytes set_tempo(std::uint32_t delta, std::uint32_t tempo) {
    // The tempo goes out as three bytes, the highest first, with each cast keeping the low eight
    // bits: 500,000 is 0x07a120 and becomes 07 a1 20. Values above 0xffffff do not fit and would
    // lose their upper bits.
    return varlen(delta) + hex("ff 51 03") + static_cast<char>(tempo >> 16) + static_cast<char>(tempo >> 8) +
           static_cast<char>(tempo);
}

// The tempo shown is 60,000,000 divided by the microseconds a quarter, rounded to the nearest
// whole number with halves going up: 0x7a1200 is 8,000,000, so 7.5 becomes 8, while 499,999 gives
// 120.0002 and stays 120. Times are cut to whole seconds: 1.5 seconds show as 0:01. "nach 54
// Bytes" counts the whole cut file: 14 bytes of header, 17 of the named track, 8 of the next
// chunk's header and 15 of its events.
INSTANTIATE_TEST_SUITE_P(
    Files, Report,
    ::testing::Values(
        ReportCase{"channels, a chord and the first program change not on channel 10",
                   midi_file({track(meta(0x03, "Conductor") + meta(0x51, hex("07 a1 20"))),
                              track(meta(0x03, "Piano") + hex("00 c9 05 00 c0 49 00 c0 00 00 b2 07 64 00 ef 00 40"
                                                              " 00 90 3c 40 00 90 40 40 00 90 43 40 60 80 3c 40"
                                                              " 00 80 40 40 00 80 43 40"))}),
                   std::nullopt,
                   "   0  -           0  -                0  -            Conductor\n"
                   "   1  1,3,10,16      3  O4C-O4G          3  0:00-0:00    Piano (Flute)\n",
                   std::nullopt},
        ReportCase{"drums only, whose program change gives no name",
                   one_track("00 ff 03 05 44 72 75 6d 73 00 c9 05 00 99 24 64 60 89 24 40"),
                   std::nullopt,
                   "   0  10          0  -                0  -            Drums\n", no_melody},
        ReportCase{"a note sounds until a note-off of its own channel and number",
                   one_track("00 90 3c 40 00 81 3c 40 00 90 40 40 60 80 3c 40 00 80 40 40 00 80 40 40"
                             " 00 90 3c 40 00 90 3c 40 60 80 3c 40 00 80 3c 40 00 90 3e 40 60 80 3e 40"),
                   std::nullopt,
                   "   0  1,2         5  O4C-O4E          2  0:00-0:01\n",
                   std::nullopt},
        ReportCase{"no notes, a name that is empty, and a chunk other than MTrk",
                   midi_file({track(meta(0x03, "") + meta(0x03, "Zweiter") + hex("00 b0 07 64")),
                              chunk("XFIH", hex("00 90 3c 40"))}),
                   std::nullopt,
                   "   0  1           0  -                0  -\n"
                   "   1  -           0  -                0  -            XFIH\n",
                   no_melody},
        ReportCase{"a name with a melody word wins over higher notes",
                   midi_file({track(meta(0x03, "Begleitung") + hex("00 90 48 40 60 80 48 40")),
                              track(meta(0x03, "SOLO, ohne Noten")),
                              track(meta(0x03, "Lead Vocal") + hex("00 90 3c 40 60 80 3c 40"))}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(2, 120, "Spur 0"))},
        ReportCase{"a format-0 file, shown as the expander splits it; its line beats a higher chord",
                   header(0, 1) + track(meta(0x03, "Song") + hex("00 ff 51 03 09 27 c0  00 90 3c 40  00 99 24 64"
                                                                 "  00 c2 18  30 92 40 50  00 92 43 50  18 80 3c 40"
                                                                 "  18 89 24 40  00 82 40 40  00 82 43 40")),
                   "Typ 0, 4 Spuren, 96 Ticks je Viertel, Tempo 100 bpm\n"
                   "Braucht tonvalo-expand: Typ 0\n",
                   "   0  -           0  -                0  -            Song\n"
                   "   1  1           1  O4C-O4C          1  0:00-0:00    Kanal 1\n"
                   "   2  3           2  O4E-O4G          2  0:00-0:00    Kanal 3 (Acoustic Guitar (nylon))\n"
                   "   3  10          0  -                0  -            Kanal 10\n",
                   few_notes("Melodie: Spur 1\nAuch m\x94glich: Spur 2\n  tonvalo-expand song.mid song-full.mid\n"
                   "  tonvalo -i song-full.mid -o song.snd -t 1 -m\n  tonvalo-wav -b 100 song.snd song.wav\n")},
        ReportCase{"a split channel ended 128 ticks after its last event: End of Track's delta takes two bytes",
                   header(0, 1) + track(hex("00 90 3c 40  60 80 3c 40  00 91 3e 40  81 00 81 3e 40")),
                   std::nullopt,
                   "   0  -           0  -                0  -\n"
                   "   1  1           1  O4C-O4C          1  0:00-0:00    Kanal 1\n"
                   "   2  2           1  O4D-O4D          1  0:00-0:01    Kanal 2\n",
                   std::nullopt},
        ReportCase{"running status", one_track("00 90 3c 40 60 80 3c 40 00 3c 40"), needs + "running status\n",
                   std::nullopt, few_notes(expanded_commands_for(0))},
        ReportCase{"a note-on of velocity 0", one_track("00 90 3c 40 60 90 3c 00"),
                   needs + "Note-ons mit Anschlag 0\n", std::nullopt, few_notes(expanded_commands_for(0))},
        ReportCase{"an F7 packet", one_track("00 f7 02 43 12 00 90 3c 40 60 80 3c 40"), needs + "F7-Pakete\n",
                   std::nullopt, few_notes(expanded_commands_for(0))},
        ReportCase{"a long header",
                   chunk("MThd", hex("00 01 00 01 00 60 00 00")) + track(hex("00 90 3c 40 60 80 3c 40")),
                   needs + "Kopfchunk l\x84nger als 6 Bytes\n", std::nullopt, few_notes(expanded_commands_for(0))},
        ReportCase{"every reason, in order",
                   chunk("MThd", hex("00 00 00 01 00 60 00")) +
                       track(hex("00 f7 01 43 00 90 3c 40 60 3c 00 00 ff 2f 00")),
                   "Typ 0, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: running status, "
                   "Note-ons mit Anschlag 0, Typ 0, F7-Pakete, Kopfchunk l\x84nger als 6 Bytes\n",
                   std::nullopt,
                   std::nullopt},
        ReportCase{"tempo changes: a repeated value, a value of 0 and a cut one are none",
                   midi_file({track(hex("00 ff 51 03 09 27 c0  00 ff 51 03 09 27 c0  00 ff 51 03 00 00 00"
                                        "  00 ff 51 02 07 a1  60 ff 51 03 06 1a 80")),
                              track(hex("00 ff 51 03 09 27 c0  00 90 3c 40  60 80 3c 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 100 bpm, 2 Tempowechsel\n",
                   std::nullopt,
                   few_notes(commands_for(1, 100))},
        ReportCase{"a tempo rounded half up", one_track("00 ff 51 03 7a 12 00  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 8 bpm\n", std::nullopt,
                   few_notes(commands_for(0, 8))},
        ReportCase{"the slowest tempo a file can hold is one tonvalo-wav plays",
                   one_track("00 ff 51 03 ff ff ff  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 4 bpm\n", std::nullopt,
                   few_notes(commands_for(0, 4))},
        ReportCase{"a tempo faster than tonvalo-wav plays is said, and held to the fastest",
                   one_track("00 ff 51 03 00 c3 50  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 1200 bpm\n", std::nullopt,
                   few_notes("Melodie: Spur 0\nHinweis: Tempo 1200 bpm liegt au\xe1" "erhalb von 4-1000, die WAV-Datei spielt mit "
                   "1000 bpm.\n  tonvalo -i song.mid -o song.snd -t 0 -m\n  tonvalo-wav -b 1000 song.snd song.wav\n")},
        ReportCase{"the note on the tempo comes with the other notes, above the next candidates",
                   too_fast_for_wav,
                   std::nullopt,
                   std::nullopt,
                   "Melodie: Spur 0\nHinweis: Tempo 1200 bpm liegt au\xe1" "erhalb von 4-1000, die WAV-Datei "
                   "spielt mit 1000 bpm.\nAuch m\x94glich: Spur 1\n  tonvalo -i song.mid -o song.snd -t 0 -m\n"
                   "  tonvalo-wav -b 1000 song.snd song.wav\n"},
        ReportCase{"an SMPTE division", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}, 0xe728),
                   "Typ 1, 1 Spur, SMPTE, Tempo 120 bpm\n", "   0  1           1  O4C-O4C          1  -\n", std::nullopt},
        ReportCase{"a division of 0 counts no time", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}, 0),
                   "Typ 1, 1 Spur, 0 Ticks je Viertel, Tempo 120 bpm\n", "   0  1           1  O4C-O4C          1  -\n",
                   std::nullopt},
        ReportCase{"a format-2 file gets no commands",
                   header(2, 1) + track(hex("00 90 3c 40 60 80 3c 40")),
                   "Typ 2, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\n", std::nullopt,
                   few_notes("Melodie: Spur 0\nKeine Befehle: TONVALO liest nur MIDI-Dateien vom Typ 1.\n")},
        ReportCase{"a header that counts fewer chunks than the file holds",
                   header(1, 1) + track("") + track(hex("00 90 3c 40 60 80 3c 40")),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n"
                   "Braucht tonvalo-expand: der Kopf nennt 1 Spur, die Datei hat 2\n",
                   "   0  -           0  -                0  -\n" + one_note_row.substr(0, 3) + "1" +
                       one_note_row.substr(4),
                   few_notes(expanded_commands_for(1))},
        ReportCase{"a header that counts more chunks than the file holds", header(1, 3) + track(hex("00 90 3c 40 60 80 3c 40")),
                   needs + "der Kopf nennt 3 Spuren, die Datei hat 1\n", std::nullopt, few_notes(expanded_commands_for(0))},
        ReportCase{"no chunks", header(1, 0), "Typ 1, 0 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\n", "",
                   no_melody},
        ReportCase{"a file that ends inside a track: its whole events, as the copy keeps them",
                   header(1, 3) + track(meta(0x03, "Tempo")) +
                       chunk("MTrk", hex("00 90 3c 40 60 80 3c 40 00 90 3e 40 60 80 3e"), 40),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: der Kopf nennt 3 "
                   "Spuren, die Datei hat 2, die Datei endet in Spur 1 nach 54 Bytes\n",
                   "   0  -           0  -                0  -            Tempo\n"
                   "   1  1           2  O4C-O4D          1  0:00-0:00\n",
                   few_notes(expanded_commands_for(1))},
        ReportCase{"a file that ends inside a chunk's header",
                   header(1, 2) + track(hex("00 90 3c 40 60 80 3c 40")) + "MT",
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\nBraucht tonvalo-expand: der Kopf nennt 2 "
                   "Spuren, die Datei hat 1, die Datei endet in Spur 1 nach 32 Bytes\n",
                   one_note_row, few_notes(expanded_commands_for(0))},
        ReportCase{"names in tiers: a word of accompaniment takes a name out, a stronger word beats a weaker",
                   midi_file({named_note("Voice Oohs", 84), named_note("Solo", 72), named_note("Melody", 60)}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(2, 120, "Spur 1, Spur 0"))},
        ReportCase{"without a name, a line beats a higher chunk of chords",
                   midi_file({track(chords_of(3)), track(three_notes(60))}),
                   std::nullopt,
                   std::nullopt,
                   commands_for(1, 120, "Spur 0")},
        ReportCase{"no line, for a mean below 55: the highest of a quarter of the most notes",
                   midi_file({track(chords_of(9)), track(three_notes(48))}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(0, 120, "Spur 1"))},
        ReportCase{"a line of a sixteenth of the most notes",
                   midi_file({track(chords_of(48)), track(steps_of(cycle({60, 62, 64}, 3), 512))}),
                   std::nullopt,
                   std::nullopt,
                   commands_for(1, 120, "Spur 0")},
        ReportCase{"less than a sixteenth is no line",
                   midi_file({track(chords_of(49)), track(steps_of(cycle({60, 62, 64}, 3), 512))}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(0, 120, "Spur 1"))},
        ReportCase{"the time in the song, by a tempo change of a later chunk",
                   midi_file({track(set_tempo(0, 1'000'000)), track(meta(0x03, "Melody") + note_from(0, 8640)),
                              track(set_tempo(2880, 250'000) + hex("00 90 48 40 60 80 48 40"))}),
                   "Typ 1, 3 Spuren, 96 Ticks je Viertel, Tempo 60 bpm, 1 Tempowechsel\n",
                   "   0  -           0  -                0  -\n"
                   "   1  1           1  O4C-O4C          1  0:00-0:45    Melody\n"
                   "   2  1           1  O5C-O5C          1  0:30-0:30\n",
                   std::nullopt},
        ReportCase{"the melody plays less than half of the song",
                   midi_file({two_minutes_of_bass, track(meta(0x03, "Melody") + note_from(9600, 9600 + 11519))}),
                   std::nullopt,
                   std::nullopt,
                   "Melodie: Spur 1\nHinweis: Spur 1 spielt nur 0:50-1:49 von 0:00-2:00.\n"
                   "Hinweis: Spur 1 klingt nach Begleitung (h\x94" "chstens 2 T\x94ne).\nAuch m\x94glich: Spur 0\n" +
                       just_commands_for(1)},
        ReportCase{"exactly half is no less, whatever the rounded times say",
                   midi_file({two_minutes_of_bass, track(meta(0x03, "Melody") + note_from(9650, 9650 + 11520))}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(1, 120, "Spur 0"))},
        ReportCase{"the tempo at the first note, not the first Set Tempo",
                   midi_file({track(set_tempo(0, 1'000'000) + set_tempo(240, 405'405)), track(note_from(240, 336))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 148 bpm, 1 Tempowechsel\n",
                   std::nullopt,
                   few_notes(commands_for(1, 148))},
        ReportCase{"-b is at the first note that lasts, the second line at the first note-on",
                   midi_file({track(set_tempo(0, 1'000'000) + set_tempo(48, 500'000)),
                              track(hex("00 90 3c 40 00 80 3c 40 60 90 3e 40 60 80 3e 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 60 bpm, 1 Tempowechsel\n",
                   std::nullopt,
                   few_notes(commands_for(1, 120))},
        ReportCase{"-b of a chunk whose only note starts at its end, which keeps no note: the first tempo",
                   midi_file({track(set_tempo(0, 1'000'000) + set_tempo(48, 500'000)), track(hex("60 90 3c 40"))}),
                   std::nullopt,
                   std::nullopt,
                   few_notes(commands_for(1, 60))},
        ReportCase{"-b by the chunks up to the melody's, the times by every chunk",
                   midi_file({track(set_tempo(0, 1'000'000)), track(meta(0x03, "Melody") + note_from(96, 288)),
                              track(hex("00 90 30 40") + set_tempo(96, 500'000) + hex("00 80 30 40"))}),
                   std::nullopt,
                   "   0  -           0  -                0  -\n"
                   "   1  1           1  O4C-O4C          1  0:01-0:02    Melody\n"
                   "   2  1           1  O3C-O3C          1  0:00-0:01\n",
                   few_notes(commands_for(1, 60, "Spur 2"))},
        ReportCase{"before the first Set Tempo, the first one met",
                   midi_file({track(set_tempo(96, 600'000)), track(hex("00 90 3c 40 60 80 3c 40"))}),
                   "Typ 1, 2 Spuren, 96 Ticks je Viertel, Tempo 100 bpm\n",
                   std::nullopt,
                   few_notes(commands_for(1, 100))},
        ReportCase{"a tempo rounded half up, not up", one_track("00 ff 51 03 07 a1 1f  00 90 3c 40 60 80 3c 40"),
                   "Typ 1, 1 Spur, 96 Ticks je Viertel, Tempo 120 bpm\n", std::nullopt, std::nullopt},
        ReportCase{"runs of three channels or more as ranges",
                   one_track("00 b0 07 64 00 b1 07 64 00 b2 07 64 00 b3 07 64 00 b4 07 64 00 b5 07 64 00 b6 07 64"
                             " 00 b7 07 64 00 b8 07 64 00 ba 07 64 00 bb 07 64 00 bc 07 64 00 be 07 64 00 bf 07 64"),
                   std::nullopt,
                   "   0  1-9,11-13,15,16      0  -                0  -\n", std::nullopt},
        ReportCase{"a program name in a row without a track name", one_track("00 c0 49 00 90 3c 40 60 80 3c 40"),
                   std::nullopt,
                   "   0  1           1  O4C-O4C          1  0:00-0:00    (Flute)\n", std::nullopt},
        ReportCase{"a chunk that leaves notes sounding does not end the next chunk's",
                   midi_file({track(hex("00 90 3c 40 00 90 3c 40")),
                              track(hex("00 80 3c 40 00 80 3c 40 00 90 3c 40 60 80 3c 40"))}),
                   std::nullopt,
                   "   0  1           2  O4C-O4C          2  0:00-0:00\n"
                   "   1  1           1  O4C-O4C          1  0:00-0:00\n",
                   std::nullopt},
        ReportCase{"run by a name with a folder, the programs of that folder", one_track("00 90 3c 40 60 90 3c 00"),
                   std::nullopt, std::nullopt,
                   few_notes("Melodie: Spur 0\n  './my build/tonvalo-expand' song.mid song-full.mid\n"
                   "  './my build/tonvalo' -i song-full.mid -o song.snd -t 0 -m\n"
                   "  './my build/tonvalo-wav' -b 120 song.snd song.wav\n"),
                   "./my build/tonvalo-info"}));

// The notes 60, 62, 64, 65 and 67 (mean 63.6), and an octave higher (75.6).
const std::vector<int> five_low = {60, 62, 64, 65, 67}, five_high = {72, 74, 76, 77, 79};

// Four chords of four notes, eleven numbers in all (mean 68.4), and power chords of three notes (57.8).
const std::vector<std::vector<int>> string_chords = {
    {60, 64, 67, 72}, {62, 65, 69, 74}, {64, 67, 71, 76}, {65, 69, 72, 77}};
// The highest notes of these chords, 59, 60, 62 and 64, move like a tune, which is what the case
// of chords above a low line is about. The mean of the bass it is set against is about 43, under
// the 55 that a line needs.
const std::vector<std::vector<int>> power_chords = {{52, 56, 59}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}};

// Returns a file of a track without events, then `tracks`.
Bytes after_a_conductor(std::vector<Bytes> tracks) {
    // The empty track becomes chunk 0, so the tracks passed in are numbered from 1, and the rows
    // expected for such a file begin with conductor_row. The vector is taken by value, so the
    // insertion leaves the caller's list alone.
    tracks.insert(tracks.begin(), track(""));
    return midi_file(tracks);
}

// A row without a name ends at the dash of the time column, without blanks behind it. The
// comparison is exact, so a trailing blank here would fail all the cases that use it.
const std::string conductor_row = "   0  -           0  -                0  -\n";

// What leaves a track out of the lines, the track that plays through the
// song before a higher one, and the next candidates. Each track plays a
// half-second step at a time (a quarter at 120 bpm is 96 ticks), one note
// or a chord, over 8 seconds unless said.
INSTANTIATE_TEST_SUITE_P(
    Examples, Report,
    ::testing::Values(
        ReportCase{
            "a line of sound effects is left out: the line below it, then the effects",
            after_a_conductor({instrument("", 80, steps_of(cycle(five_low, 32), 48)),
                               instrument("", 127, steps_of(cycle({118, 120, 123, 125}, 32), 48))}),
            std::nullopt,
            conductor_row +
                "   1  1          32  O4C-O4G          1  0:00-0:08    (Lead 1 (square))\n"
                "   2  1          32  O8A#-O9F         1  0:00-0:08    (Gunshot)\n",
            commands_for(1, 120, "Spur 2")},
        ReportCase{
            "a line of one note repeated is left out: chords, whose top moves as a line does",
            after_a_conductor(
                {instrument("", 14, steps_of(cycle({62}, 32), 48)),
                 instrument("", 48, steps_of(cycle({72, 74, 76, 77}, 4), 96) +
                                        steps_of(chords_cycle(string_chords, 12), 96))}),
            std::nullopt,
            conductor_row +
                "   1  1          32  O4D-O4D          1  0:00-0:08    (Tubular Bells)\n"
                "   2  1          52  O4C-O5F          4  0:00-0:08    (String Ensemble 1)\n",
            commands_for(2, 120, "Spur 1")},
        ReportCase{
            "of one tier, the track that plays longer beats a higher one that doubles it later",
            after_a_conductor({instrument("Melody", 104, steps_of(cycle(five_low, 32), 48)),
                               instrument("SupportMelody", 87, steps_of(cycle({62, 63, 65, 67, 68}, 24), 48, 384))}),
            std::nullopt,
            conductor_row +
                "   1  1          32  O4C-O4G          1  0:00-0:08    Melody (Sitar)\n"
                "   2  1          24  O4D-O4G#         1  0:02-0:08    SupportMelody (Lead 8 (bass + lead))\n",
            commands_for(1, 120, "Spur 2")},
        ReportCase{
            "a line of a quarter of the longest line's span loses to it; two next candidates",
            after_a_conductor({instrument("", 96, steps_of(cycle({84, 86, 88, 91}, 8), 48)),
                               instrument("", 50, steps_of(cycle(five_high, 32), 48)),
                               instrument("", 33, steps_of(cycle({38, 41}, 32), 48))}),
            std::nullopt,
            conductor_row +
                "   1  1           8  O6C-O6G          1  0:00-0:02    (FX 1 (rain))\n"
                "   2  1          32  O5C-O5G          1  0:00-0:08    (SynthStrings 1)\n"
                "   3  1          32  O2D-O2F          1  0:00-0:08    (Electric Bass (finger))\n",
            commands_for(2, 120, "Spur 1, Spur 3")},
        ReportCase{
            "half the longest line's span is enough for the higher line",
            after_a_conductor({instrument("", 73, steps_of(cycle(five_high, 16), 48)),
                               instrument("", 65, steps_of(cycle(five_low, 32), 48))}),
            std::nullopt,
            conductor_row +
                "   1  1          16  O5C-O5G          1  0:00-0:04    (Flute)\n"
                "   2  1          32  O4C-O4G          1  0:00-0:08    (Alto Sax)\n",
            commands_for(1, 120, "Spur 2")},
        ReportCase{
            "the name tiers take the tracks the lines leave out: the longer of two equal ones",
            after_a_conductor({track(meta(0x03, "solo-left") + steps_of(cycle({60}, 8), 48)),
                               track(meta(0x03, "solo-right") + steps_of(cycle({60}, 8), 192)),
                               track(meta(0x03, "plectrum-guitar") + steps_of(chords_cycle({{72, 76, 80}}, 32), 48))}),
            std::nullopt,
            conductor_row +
                "   1  1           8  O4C-O4C          1  0:00-0:02    solo-left\n"
                "   2  1           8  O4C-O4C          1  0:00-0:08    solo-right\n"
                "   3  1          96  O5C-O5G#         3  0:00-0:08    plectrum-guitar\n",
            few_notes(commands_for(2, 120, "Spur 1, Spur 3"))},
        ReportCase{
            "when every track would be left out, none is: the higher, low and of one note",
            after_a_conductor({instrument("", 127, steps_of(cycle({40}, 16), 96)),
                               instrument("", 119, steps_of(cycle({50}, 16), 96))}),
            std::nullopt,
            conductor_row +
                "   1  1          16  O2E-O2E          1  0:00-0:08    (Gunshot)\n"
                "   2  1          16  O3D-O3D          1  0:00-0:08    (Reverse Cymbal)\n",
            noted("tiefe Lage", commands_for(2, 120, "Spur 1"))},
        ReportCase{
            "chords above a low line: the chords, whose top moves as a line does",
            after_a_conductor({instrument("", 30, steps_of(chords_cycle(power_chords, 32), 48)),
                               instrument("", 34, steps_of(cycle({40, 43, 46}, 32), 48))}),
            std::nullopt,
            conductor_row +
                "   1  1          96  O3E-O4E          3  0:00-0:08    (Distortion Guitar)\n"
                "   2  1          32  O2E-O2A#         1  0:00-0:08    (Electric Bass (pick))\n",
            commands_for(1, 120, "Spur 2")}));

// A melody at the start and at the end of a song of 31 quarters, silent for
// 25 quarters between; steps of a quarter each, at 96 ticks a quarter.
const Bytes melody_at_both_ends =
    track(meta(0x03, "Melody") + steps_of(cycle({72, 74, 76}, 3), 96) + steps_of(cycle({72, 74, 76}, 3), 96, 2400));
// Eight note numbers in its silence, from its fifth quarter on.
const std::vector<int> bridge_notes = {60, 62, 64, 65, 67, 69, 71, 72};
// The melody's first three quarters end at tick 288 and its second part begins at 2,688. The
// bridge runs from 384 to 1,152 and so lies wholly within that silence, with eight different note
// numbers. The case with seven numbers in the same place shows that eight are needed to fill it.
const Bytes bridge = steps_of(cycle(bridge_notes, 8), 96, 384);

// Returns the suggestion for chunk 1 of a file that needs no expanding, with
// the next candidates `next`, filled from chunk `fill`, at `tempo`.
std::string filled_commands_for(int fill, const std::string& next, int tempo = 120) {
    // The filling track is named twice, in the line behind the next candidates and behind -f in
    // the command. It can be one of the next candidates itself. The literal is split after the
    // first \x81 because the "c" that follows is a hexadecimal digit.
    return "Melodie: Spur 1\n" + next_line(next) + "L\x81" "cken f\x81llt: Spur " + std::to_string(fill) +
           "\n  tonvalo -i song.mid -o song.snd -t 1 -m -f " + std::to_string(fill) + "\n  tonvalo-wav -b " +
           std::to_string(tempo) + " song.snd song.wav\n";
}

// The tune that melody mode keeps of the suggestion: the note that it sounds
// like an accompaniment, and the track that fills where it misses half the song.
INSTANTIATE_TEST_SUITE_P(
    Tunes, Report,
    ::testing::Values(
        ReportCase{"a melody over fifths", after_a_conductor({track(steps_of(
                       {{64, 57}, {74, 67}, {71, 64}, {72, 65}, {67, 60}, {66, 59}, {69, 62}}, 96))}),
                   std::nullopt, std::nullopt, noted("Quintgriffe", commands_for(1))},
        ReportCase{"a melody over fifths, but for a note sounding between", after_a_conductor({track(steps_of(
                       {{64, 60, 57}, {74, 71, 67}, {71, 67, 64}, {72, 69, 65}, {67, 64, 60}, {66, 62, 59}, {69, 65, 62}},
                       96))}),
                   std::nullopt, std::nullopt, commands_for(1)},
        ReportCase{"the notes of a chord in turn", after_a_conductor({track(steps_of(cycle({67, 72, 76}, 12), 96))}),
                   std::nullopt, std::nullopt, noted("gebrochene Akkorde", commands_for(1))},
        ReportCase{"one low note", after_a_conductor({track(steps_of(cycle({51}, 8), 96))}), std::nullopt, std::nullopt,
                   noted("tiefe Lage", commands_for(1))},
        ReportCase{"a rag's right hand over chords",
                   after_a_conductor({track(steps_of({{86, 74, 70}, {88, 76, 72}, {84, 72, 69}, {81, 69, 65}, {83, 71, 67},
                                                      {79, 67, 64}, {81, 69, 65}, {83, 71, 67}},
                                                     96))}),
                   std::nullopt, std::nullopt, commands_for(1)},
        ReportCase{"a tune that misses half the song is filled from the next track with a line in its silences",
                   after_a_conductor({melody_at_both_ends, track(bridge)}), std::nullopt, std::nullopt,
                   filled_commands_for(2, "Spur 2")},
        ReportCase{"seven note numbers in the silences fill nothing",
                   after_a_conductor({melody_at_both_ends, track(steps_of(cycle({60, 62, 64, 65, 67, 69, 71}, 7), 96, 384))}),
                   std::nullopt, std::nullopt, commands_for(1, 120, "Spur 2")},
        ReportCase{"a track named as a rhythm part fills nothing",
                   after_a_conductor({melody_at_both_ends, track(meta(0x03, "Rhythm Guitar") + bridge)}), std::nullopt,
                   std::nullopt, commands_for(1, 120, "Spur 2")},
        ReportCase{"a track that sounds like an accompaniment is passed over for the next",
                   after_a_conductor({melody_at_both_ends, track(steps_of(cycle({67, 72, 76}, 12), 96, 384)), track(bridge)}),
                   std::nullopt, std::nullopt, filled_commands_for(3, "Spur 2, Spur 3")},
        ReportCase{"a track with no note in the silences is passed over for the next",
                   after_a_conductor({melody_at_both_ends,
                                      track(steps_of(cycle({84, 86, 88}, 3), 96) + steps_of(cycle({84, 86, 88}, 3), 96, 2400)),
                                      track(bridge)}),
                   std::nullopt, std::nullopt, filled_commands_for(3, "Spur 2, Spur 3")},
        ReportCase{"a tune that starts with the filling track's intro is timed by the tempo there",
                   midi_file({track(set_tempo(0, 1'000'000) + set_tempo(960, 500'000)),
                              track(meta(0x03, "Melody") + steps_of(cycle({72, 74, 76}, 3), 96, 1920) +
                                    steps_of(cycle({72, 74, 76}, 3), 96, 2304)),
                              track(steps_of(cycle(bridge_notes, 8), 96))}),
                   std::nullopt, std::nullopt, filled_commands_for(2, "Spur 2", 60)}));

// A chunk with `notes` notes of mean note number `mean`, named `name`, of
// enough note numbers to count, all at tick 0.
ChunkSummary chunk_of(std::uint64_t notes, std::uint64_t mean, const char* name = "") {
    ChunkSummary c;
    c.name = name;
    c.notes = notes;
    // The sum is the exact product, so the mean comes out as `mean` without rounding, and cases
    // can place chunks one note number apart or on the same mean.
    c.pitch_sum = notes * mean;
    // Set to the limit itself, so that no chunk built here drops out for having too few note
    // numbers. Tests about that rule lower it by one.
    c.distinct_notes = enough_note_numbers;
    return c;
}

// Returns `chunk` with its notes from tick 0 to tick `span`.
ChunkSummary spanning(ChunkSummary chunk, std::uint64_t span) {
    // The parameter is a copy, so a chunk can be built inside the call and changed without
    // touching another one. The start is left alone; the span is the distance from it to last_end.
    chunk.last_end = span;
    return chunk;
}

// A chunk like chunk_of() that plays one note at a time, at most `single`
// of every 100 ticks with exactly one sounding and `chords` of every 100
// ticks where notes start with more than one starting.
ChunkSummary line_of(std::uint64_t notes, std::uint64_t mean, const char* name = "", std::uint64_t single = 100,
                     std::uint64_t chords = 0) {
    ChunkSummary c = chunk_of(notes, mean, name);
    // Both totals are 100 so that `single` and `chords` read as percentages. That lets the cases
    // stand right at the limits: 90 % of single ticks still make a line and 89 % do not, 9 % of
    // chord starts are allowed and 10 % are not.
    c.sounding_ticks = 100;
    c.single_ticks = single;
    c.start_ticks = 100;
    c.chord_starts = chords;
    return c;
}

// Returns the melody's chunk among `chunks`, none without notes.
std::optional<std::size_t> melody_of(const std::vector<ChunkSummary>& chunks) {
    const MelodyChoice choice = choose_melody(chunks);
    // An empty ranking means that no chunk has notes, since those without notes get no place. The
    // check has to come before front(), which is undefined on an empty vector.
    if (choice.ranking.empty()) return std::nullopt;
    return choice.ranking.front();
}

TEST(MelodyChunk, NamesFallIntoTiersAndWordsOfAnAccompanimentIntoNone) {
    const struct {
        const char* name;
        // 1 is the strongest tier and 0 stands for none. A name gets 0 either because no melody
        // word begins a word in it, as in "Rising", or because a word of accompaniment cancels the
        // melody word, as in "Lead Pad".
        int tier;
    } cases[] = {
        {"Melody", 1}, {"MELODIE", 1}, {"Voice 1 (Melody)", 1}, {"Lead Melody", 1},
        {"Lead", 2}, {"vocals", 2}, {"Singer", 2}, {"Gesang", 2}, {"Oberstimme", 2}, {"Solo Vocal", 2},
        {"Solo", 3}, {"Voice 1", 3}, {"Right", 3}, {"Solo-Right", 3}, {"2right", 3},
        // "sing", "right" and "pad" count at the start of a word only.
        {"Rising", 0}, {"Upright Bass", 0}, {"Rising Lead", 2}, {"Keypad Lead", 2}, {"Lead Pad", 0}, {"Pads", 0},
        // Each place a word stands counts: the second may be a word's start.
        {"Rising Singer", 2}, {"Upright Right Hand", 3}, {"Keypad Lead Pads", 0},
        {"Voice Oohs", 0}, {"Choir Aahs Solo", 0}, {"Vocal Backup", 0}, {"Solo-Slowstrings", 0}, {"Melody Harmony", 0},
        {"Lead Echo", 0}, {"Lead Doubled", 0}, {"Melody Chords", 0}, {"Solo Accomp.", 0}, {"Bass", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(name_tier(c.name), c.tier) << c.name;
}

// The cases stand on both sides of each limit. A quarter of 40 notes is 10, so 10 notes are
// enough, but of 41 it is 10.25 and they are not. A sixteenth of 1,600 is 100, enough for a line
// of 100 notes, while 1,601 is one too many. Among named chunks the shares count within the tier:
// 4 notes named "Melody" win over a piano of 793.
TEST(MelodyChunk, TakesTheNamedOfTheFirstTierOrElseTheHighestLineOrElseTheHighestOfAQuarterOfTheMost) {
    struct Case {
        const char* what;
        std::vector<ChunkSummary> chunks;
        // The index of the expected chunk in `chunks`, counted from 0; std::nullopt where no chunk
        // has notes.
        std::optional<std::size_t> melody;
    } cases[] = {
        {"no chunk with notes", {chunk_of(0, 0, "Melody")}, std::nullopt},
        {"the highest mean", {chunk_of(10, 50), chunk_of(10, 70), chunk_of(10, 60)}, 1},
        {"of equal means the first", {chunk_of(0, 0), chunk_of(10, 60), chunk_of(20, 60)}, 1},
        {"a quarter of the most notes is enough", {chunk_of(40, 50), chunk_of(10, 70)}, 1},
        {"less than a quarter is not", {chunk_of(41, 50), chunk_of(10, 70)}, 0},
        {"a melody word wins, in any case",
         {chunk_of(10, 80, "Begleitung"), chunk_of(10, 60, "Solo-Left"), chunk_of(10, 70, "Solo-Right")}, 2},
        {"of every word, the first tier's",
         {chunk_of(1, 1, "MELODIE"), chunk_of(1, 2, "lead"), chunk_of(1, 3, "Vocals"), chunk_of(1, 4, "Voice 1"),
          chunk_of(1, 5, "Singstimme"), chunk_of(1, 6, "Gesang"), chunk_of(1, 7, "Oberstimme"), chunk_of(1, 8, "Bass")},
         0},
        {"the quarter counts among the first tier only",
         {chunk_of(100, 90), chunk_of(4, 50, "Melody"), chunk_of(16, 40, "Lead"), chunk_of(793, 70, "Piano")}, 1},
        {"a named chunk without notes is no candidate", {chunk_of(0, 0, "Melody"), chunk_of(5, 60, "Bass")}, 1},
        {"a strong word beats a weak one", {chunk_of(10, 70, "Solo"), chunk_of(10, 60, "Vocal"), chunk_of(10, 50, "Melody")}, 2},
        {"a word of accompaniment takes a name out", {chunk_of(10, 80, "Voice Oohs"), chunk_of(10, 60, "Solo")}, 1},
        {"a named chunk beats a line", {line_of(10, 80), chunk_of(10, 60, "Solo")}, 1},
        {"a line beats a higher chordal chunk", {chunk_of(10, 80), line_of(10, 60)}, 1},
        {"of lines the highest, without the quarter rule", {line_of(1600, 60), line_of(100, 70), chunk_of(10, 80)}, 1},
        {"90 % single ticks make a line", {chunk_of(10, 80), line_of(10, 60, "", 90)}, 1},
        {"89 % do not", {chunk_of(10, 80), line_of(10, 60, "", 89)}, 0},
        {"9 % chord starts make a line", {chunk_of(10, 80), line_of(10, 60, "", 100, 9)}, 1},
        {"10 % do not", {chunk_of(10, 80), line_of(10, 60, "", 100, 10)}, 0},
        {"a line's mean is at least 55", {chunk_of(10, 80), line_of(10, 55), line_of(10, 54)}, 1},
        {"below 55 it is no line", {chunk_of(10, 80), line_of(10, 54)}, 0},
        {"a sixteenth of the most notes is enough for a line", {chunk_of(1600, 50), line_of(100, 60)}, 1},
        {"less is not, and the quarter rule decides", {chunk_of(1601, 50), line_of(100, 60)}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(melody_of(c.chunks), c.melody) << c.what;
}

TEST(MelodyChunk, RanksTheTiersThenTheLinesThenTheQuarterRuleThenTheRest) {
    // Its mean of 100 and its 200 notes would put it ahead of the other lines if it were allowed
    // among them. Program 125 takes it out, which is what the case is to show.
    ChunkSummary effects = spanning(line_of(200, 100), 100);
    effects.first_note_program = 125;
    const std::vector<ChunkSummary> chunks = {
        spanning(chunk_of(100, 50, "Lead"), 100),
        spanning(chunk_of(10, 60, "Melody"), 50),    // of the tier's most, a quarter
        spanning(chunk_of(40, 70, "Melody 2"), 50),  // as long, higher
        spanning(chunk_of(9, 99, "Melodie"), 1000),  // under the tier's quarter: behind, however long
        spanning(line_of(30, 80), 100),
        spanning(line_of(30, 90), 49),               // under half the longest line's span
        spanning(line_of(30, 70), 50),               // half of it
        spanning(chunk_of(400, 50), 100),
        spanning(chunk_of(100, 65), 100),            // a quarter of the most
        spanning(chunk_of(99, 99), 100),             // less
        effects,                                     // left out: with the rest, however high
        chunk_of(0, 0, "Melody"),                    // no notes: no place
    };
    // The first tier has chunks 1, 2 and 3 with at most 40 notes: 2 and 1 reach the quarter of 10
    // and go by mean, 3 with 9 notes follows. Then comes the second tier's chunk 0. The longest
    // line spans 100, so 4 and 6 with at least 50 precede 5 with 49. Of 400 notes a quarter is
    // 100, which puts 8 and 7 next. The rest are 10 and 9, and chunk 11 without notes is missing.
    EXPECT_EQ(choose_melody(chunks).ranking, (std::vector<std::size_t>{2, 1, 3, 0, 4, 6, 5, 8, 7, 10, 9}));
}

TEST(MelodyChunk, LeavesOutEffectsAndRepeatedNotesFromTheLinesUnlessThatLeavesNone) {
    ChunkSummary effects = line_of(10, 90), repeated = line_of(10, 80);
    // Set before the copies below are taken: high_byte, other and named start out as this chunk
    // with program 120, and the lines after that change one thing in each.
    effects.first_note_program = 120;
    // One below the limit, which makes two note numbers. The chunk is a line in all other respects
    // and lies higher than the line it is compared with, so nothing but this rule can put it
    // behind.
    repeated.distinct_notes = enough_note_numbers - 1;
    ChunkSummary high_byte = effects, other = effects, many_effects = chunk_of(1601, 40), named = effects;
    // 0x80 + 120 is 248, and its low seven bits are 120 again. Compared as it stands, 248 would
    // lie outside the range of program numbers and might pass for no effect.
    high_byte.first_note_program = 0x80 + 120;  // named as its low seven bits name it
    other.first_note_program = 119;
    // It has 1,601 notes so that it matters whether it counts: with it a sixteenth of the most
    // notes would be just over 100 and the line of 100 notes would fail. Once it is left out the
    // most is 1,600 and the line qualifies.
    many_effects.first_note_program = 127;
    // The program stays 120, so this chunk is both an effect and a named one. The case expects the
    // name to win: leaving out effects concerns the lines, not the tiers of names.
    named.name = "Solo";
    const struct {
        const char* what;
        std::vector<ChunkSummary> chunks;
        std::size_t melody;
    } cases[] = {
        {"program 120 is an effect", {line_of(10, 60), effects}, 0},
        {"119 is not", {line_of(10, 60), other}, 1},
        {"the low seven bits count", {line_of(10, 60), high_byte}, 0},
        {"two note numbers are too few", {line_of(10, 60), repeated}, 0},
        {"the sixteenth is of the tracks left", {chunk_of(1600, 50), line_of(100, 60), many_effects}, 1},
        {"none is left out when all would be", {effects, repeated}, 0},
        {"a name counts all the same", {line_of(10, 60), named}, 1},
    };
    // front() can be called directly, since each of these cases holds chunks with notes and the
    // ranking is therefore not empty.
    for (const auto& c : cases) EXPECT_EQ(choose_melody(c.chunks).ranking.front(), c.melody) << c.what;
}

TEST(MelodyChunk, MeansOfManyNotesAreComparedExactly) {
    // Mean 127 - 1/n against mean 127 - 1/(n+1): one note number apart in sums beyond 2^64 / n.
    const std::uint64_t n = std::uint64_t{1} << 32;
    ChunkSummary lower = chunk_of(n, 127), higher = chunk_of(n + 1, 127);
    // The two means now differ by 1 / (n * (n + 1)), about 2^-64. A double has 53 significant bits
    // and would find them equal, and of equal means the first chunk wins, index 0. Comparing by
    // cross products needs sums of about 127 * 2^64, more than 64 bits hold. An exact comparison
    // finds the second one higher.
    lower.pitch_sum -= 1;
    higher.pitch_sum -= 1;
    EXPECT_EQ(melody_of({lower, higher}), 1u);
}

TEST(TempoMap, OfChangesAtOneTickTheOneMetLastAndBeforeTheFirstTheFirstMet) {
    // The numbers passed to add_tempo() are the chunk, the tick within the song and the
    // microseconds a quarter. The changes are added chunk by chunk, as a reader of the file meets
    // them, and "the first met" refers to that order, not to the earliest tick.
    TempoMap map;
    add_tempo(map, 0, 100, 600'000);
    add_tempo(map, 0, 200, 400'000);
    add_tempo(map, 0, 200, 300'000);  // the same tick: in force there
    add_tempo(map, 2, 50, 1'000'000);
    add_tempo(map, 2, 200, 250'000);  // a later chunk's at the same tick
    // Tick 10 lies before all changes. The earliest one by tick is chunk 2's at 50, but the first
    // met is chunk 0's at 100, and its 600,000 is the answer.
    EXPECT_EQ(tempo_at(map, every_chunk, 10), 600'000u) << "before any change, the first met";
    // From tick 50 the change of chunk 2 is in force, until chunk 0's own at tick 100 replaces it.
    // The chunks share one time line here.
    EXPECT_EQ(tempo_at(map, every_chunk, 60), 1'000'000u);
    EXPECT_EQ(tempo_at(map, every_chunk, 100), 600'000u);
    EXPECT_EQ(tempo_at(map, every_chunk, 200), 250'000u);
    // The second argument is the last chunk whose changes count. With 1, chunk 2's value at tick
    // 200 drops out, and of chunk 0's two values at that tick the later one, 300,000, remains.
    EXPECT_EQ(tempo_at(map, 1, 200), 300'000u) << "the chunks up to 1 only";
    EXPECT_EQ(tempo_at(map, 1, 60), 600'000u);
    EXPECT_EQ(first_tempo(map, 1), 600'000u);
    EXPECT_EQ(first_tempo(TempoMap{}, every_chunk), default_tempo);
    TempoMap later;
    add_tempo(later, 3, 0, 700'000);
    // The map is not empty here, but its one change belongs to chunk 3. A limit that leaves
    // nothing over has to give the default tempo, just as an empty map does.
    EXPECT_EQ(first_tempo(later, 2), default_tempo) << "no change in the chunks up to 2";
    EXPECT_EQ(tempo_at(later, 2, 0), default_tempo);
    // 50 ticks at 600,000, 50 at 1,000,000, 100 at 600,000, then 250,000.
    const std::vector<Uint128> times = song_times(map, {300, 0, 50, 100, 200});
    // The times are sums of ticks times tempo, not divided by the division of the file. Up to tick
    // 200 that makes 30,000,000 + 50,000,000 + 60,000,000 = 140,000,000.
    const Uint128 at_200 = Uint128{50} * 600'000 + Uint128{50} * 1'000'000 + Uint128{100} * 600'000;
    // The results come back in the order of the ticks asked for, not sorted: tick 300 was asked
    // first and its 165,000,000 stands first. Ticks 50 and 100 lie on either side of the change at
    // 50: 50 * 600,000 and 50 * (600,000 + 1,000,000).
    EXPECT_TRUE(times == (std::vector<Uint128>{at_200 + 100 * 250'000, 0, 50 * 600'000, 50 * 1'600'000, at_200}));
    // Ticks times tempos beyond 2^64, exactly.
    TempoMap slow;
    // The slowest tempo that three bytes can hold. Times 2^62 ticks it gives nearly 2^86, so a
    // product taken in 64 bits would wrap round.
    add_tempo(slow, 0, 0, 0xffffff);
    const std::uint64_t far = std::uint64_t{1} << 62;
    EXPECT_TRUE(song_times(slow, {far}) == std::vector<Uint128>{Uint128{far} * 0xffffff});
}

// Three rules meet here. The output names drop the input's folder, so that files go to the current
// folder, and drop .mid or .midi in any case, but not a .mid in the middle. A name that begins
// with a dash gets ./ in front, or the programs would take it for an option; even ".mid" leads to
// "./-full.mid". Names with characters beyond a plain set are put in single quotes.
TEST(Commands, NamesAreMadeFromTheInputAndRunAsWordsOfAShell) {
    const struct {
        const char* input;
        struct {
            std::string input, full, snd, wav;
        } names;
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
        const CommandNames names = command_names("tonvalo-info", c.input);
        // command_names() gives the names unquoted, and shell_word() makes them words of a shell.
        // The table holds the result of both: a single quote within a name closes the quoting,
        // follows with a backslash and opens it again.
        EXPECT_EQ(shell_word(names.input), c.names.input) << c.input;
        EXPECT_EQ(shell_word(names.full), c.names.full) << c.input;
        EXPECT_EQ(shell_word(names.snd), c.names.snd) << c.input;
        EXPECT_EQ(shell_word(names.wav), c.names.wav) << c.input;
    }
}

// Returns the commands that the report `out` suggests, one a line.
std::vector<std::string> suggested_commands(const std::string& out) {
    std::vector<std::string> commands;
    // The search for commands starts at the melody's line because the rows of the table begin with
    // blanks too and would be taken for commands. A report without that line gives an empty stream
    // and so no commands.
    const std::size_t from = out.find("\nMelodie: ");
    std::istringstream lines(from == std::string::npos ? "" : out.substr(from));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  ")) commands.push_back(line.substr(2));
    // The two blanks of indentation are taken off, so the entries can be run or compared as they
    // are. Their order is the order in which they must run, since a command reads what the one
    // before it wrote.
    return commands;
}

// Runs `command` through the shell with the build's programs first on PATH; returns its status.
int run_in_shell(const std::string& command) {
    // The printed commands name the programs without a folder, so the shell needs the build's
    // folder on PATH. It goes to the front, so that an installed program of the same name is not
    // run instead.
    const std::string programs = std::filesystem::path(TONVALO_EXE).parent_path().string();
    // The folder is quoted by shell_word() and "$PATH" stays within double quotes, so blanks in
    // either do no harm. Both output streams end up in said.txt, which the tests print when a
    // command fails.
    const std::string line = "PATH=" + shell_word(programs) + ":\"$PATH\"; " + command + " > said.txt 2>&1";
    return WEXITSTATUS(std::system(line.c_str()));
}

TEST_F(InfoTest, TheExpandAndWavCommandsRunAsPrintedForAnyName) {
    // The note is ended by running status with velocity 0. Both call for expanding, so the report
    // has three commands and the indexes 0 and 2 below are the expanding and the rendering one.
    const Bytes song = midi_file({track(hex("00 90 3c 40 60 3c 00"))});
    // Each name holds something that a shell or a program's option parsing would act on: blanks, a
    // quote, a variable, a command in backquotes, a leading dash, double quotes, wildcards and a
    // tab. The endings vary in case and length, as they are to be cut off all the same.
    for (const std::string name : {"my song.mid", "it's $HOME `x`.mid", "-v.MID", "a\"b*?.midi", "tab\there.mid"}) {
        write_file(name, song);
        const RunResult result = info({name});
        const std::vector<std::string> commands = suggested_commands(result.out);
        ASSERT_EQ(commands.size(), 3u) << result.out;
        EXPECT_EQ(run_in_shell(commands[0]), 0) << commands[0] << "\n" << read_file("said.txt");
        // The tune that melody mode would write, by hand: the renderer's line then has its input.
        const std::string base = name.substr(0, name.rfind('.'));
        // commands[1] is not run in this test, so its output has to be there for the last command.
        // It is written under the name that the report derives from the input.
        write_file(base + ".snd", "K1MN O4L1C");
        EXPECT_EQ(run_in_shell(commands[2]), 0) << commands[2] << "\n" << read_file("said.txt");
        // The report writes "./-v-full.mid" for a song named "-v.MID", which is the same file as
        // "-v-full.mid" looked up here without a shell.
        EXPECT_TRUE(exists(base + "-full.mid")) << name;
        EXPECT_EQ(read_file(base + ".wav").substr(0, 4), "RIFF") << name;
    }
}

// A program change of channel `channel` (from 0) to `program`, `delta` ticks after the event before.
Bytes set_program(std::uint32_t delta, int channel, int program) {
    // The channel goes into the low four bits of the status byte, so it has to be from 0 to 15:
    // 0xc0 | 1 is the program change of channel 2 as musicians count.
    return varlen(delta) + static_cast<char>(0xc0 | channel) + static_cast<char>(program);
}

TEST_F(InfoTest, TheProgramAtAChunksFirstNoteIsTheLatestOfAnyTrackAtOrBeforeItsTick) {
    // Without a program change of its own, so that the chunk's program can come only from other
    // tracks, or be 0 where there is none.
    const Bytes at_96 = note_from(96, 192);  // a note of channel 1 at tick 96, in a track of nothing before
    // Notes at ticks 48, 96 and 96, and changes at 0, 48, 72 and 96 of a later track.
    const Bytes three_notes_later_changes =
        midi_file({track(note_from(48, 96)), track(at_96), track(at_96),
                   track(set_program(0, 0, 40) + set_program(48, 0, 41) + set_program(24, 0, 42) +
                         set_program(24, 0, 43))});
    const struct {
        const char* what;
        Bytes file;
        // For the files of type 1 this is the track's number. A format-0 file is split, with chunk
        // 0 for what belongs to no channel, so its channels 1 and 2 are chunks 1 and 2.
        std::size_t chunk;
        // Which change wins is decided by the tick first. Within one tick the chunk's own track
        // comes before others, among other tracks the last in the file wins, and within one track
        // the last event. For the notes at 48 and 96 the changes at those very ticks already
        // count, giving 41 and 43.
        int program;
    } cases[] = {
        {"none is 0", midi_file({track(at_96)}), 0, 0},
        {"its own track's", midi_file({track(set_program(0, 0, 40) + note_from(96, 192))}), 0, 40},
        {"a later track's before the note", midi_file({track(at_96), track(set_program(48, 0, 120))}), 0, 120},
        {"a later track's after it is not",
         midi_file({track(set_program(0, 0, 40) + note_from(96, 192)), track(set_program(97, 0, 120))}), 0, 40},
        {"another track's later change beats an earlier own one",
         midi_file({track(set_program(0, 0, 40) + note_from(96, 192)), track(set_program(48, 0, 120))}), 0, 120},
        {"at one tick, its own track's beats a later track's",
         midi_file({track(set_program(48, 0, 40) + note_from(48, 144)), track(set_program(48, 0, 120))}), 0, 40},
        {"at one tick of other tracks, the last in the file",
         midi_file({track(at_96), track(set_program(48, 0, 120)), track(set_program(48, 0, 121))}), 0, 121},
        {"of one track's at one tick, the last",
         midi_file({track(set_program(0, 0, 40) + set_program(0, 0, 41) + note_from(0, 96))}), 0, 41},
        {"one after the note at its tick: the tick decides",
         midi_file({track(hex("00 90 3c 40") + set_program(0, 0, 40) + hex("60 80 3c 40"))}), 0, 40},
        {"another channel's does not count", midi_file({track(set_program(0, 1, 120) + note_from(0, 96))}), 0, 0},
        {"the first note's channel decides",
         midi_file({track(set_program(0, 0, 40) + set_program(0, 1, 41) + hex("00 91 3c 40 60 81 3c 40") +
                          note_from(0, 96))}),
         0, 41},
        {"a split track's channel 1", header(0, 1) + track(set_program(0, 0, 40) + set_program(0, 1, 41) + at_96 +
                                                           hex("00 91 3e 40 60 81 3e 40")),
         1, 40},
        {"and its channel 2", header(0, 1) + track(set_program(0, 0, 40) + set_program(0, 1, 41) + at_96 +
                                                   hex("00 91 3e 40 60 81 3e 40")),
         2, 41},
        {"of notes at several ticks, the earliest", three_notes_later_changes, 0, 41},
        {"a later one", three_notes_later_changes, 1, 43},
        {"another at that tick", three_notes_later_changes, 2, 43},
    };
    for (const auto& c : cases) {
        write_file("song.mid", c.file);
        // at() throws when the survey has too few chunks, which fails the test instead of reading
        // behind the end.
        EXPECT_EQ(int{survey_of("song.mid").chunks.at(c.chunk).first_note_program}, c.program) << c.what;
    }
}

TEST_F(InfoTest, EveryRowCountsItsNoteNumbersUpToThree) {
    const struct {
        Bytes events;  // of the one track of a format-1 file
        // The count stops at three. The last case plays five different numbers and still expects
        // 3, so the field tells whether there are enough numbers, not how many there are.
        unsigned numbers;
    } cases[] = {
        {Bytes(), 0},
        {steps_of(cycle({60}, 5), 96), 1},
        {steps_of(cycle({60, 62}, 5), 96) + hex("00 99 24 64 60 89 24 40"), 2},  // drums are no notes
        {chords_of(3), 3},
        {steps_of(cycle(five_low, 10), 96), 3},
    };
    for (const auto& c : cases) {
        write_file("song.mid", midi_file({track(c.events)}));
        EXPECT_EQ(survey_of("song.mid").chunks.at(0).distinct_notes, c.numbers) << c.numbers;
    }
}

TEST_F(InfoTest, EveryRowKnowsWhenItsNotesSoundAndHowTheyLie) {
    const struct {
        const char* what;
        Bytes events;  // of the one track of a format-1 file
        // `first_start` includes a note of no length: in the case with deltas of 16, the first
        // note starts and ends at tick 16 and still sets the start. A note left sounding ends with
        // the track, at 16 + 16 + 32 = 64.
        std::uint64_t first_start, last_end;
        // Two overlapping voices from 0 to 96 and from 48 to 144 sound for 144 ticks, of which 0
        // to 48 and 96 to 144 have one note alone, 96 in all. Their starts lie at two ticks,
        // neither with two notes starting, so there is no chord start. Notes of no length add no
        // sounding ticks but do count among the ticks where notes start.
        std::uint64_t sounding_ticks, single_ticks, start_ticks, chord_starts;
    } cases[] = {
        {"one note", hex("00 90 3c 40 60 80 3c 40"), 0, 96, 96, 96, 1, 0},
        {"a chord of three, then a note",
         chords_of(3) + hex("00 90 3e 40 60 80 3e 40"), 0, 192, 192, 96, 2, 1},
        {"two voices overlapping", hex("00 90 3c 40 30 90 40 40 30 80 3c 40 30 80 40 40"), 0, 144, 144, 96, 2, 0},
        {"two notes of one key: the earlier ends first", hex("00 90 3c 40 30 90 3c 40 30 80 3c 40 30 80 3c 40"), 0,
         144, 144, 96, 2, 0},
        {"notes that end where they start, then one left sounding to the end",
         hex("10 90 3c 40 00 80 3c 40 10 90 3e 40 20 ff 01 00"), 16, 64, 32, 32, 2, 0},
        {"a note-off that ends nothing, drums, a note-on of velocity 0",
         hex("00 80 3c 40 00 99 24 64 00 90 40 40 60 89 24 40 00 90 40 00"), 0, 96, 96, 96, 1, 0},
        {"no notes", hex("00 b0 07 64 60 ff 01 00"), 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        write_file("song.mid", midi_file({track(c.events)}));
        const ChunkSummary row = survey_of("song.mid").chunks.at(0);
        EXPECT_EQ(row.first_start, c.first_start) << c.what;
        EXPECT_EQ(row.last_end, c.last_end) << c.what;
        EXPECT_EQ(row.sounding_ticks, c.sounding_ticks) << c.what;
        EXPECT_EQ(row.single_ticks, c.single_ticks) << c.what;
        EXPECT_EQ(row.start_ticks, c.start_ticks) << c.what;
        EXPECT_EQ(row.chord_starts, c.chord_starts) << c.what;
    }
}

// The report describes the copy that the expander writes, not the file as it stands. This test
// runs both programs' code over the files of the Report cases and so holds the two together.
TEST_P(Report, CountsTheChunksOfTheCopyAndTheirLengths) {
    write_file("song.mid", GetParam().file);
    ASSERT_EQ(run_in_process(expand_program, "tonvalo-expand", {"song.mid", "copy.mid"}).status, 0);
    const Bytes copy = read_file("copy.mid");
    const FileSurvey survey = survey_of("song.mid");
    std::vector<std::uint64_t> lengths;
    for (const ChunkSummary& chunk : survey.chunks) lengths.push_back(chunk.copy_length);
    EXPECT_EQ(lengths, chunk_lengths(copy));
    // This is checked in both directions. A file that is said to need expanding must come out
    // changed, and one that is not must come out the same to the last byte, or the suggested
    // commands would skip a step that matters.
    EXPECT_EQ(needs_expanding(survey), copy != GetParam().file);
}

// The parameter is the whole content of a file that neither program can read. It has no
// description, so the comments in the list of values have to tell the less obvious ones apart.
class BadInfoFile : public InfoTest, public ::testing::WithParamInterface<Bytes> {};

TEST_P(BadInfoFile, IsReportedAsTheExpanderReportsIt) {
    write_file("song.mid", GetParam());
    const RunResult result = info({"song.mid"});
    const RunResult expander = run_in_process(expand_program, "tonvalo-expand", {"song.mid", "copy.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(expander.status, 2);
    EXPECT_TRUE(result.out.starts_with("Fehler: 'song.mid', Byte ")) << result.out;
    // The messages have to be equal to the byte, including the position of the damage. A check
    // that one program does and the other does not would show up here.
    EXPECT_EQ(result.out, expander.out);
}

// A file that is merely cut off inside a track is accepted elsewhere. These are not: there is no
// whole header, the first chunk is cut within its own header, an unknown chunk reaches past the
// end, an event is damaged within a track that is complete, or a data byte has no status before
// it. Running status does not carry over from one track to the next, as the case with two tracks
// shows.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadInfoFile,
    ::testing::Values(Bytes(), chunk("RIFF", hex("00 00")), chunk("MThd", hex("00 01 00 01")) + track(""),
                      hex("4d 54 68 64 00 00 00 06 00 01"), header(1, 1) + "MTr", header(1, 1) + chunk("XFIH", "ab", 5),
                      header(1, 1) + chunk("MTrk", hex("00 3c 40 00 90"), 20), midi_file({track(hex("00 3c 40"))}),
                      midi_file({track(hex("00 90 3c"))}), midi_file({track(hex("00 ff 01 05 41"))}),
                      midi_file({track(hex("00 90 3c 40")), track(hex("00 3c 40"))}),
                      // A damaged chunk behind a chunk of a format-0 file that the header does not count.
                      header(0, 0) + track(hex("00 90 3c 40 00 91 3c 40")) + track(hex("00 3c"))));

// A file whose header counts fewer chunks than it holds, the notes in one
// it does not count: tonvalo would not read them, so the commands expand
// the file first, and the tune they make holds its notes.
TEST_F(InfoTest, TheCommandsOfAFileThatHoldsMoreChunksThanItsHeaderCountsMakeItsTune) {
    write_file("count.mid", header(1, 1) + track(meta(0x03, "Tempo")) + track(hex("00 90 3c 40 60 80 3c 40")));
    // The commands printed by -c name the programs without a folder, so PATH is exported for the
    // shell that runs them. The status and the output in said.txt are those of that shell, the
    // last part of the pipe.
    const std::string line = "export PATH=" + std::filesystem::path(TONVALO_EXE).parent_path().string() +
                             ":$PATH; tonvalo-info -c count.mid | sh > said.txt 2>&1";
    ASSERT_EQ(WEXITSTATUS(system(line.c_str())), 0) << read_file("said.txt");
    EXPECT_EQ(read_file("count.snd"), "K1MN O4L1C");
    // The usual header of a WAV file takes 44 bytes, so more than that means there are samples
    // behind it.
    EXPECT_GT(read_file("count.wav").size(), 44u);
}

// A download that stopped inside the melody's track: the commands make the
// tune of the notes that are there, those of the whole file up to the cut.
TEST_F(InfoTest, TheCommandsOfACutOffFileMakeTheTuneOfWhatIsThere) {
    const std::string whole = read_file(std::string(TONVALO_SOURCE_DIR) + "/examples/entchen.mid");
    write_file("whole.mid", whole);
    write_file("cut.mid", whole.substr(0, 300));  // inside track 1, the melody, of bytes 89 to 354
    // The second pipe runs only when the first succeeded, and both write files named after their
    // input, cut.* and whole.*. The redirection belongs to the first pipe, so said.txt tells about
    // the cut file.
    const std::string line = "export PATH=" + std::filesystem::path(TONVALO_EXE).parent_path().string() +
                             ":$PATH; tonvalo-info -c cut.mid | sh > said.txt 2>&1 && tonvalo-info -c whole.mid | sh";
    ASSERT_EQ(WEXITSTATUS(system(line.c_str())), 0) << read_file("said.txt");
    const std::string tune = read_file("cut.snd"), whole_tune = read_file("whole.snd");
    EXPECT_GT(tune.size(), 10u) << tune;
    EXPECT_LT(tune.size(), whole_tune.size()) << tune;
    // The last three characters of the shorter tune are not compared, since the note at the cut
    // can end otherwise than in the whole song. What comes before them must be the beginning of
    // the whole tune.
    EXPECT_TRUE(whole_tune.starts_with(tune.substr(0, tune.size() - 3))) << tune << " " << whole_tune;
    EXPECT_GT(read_file("cut.wav").size(), 44u);
}

// A note of a format-0 file that ends 17 gaps of 2^28 - 1 ticks after it
// starts, more than 32 bits count: the copy's chunk of its channel times it
// as the file does, and the rows of the file and of its copy show the same.
TEST_F(InfoTest, TheTimesOfAFormat0FileSurviveItsSplit) {
    Bytes gaps;
    // One delta time holds at most 2^28 - 1 ticks, so the long gap needs events in between, here
    // empty text events. Seventeen is the smallest number that will do: 16 gaps make 2^32 - 16
    // ticks, which still fit into 32 bits, and 17 make 4,563,402,735.
    for (int i = 0; i < 17; ++i) gaps += hex("ff ff ff 7f ff 01 00");
    write_file("song.mid", header(0, 1) + track(hex("00 90 3c 40") + gaps + hex("00 80 3c 40 00 ff 2f 00")));
    ASSERT_EQ(run_in_process(expand_program, "tonvalo-expand", {"song.mid", "copy.mid"}).status, 0);
    const auto rows_of = [](const std::string& report) {
        // Cuts the report from the table's head to the melody's line. The lines above the table
        // name the file, its type and the need for expanding, in which the song and its copy
        // differ on purpose.
        const std::size_t from = report.find(table_head);
        return report.substr(from, report.find("\nMelodie") - from);
    };
    const std::string rows = rows_of(info({"song.mid"}).out);
    // 4,563,402,735 ticks at 96 a quarter and half a second a quarter are 23,767,722 whole
    // seconds, which is 396,128 minutes and 42 seconds. A tick count cut to 32 bits would show a
    // far shorter time.
    EXPECT_NE(rows.find("   1  1           1  O4C-O4C          1  0:00-396128:42  Kanal 1\n"), std::string::npos) << rows;
    EXPECT_EQ(rows_of(info({"copy.mid"}).out), rows);
}

// Compared as a whole, so a changed option or wording in the program has to be repeated here. The
// umlauts are in code page 437: \x84, \x94 and \x81 are a, o and u with two dots.
const std::string info_usage =
    "Syntax: tonvalo-info [-c] MIDI-DATEI\n"
    "        tonvalo-info -x [-j N] MIDI-DATEI...\n\n"
    "Zeigt, was die MIDI-DATEI (\"-\": die Standardeingabe) enth\x84lt: Typ, Tempo und\n"
    "je Spur die Kan\x84le, die Noten, ihren Umfang, wie viele zugleich klingen, wann\n"
    "sie spielen, und den Namen; dazu die Spur, die wohl die Melodie tr\x84gt, und die\n"
    "Befehle, die sie als SND-Datei und zum Anh\x94ren als WAV-Datei schreiben.\n"
    "  -c  nur die Befehle, einer je Zeile (tonvalo-info -c MIDI-DATEI | sh)\n"
    "  -x  f\x81hrt die Befehle jeder MIDI-DATEI aus, eine Datei je Kern zugleich\n"
    "  -j  mit -x: N Dateien zugleich\n";

TEST_F(InfoTest, AnythingButOnePathOrXWithPathsShowsTheUsage) {
    // The message ends with an empty line, and the usage follows it. It belongs to a bad number
    // behind -j; a -j with nothing behind it, or without -x, shows the usage alone.
    const std::string bad_jobs = "Fehler: -j braucht eine Zahl von 1 bis 1000.\n\n";
    const struct {
        std::vector<std::string> args;
        std::string said;  // before the usage
    } cases[] = {
        {{}, ""},
        {{"a.mid", "b.mid"}, ""},
        {{"-c"}, ""},
        {{"-c", "-c", "a.mid"}, ""},
        {{"-x"}, ""},
        {{"-x", "-x", "a.mid"}, ""},
        {{"-x", "-c", "a.mid"}, ""},
        {{"-j", "2", "a.mid"}, ""},
        {{"-x", "-j", "2", "-j", "2", "a.mid"}, ""},
        {{"-x", "a.mid", "-j"}, ""},
        {{"-x", "-j", "0", "a.mid"}, bad_jobs},
        {{"-x", "-j", "1001", "a.mid"}, bad_jobs},
        {{"-x", "-j", "+2", "a.mid"}, bad_jobs},
        {{"-x", "-j", "2x", "a.mid"}, bad_jobs},
        {{"-x", "-j", "99999999999999999999", "a.mid"}, bad_jobs},
    };
    for (const auto& c : cases) {
        const RunResult result = info(c.args);
        // Status 1 is for a bad command line and 2 for input that cannot be read. With -c, 3 means
        // that there are no commands to give, and with -x, 4 means that a song failed. Scripts can
        // tell these apart, so they must not be mixed.
        EXPECT_EQ(result.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(result.out, c.said + info_usage) << testing::PrintToString(c.args);
    }
}

TEST_F(InfoTest, InputThatCannotBeOpenedOrReadIsAnError) {
    RunResult result = info({"missing.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'missing.mid' nicht \x94" "ffnen: Datei oder Ordner fehlt.\n");
    // A folder exists, so it does not count as a missing file: the message says that it cannot be
    // read and why, not that it cannot be opened.
    std::filesystem::create_directory("folder");
    result = info({"folder"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n");
}

TEST_F(InfoTest, ReadsStandardInputAsARealProcessAndSuggestsNoCommandsThere) {
    write_file("song.mid", example_song());
    // The program runs as a process of its own here, so that the shell can give it a real standard
    // input by redirection.
    const std::string program = TONVALO_INFO_EXE;
    EXPECT_EQ(WEXITSTATUS(std::system((program + " - < song.mid > said.txt").c_str())), 0);
    const std::string said = read_file("said.txt");
    EXPECT_TRUE(said.starts_with("MIDI-Datei: -\nTyp 1, 4 Spuren")) << said;
    // The status is 0 although no commands are given, since the report itself is complete. Under
    // -c, where the commands are all that is asked for, the same input ends with status 3.
    EXPECT_TRUE(said.ends_with("\nMelodie: Spur 1\nAuch m\x94glich: Spur 2\n"
                               "Keine Befehle: sie brauchen den Namen der MIDI-Datei, nicht die Standardeingabe.\n"))
        << said;
    // Four bytes are too few for a chunk's header. The message names the input as '-', the way it
    // was given on the command line.
    write_file("bad.mid", "MThd");
    EXPECT_EQ(WEXITSTATUS(std::system((program + " - < bad.mid > said.txt").c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: '-', Byte 0: der Chunk reicht \x81" "ber das Dateiende hinaus.\n");
}

// The folder of the programs under test.
std::string programs_folder() { return std::filesystem::path(TONVALO_INFO_EXE).parent_path().string(); }

TEST_F(InfoTest, WithCTheCommandsGoToStandardOutputAndTheSuggestionBehindTheFilesNameToStandardError) {
    // The three notes have three different numbers, which is just enough to keep the note about an
    // accompaniment away, so the expected text for standard error is the melody's line alone.
    const Bytes plain = midi_file({track(three_notes(60))});
    // Chords for a second and a half of a two-minute song, whose bass plays one note.
    const Bytes hinted = midi_file({two_minutes_of_bass, track(chords_of(9))});
    const struct {
        const char* what;
        Bytes file;
        // This is text for the shell, not a list of arguments, so that a case can redirect
        // standard input with "< song.mid".
        const char* args;  // behind the program's name, in the shell
        int status;
        // `out` holds nothing but commands, because standard output is meant to be piped into sh,
        // where any other line would be run as one. Whatever a person is to read belongs in `err`,
        // with the file's name in front of the lines of the suggestion.
        std::string out, err;
    } cases[] = {
        {"a file that needs expanding", one_track("00 90 3c 40 60 3c 00 00 3e 40 60 3e 00 00 40 40 60 40 00"),
         "-c song.mid", 0,
         "tonvalo-expand song.mid song-full.mid\ntonvalo -i song-full.mid -o song.snd -t 0 -m\n"
         "tonvalo-wav -b 120 song.snd song.wav\n", "song.mid: Melodie: Spur 0\n"},
        {"one that does not, -c behind the path", plain, "song.mid -c", 0,
         "tonvalo -i song.mid -o song.snd -t 0 -m\ntonvalo-wav -b 120 song.snd song.wav\n",
         "song.mid: Melodie: Spur 0\n"},
        {"both notes and a next candidate", hinted, "-c song.mid", 0,
         "tonvalo -i song.mid -o song.snd -t 1 -m\ntonvalo-wav -b 120 song.snd song.wav\n",
         "song.mid: Melodie: Spur 1\n"
         "song.mid: Hinweis: Spur 1 spielt nur 0:00-0:01 von 0:00-2:00.\n"
         "song.mid: Hinweis: Spur 1 klingt nach Begleitung (h\x94" "chstens 2 T\x94ne).\n"
         "song.mid: Auch m\x94glich: Spur 0\n"},
        {"a note on the tempo", too_fast_for_wav, "-c song.mid", 0, "tonvalo -i song.mid -o song.snd -t 0 -m\ntonvalo-wav -b 1000 song.snd song.wav\n",
         "song.mid: Melodie: Spur 0\nsong.mid: Hinweis: Tempo 1200 bpm liegt au\xe1" "erhalb von 4-1000, die WAV-Datei "
         "spielt mit 1000 bpm.\nsong.mid: Auch m\x94glich: Spur 1\n"},
        {"no notes", one_track("00 b0 07 64"), "-c song.mid", 3, "",
         "song.mid: Melodie: keine Spur mit Noten.\nKeine Befehle: keine Spur mit Noten.\n"},
        // Too fast for tonvalo-wav, but with no commands there is no tempo to note.
        {"a format-2 file", header(2, 1) + track(hex("00 ff 51 03 00 c3 50") + three_notes(60)), "-c song.mid",
         3, "", "song.mid: Melodie: Spur 0\nKeine Befehle: TONVALO liest nur MIDI-Dateien vom Typ 1.\n"},
        {"standard input", too_fast_for_wav, "-c - < song.mid", 3, "",
         "-: Melodie: Spur 0\n-: Auch m\x94glich: Spur 1\n"
         "Keine Befehle: sie brauchen den Namen der MIDI-Datei, nicht die Standardeingabe.\n"},
        {"a damaged file", "MThd", "-c song.mid", 2, "",
         "Fehler: 'song.mid', Byte 0: der Chunk reicht \x81" "ber das Dateiende hinaus.\n"},
        {"a missing file", plain, "-c missing.mid", 2, "",
         "Fehler: kann 'missing.mid' nicht \x94" "ffnen: Datei oder Ordner fehlt.\n"},
        {"a bad command line", plain, "-c song.mid other.mid", 1, "", info_usage},
    };
    for (const auto& c : cases) {
        write_file("song.mid", c.file);
        // There is no semicolon after the assignment: PATH is set for this one command, and the
        // shell already looks the program up by it. Called without a folder in its name, the
        // program prints commands without one too.
        const std::string line = "PATH=" + shell_word(programs_folder()) + ":\"$PATH\" tonvalo-info " + c.args +
                                 " > out.txt 2> err.txt";
        EXPECT_EQ(WEXITSTATUS(std::system(line.c_str())), c.status) << c.what;
        // The two streams are kept in separate files and compared separately. Merged into one, a
        // message printed to the wrong stream would go unnoticed.
        EXPECT_EQ(read_file("out.txt"), c.out) << c.what;
        EXPECT_EQ(read_file("err.txt"), c.err) << c.what;
    }
}

TEST_F(InfoTest, WithCCommandsThatCannotBeWrittenAreAFailureSaidOnStandardError) {
    // The test needs a device on which writing fails, and making one takes rights that not every
    // machine grants. Without it the test is skipped, not failed.
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("song.mid", midi_file({track(three_notes(60))}));
    const std::string line = shell_word(TONVALO_INFO_EXE) + " -c song.mid > full 2> err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(line.c_str())), 2);
    // The suggestion reaches standard error before the commands fail on standard output, so both
    // lines are expected in this order. The failure has its own status 2, so a script does not
    // take missing commands for success.
    EXPECT_EQ(read_file("err.txt"),
              "song.mid: Melodie: Spur 0\nFehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
}

// The programs as the README's set-up leaves them, in build/ of the current
// folder, and the source's examples: links to them, so that what a line
// writes into build/ stays in the test's folder.
class BuildFolder : public InfoTest {
protected:
    void SetUp() override {
        // The inherited set-up comes first, because the relative names after it are meant for the
        // test's folder.
        InfoTest::SetUp();
        std::filesystem::create_directory("build");
        // Each link keeps the program's own file name, so that lines such as ./build/tonvalo-info
        // run here exactly as printed.
        for (const char* program : {TONVALO_EXE, TONVALO_EXPAND_EXE, TONVALO_WAV_EXE, TONVALO_INFO_EXE})
            std::filesystem::create_symlink(program, "build" / std::filesystem::path(program).filename());
        // This links the folder itself, unlike build/, which is a real folder with links in it. A
        // line that wrote into examples/ would write into the source tree.
        std::filesystem::create_directory_symlink(std::string(TONVALO_SOURCE_DIR) + "/examples", "examples");
    }
};

// Runs the shell line `line` in the test's folder, which is its home too
// (GNU parallel keeps its files there); returns its status.
int shell_line(const std::string& line) {
    // HOME is set and exported ahead of the line, so that programs started by it see it as well.
    // When the line is a pipe, the redirection takes in the output of its last part alone, for
    // "... -c song.mid | sh" that of the shell.
    const std::string run = "HOME=\"$PWD\"; export HOME; " + line + " > said.txt 2>&1";
    return WEXITSTATUS(std::system(run.c_str()));
}

// Returns the tune's WAV file `name` is a RIFF file with sound in it.
bool is_tune(const std::string& name) {
    std::error_code missing;
    std::FILE* in = std::fopen(name.c_str(), "rb");
    char riff[4] = {};
    // A missing file or one shorter than four bytes makes this false, and the size below is then
    // not asked for. That order matters: on an error file_size() returns the largest possible
    // number, which would pass as more than 44.
    const bool read = in != nullptr && std::fread(riff, 1, 4, in) == 4;
    if (in != nullptr) std::fclose(in);
    return read && std::string(riff, 4) == "RIFF" && std::filesystem::file_size(name, missing) > 44;
}

TEST_F(BuildFolder, TheCommandsRunAsPrintedFromTheBuildFolderWithAndWithoutC) {
    // The song is copied out of examples/ so that it lies beside the files made from it, in the
    // test's folder.
    std::filesystem::copy_file(std::string(TONVALO_SOURCE_DIR) + "/examples/entchen.mid", "entchen.mid");
    write_file("song.mid", example_song());
    // The commands are piped into a shell without any change to PATH. They work because the
    // program was called by ./build/tonvalo-info and prints the other programs with that same
    // folder.
    ASSERT_EQ(shell_line("./build/tonvalo-info -c entchen.mid | sh"), 0) << read_file("said.txt");
    EXPECT_TRUE(is_tune("entchen.wav"));
    ASSERT_EQ(shell_line("./build/tonvalo-info song.mid"), 0);
    const std::vector<std::string> commands = suggested_commands(read_file("said.txt"));
    ASSERT_EQ(commands.size(), 3u);
    // The folder must be written as it was in the call, ./build/ and not an absolute path or a
    // bare name, or the line would not run as printed.
    EXPECT_EQ(commands[0], "./build/tonvalo-expand song.mid song-full.mid");
    // ASSERT stops at the first command that fails, since a later one has nothing to read when its
    // predecessor wrote nothing.
    for (const std::string& command : commands) ASSERT_EQ(shell_line(command), 0) << command << read_file("said.txt");
    EXPECT_TRUE(is_tune("song.wav"));
}

// Returns the README's lines of shell, indented by four blanks, in order.
std::vector<std::string> readme_code_lines(std::size_t first_lines = SIZE_MAX) {
    std::ifstream readme(std::string(TONVALO_SOURCE_DIR) + "/README.md");
    std::vector<std::string> lines;
    std::size_t count = 0;
    // `first_lines` counts the lines of the whole README, not the indented ones. The limit is
    // tested before the next line is read. A README that cannot be opened gives an empty list,
    // which the callers catch by asserting how many lines they found.
    for (std::string line; count++ < first_lines && std::getline(readme, line);)
        if (line.starts_with("    ")) lines.push_back(line.substr(4));
    return lines;
}

// How the README's two set-up commands begin: the build.
const std::string readme_build = "cmake -S . -B build && cmake --build build -j\"$(nproc)\" && ";

// The README's set-up, within its first 40 lines: the line of Debian
// packages and two commands, one that makes the bundled example's tune, as
// the lines shown after it say, and one that runs every test, which is the
// line that CI runs. The build itself is CI's, on the same line.
TEST_F(BuildFolder, TheReadmesSetUpRunsAsPrinted) {
    std::vector<std::string> commands, shown, packages;
    // Sorts the code lines by their place: those that begin with the build are commands, the
    // apt-get line is the packages, and what stands between the first command and the second is
    // the output that the README shows for the first. Lines before the first command or after the
    // second are dropped.
    for (const std::string& line : readme_code_lines(40)) {
        if (line.starts_with(readme_build)) commands.push_back(line.substr(readme_build.size()));
        else if (line.find("apt-get install") != std::string::npos) packages.push_back(line);
        else if (!commands.empty() && commands.size() < 2) shown.push_back(line);
    }
    ASSERT_EQ(commands.size(), 2u) << "the set-up within the first 40 lines";
    EXPECT_EQ(packages.size(), 1u);
    std::ifstream ci(std::string(TONVALO_SOURCE_DIR) + "/.ci/run");
    const std::string ci_text((std::istreambuf_iterator<char>(ci)), std::istreambuf_iterator<char>());
    // The newline in front demands that the line begins at the start of a line in the CI script.
    // The second command is compared but not run, since it runs all the tests and so would start
    // this one again.
    EXPECT_NE(ci_text.find("\n" + readme_build + commands[1]), std::string::npos) << commands[1];
    ASSERT_EQ(shell_line(commands[0]), 0) << commands[0] << "\n" << read_file("said.txt");
    std::string expected;
    for (const std::string& line : shown) expected += line + "\n";
    // The programs write code page 437 and the README is UTF-8, so the output is converted before
    // the comparison. The shown lines have to be the whole output of the command, in order.
    EXPECT_EQ(utf8_from_cp437(read_file("said.txt").c_str()), expected);
    EXPECT_TRUE(is_tune("build/entchen.wav"));
    EXPECT_EQ(read_file("build/entchen.snd").substr(0, 7), "K1MN O4");
}

// Returns the lines of the first display behind the heading `heading` of
// the manual page `page`, its roff escapes \- and \(:o read as the
// characters they stand for, in UTF-8.
std::string manual_display(const std::string& page, const std::string& heading) {
    std::ifstream in(std::string(TONVALO_SOURCE_DIR) + "/man/" + page);
    std::string display;
    bool in_section = false, in_display = false;
    for (std::string line; std::getline(in, line);) {
        // The page is read in three stages: up to the heading, up to ".ft CR", which opens the
        // display, and up to a bare ".ft", which closes it. The order of the branches keeps both
        // font lines out of the result. A missing page or heading leaves it empty.
        if (line == ".SH " + heading) in_section = true;
        else if (in_section && line == ".ft CR") in_display = true;
        else if (in_display && line == ".ft") break;
        else if (in_display) display += line + "\n";
    }
    // Each replacement starts the search again from the beginning and stops when nothing is found.
    // This comes to an end because neither replacement contains a backslash, with which both
    // escapes begin.
    for (const auto& [escape, character] : {std::pair{"\\-", "-"}, {"\\(:o", "\xc3\xb6"}})
        for (std::size_t at; (at = display.find(escape)) != std::string::npos;) display.replace(at, std::strlen(escape), character);
    return display;
}

TEST_F(BuildFolder, TheBlocksOfTheManualPageAreWhatXSays) {
    std::filesystem::create_directory("songs");
    write_file("songs/a.mid", example_song());
    // Five letters that are no MIDI file, so that the run has one song that succeeds and one that
    // fails.
    write_file("songs/b.mid", "hello");
    // The failure of one song does not stop the other, but the run as a whole ends with 4. EXPECT
    // is enough here, since the output is compared below in any case.
    EXPECT_EQ(shell_line("./build/tonvalo-info -x songs/a.mid songs/b.mid"), 4);
    const std::string display = manual_display("tonvalo-info.1", "\"MAKING THE TUNES\"");
    // Without this, a renamed heading in the manual page would show up as a puzzling difference in
    // the texts instead of as a display that was not found.
    ASSERT_NE(display, "");
    // The page shows the block of each song but not the summary line, so that line is added to the
    // expected text here.
    EXPECT_EQ(utf8_from_cp437(read_file("said.txt").c_str()), display + "2 Lieder: 1 fertig, 1 mit Fehler, 0 mit Hinweis\n");
}

TEST_F(BuildFolder, TheReadmesLinesOfTonvaloAloneRun) {
    std::vector<std::string> lines;
    // The blank at the end of the prefix in the condition below keeps out tonvalo-info,
    // tonvalo-expand and tonvalo-wav, whose names begin the same way.
    for (const std::string& line : readme_code_lines())
        if (line.starts_with("./build/tonvalo ")) lines.push_back(line);
    // With no matching line the loop below would check nothing and the test would pass, so an
    // empty list has to fail here.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(shell_line(line), 0) << line << "\n" << read_file("said.txt");
    EXPECT_EQ(read_file("build/top.snd").substr(0, 5), "K1MN ");
}

// True when GNU parallel is installed (moreutils has a parallel of its own).
bool have_gnu_parallel() { return std::system("parallel --version 2>&1 | grep -q 'GNU parallel'") == 0; }

TEST_F(BuildFolder, TheReadmesLinesMakeAFolderOfSongsIntoTunesAndCountTheFailed) {
    std::vector<std::string> lines;
    for (const std::string& line : readme_code_lines())
        if (line.find("tonvalo-info -x") != std::string::npos && !line.starts_with(readme_build)) lines.push_back(line);
    // The number also keeps the loop within `expected`, which has three entries in the order of
    // the README's lines.
    ASSERT_EQ(lines.size(), 3u) << "-x, with GNU parallel, and songs of the same name in a folder of their own";
    std::filesystem::create_directory("songs");
    std::filesystem::create_directory("more");
    std::filesystem::copy_file("examples/entchen.mid", "songs/entchen.mid");
    write_file("songs/my song.mid", example_song());
    write_file("songs/not a song.mid", "hello");
    // It has the same name as a song in songs/, so its tune would replace that song's if both went
    // to the same folder. The README's third line therefore makes a folder for the second set of
    // tunes.
    write_file("more/entchen.mid", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}));
    const struct {
        const char* begins;
        int status;  // -x's for one song that failed, parallel's a count of the songs that failed
        std::vector<std::string> tunes;
    } expected[] = {
        {"./build/tonvalo-info -x", 4, {"entchen.wav", "my song.wav"}},
        {"parallel ", 1, {"entchen.wav", "my song.wav"}},
        {"(mkdir", 0, {"more-tunes/entchen.wav"}},
    };
    const bool with_parallel = have_gnu_parallel();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].starts_with(expected[i].begins)) << lines[i];
        // Skipped here and reported at the end, so that the other two lines are still checked on a
        // machine without GNU parallel.
        if (lines[i].starts_with("parallel ") && !with_parallel) continue;
        EXPECT_EQ(shell_line(lines[i]), expected[i].status) << lines[i] << "\n" << read_file("said.txt");
        for (const std::string& tune : expected[i].tunes) {
            EXPECT_TRUE(is_tune(tune)) << lines[i] << ": " << tune;
            // The first two lines make tunes of the same names. If they were left lying about, the
            // second line would pass on what the first one made.
            std::filesystem::remove(tune);
        }
    }
    if (!with_parallel) GTEST_SKIP() << "GNU parallel is not installed: its line was left out";
}

// The last check passes 0x80, which has nothing in its low seven bits and so names program 0.
// Numbers above 127 are thus accepted instead of reaching past the end of the names.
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
    // Real songs are not part of every checkout. When there are some, the first is copied under a
    // fixed name, so that its own name and folder play no part in the commands.
    if (!real.empty()) {
        std::filesystem::copy_file(real.front(), "real.mid");
        songs.push_back("real.mid");
    }
    for (const std::string& song : songs) {
        const RunResult result = info({song});
        ASSERT_EQ(result.status, 0) << result.out;
        const std::vector<std::string> commands = suggested_commands(result.out);
        // The number of commands is left open, unlike in the other tests: a file that needs no
        // expanding has two, one that does has three.
        ASSERT_FALSE(commands.empty()) << result.out;
        // The commands run in the order printed, each on the files of the one before. ASSERT ends
        // the test at the first failure and shows what that command said.
        for (const std::string& command : commands)
            ASSERT_EQ(run_in_shell(command), 0) << command << "\n" << read_file("said.txt");
        // Both songs end in ".mid", so taking off four characters leaves the base from which the
        // program derives the WAV file's name.
        const std::string wav = read_file(song.substr(0, song.size() - 4) + ".wav");
        EXPECT_GT(wav.size(), 44u) << song;
        EXPECT_EQ(wav.substr(0, 4), "RIFF") << song;
    }
}

}  // namespace
