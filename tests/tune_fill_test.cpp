// Filling a tune's silences from other chunks' tunes, and the note that a
// tune sounds like an accompaniment.
#include "snd/tune_fill.h"

#include "info/accompaniment.h"
#include "run_harness.h"

void PrintTo(const KeptNote& note, std::ostream* os) {
    *os << int{note.number} << ' ' << note.start << '-' << note.end;
}

namespace {

using Notes = std::vector<KeptNote>;

// A division of 96: the shortest silence that is filled, eight quarters.
constexpr std::uint64_t eight_quarters = silence_quarters * 96;

// The notes of a song's chunks: the tune to fill, then the chunks that fill it, in order.
struct FillCase {
    const char* what;
    Notes tune;
    std::vector<Notes> fills;
    Notes filled;
};

// The song of a case: from the first start to the last end of all its notes.
SongStretch song_of(const FillCase& c) {
    SongStretch song{~std::uint64_t{0}, 0};
    const auto take = [&](const Notes& notes) {
        for (const KeptNote& note : notes) song = {std::min(song.from, note.start), std::max(song.to, note.end)};
    };
    take(c.tune);
    for (const Notes& fill : c.fills) take(fill);
    return song;
}

TEST(TuneFill, EachChunkFillsWhatIsStillSilentForEightQuartersOrMore) {
    const FillCase cases[] = {
        {"a note begun before the silence stays out, one that outlasts it is cut at its end",
         {{72, 0, 96}, {74, 96, 192}, {76, 1152, 1248}},
         {{{67, 96, 288}, {69, 288, 384}, {71, 384, 1200}}},
         {{72, 0, 96}, {74, 96, 192}, {69, 288, 384}, {71, 384, 1152}, {76, 1152, 1248}}},
        {"seven quarters are no silence", {{72, 0, 96}, {74, 768, 864}}, {{{67, 192, 576}}},
         {{72, 0, 96}, {74, 768, 864}}},
        {"the second chunk fills what the first leaves silent",
         {{72, 0, 96}, {72, 2400, 2496}},
         {{{79, 960, 1152}, {77, 1152, 1344}}, {{60, 192, 384}, {62, 384, 576}, {64, 1536, 1728}}},
         {{72, 0, 96}, {60, 192, 384}, {62, 384, 576}, {79, 960, 1152}, {77, 1152, 1344}, {64, 1536, 1728},
          {72, 2400, 2496}}},
        {"a silence at the start: an intro", {{74, 1920, 2016}}, {{{67, 0, 384}, {69, 384, 768}}},
         {{67, 0, 384}, {69, 384, 768}, {74, 1920, 2016}}},
        {"a silence at the end", {{72, 0, 96}}, {{{60, 96, 192}, {62, 960, 1152}}},
         {{72, 0, 96}, {60, 96, 192}, {62, 960, 1152}}},
        {"exactly eight quarters are a silence", {{72, 0, 96}, {72, 864, 960}}, {{{60, 96, 192}}},
         {{72, 0, 96}, {60, 96, 192}, {72, 864, 960}}},
        {"a tune of no notes is silent from the song's first note to its end", {},
         {{{60, 0, 96}, {62, 96, 192}}}, {{60, 0, 96}, {62, 96, 192}}},
        {"no chunk to fill from", {{72, 0, 96}, {72, 2400, 2496}}, {}, {{72, 0, 96}, {72, 2400, 2496}}},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(fill_silences(c.tune, c.fills, song_of(c), eight_quarters), c.filled) << c.what;
}

TEST(TuneFill, SilencesAreMeasuredFromTheSongsStartToItsEnd) {
    const Notes tune = {{72, 800, 900}, {74, 900, 1000}};
    EXPECT_EQ(tune_silences(tune, {0, 2000}, eight_quarters), (std::vector<SongStretch>{{0, 800}, {1000, 2000}}));
    EXPECT_EQ(tune_silences(tune, {100, 1767}, eight_quarters), (std::vector<SongStretch>{}));
    EXPECT_EQ(tune_silences({}, {5, 900}, eight_quarters), (std::vector<SongStretch>{{5, 900}}));
}

// Returns notes of `numbers`, a quarter each, one after the other from tick 0.
Notes line_of(const std::vector<int>& numbers) {
    Notes notes;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        notes.push_back({static_cast<std::uint8_t>(numbers[i]), 96 * i, 96 * i + 96});
    return notes;
}

TEST(Accompaniment, TheFirstReasonThatHoldsIsTheTunes) {
    const Notes arpeggio = line_of({67, 72, 76, 67, 72, 76, 67, 72, 76, 67, 72, 76});
    const Notes tune = line_of({64, 74, 71, 72, 67, 66, 69, 71});
    const Notes rag = line_of({86, 88, 84, 81, 83, 79, 81, 83, 84, 86});
    const struct {
        const char* what;
        Notes tune;
        std::size_t over_fifths;  // of its notes, those a fifth above the highest note under them
        Accompaniment reason;
    } cases[] = {
        {"the notes of a chord in turn", arpeggio, 0, Accompaniment::broken_chords},
        {"over a fifth below", tune, 8, Accompaniment::fifths},
        {"over a fifth below at half the notes", tune, 4, Accompaniment::fifths},
        {"over a fifth below at fewer", tune, 3, Accompaniment::none},
        {"one low note", line_of({51, 51, 51, 51}), 0, Accompaniment::low_register},
        {"one low note over fifths", line_of({51, 51, 51, 51}), 4, Accompaniment::low_register},
        {"two notes, high", line_of({72, 74, 72, 74}), 0, Accompaniment::two_notes},
        {"no notes", {}, 0, Accompaniment::two_notes},
        {"a mean of 55 is not low", line_of({54, 56, 55}), 0, Accompaniment::none},
        {"a rag's right hand", rag, 0, Accompaniment::none},
        {"three notes are too few for a broken chord", line_of({60, 67, 76}), 0, Accompaniment::none},
    };
    for (const auto& c : cases) EXPECT_EQ(accompaniment_of(c.tune, c.over_fifths), c.reason) << c.what;
}

}  // namespace
