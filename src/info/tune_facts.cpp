#include "info/tune_facts.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "console/console_text.h"
#include "info/chunk_tune.h"
#include "info/melody.h"
#include "info/tempo_map.h"
#include "snd/tune_fill.h"

namespace {

// The song's notes from the first start of any chunk's to the last end.
SongStretch song_of(const FileSurvey& survey) {
    SongStretch song{~std::uint64_t{0}, 0};
    for (const ChunkSummary& chunk : survey.chunks)
        if (chunk.notes > 0) song = {std::min(song.from, chunk.first_start), std::max(song.to, chunk.last_end)};
    return song.from <= song.to ? song : SongStretch{};
}

// True when `tune` sounds in less than half of `song`'s time, through the
// tempo map. Its ticks go in rising, the song's around them.
bool misses_half(const std::vector<KeptNote>& tune, SongStretch song, const TempoMap& map) {
    std::vector<std::uint64_t> ticks = {song.from};
    for (const KeptNote& note : tune) ticks.insert(ticks.end(), {note.start, note.end});
    ticks.push_back(song.to);
    const std::vector<Uint128> times = song_times(map, ticks);
    Uint128 sounding = 0;
    for (std::size_t i = 1; i + 1 < times.size(); i += 2) sounding += times[i + 1] - times[i];
    return 2 * sounding < times.back() - times.front();
}

// Returns the notes of `tune` that start inside one of `silences`.
std::vector<KeptNote> starting_inside(const std::vector<KeptNote>& tune, const std::vector<SongStretch>& silences) {
    std::vector<KeptNote> inside;
    for (const KeptNote& note : tune)
        if (std::any_of(silences.begin(), silences.end(),
                        [&](SongStretch s) { return note.start >= s.from && note.start < s.to; }))
            inside.push_back(note);
    return inside;
}

// True when `notes` use at least fewest_fill_numbers note numbers.
bool enough_numbers(const std::vector<KeptNote>& notes) {
    std::array<bool, 256> used{};
    std::size_t numbers = 0;
    for (const KeptNote& note : notes) numbers += !std::exchange(used[note.number], true);
    return numbers >= fewest_fill_numbers;
}

// True when the name `name` says a chunk plays an accompaniment: a word of
// the name tiers, or "rhythm", in letters of any case.
bool accompaniment_name(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = ascii_lower(c);
    return names_accompaniment(name) || lower.find("rhythm") != std::string::npos;
}

}  // namespace

std::optional<TuneFacts> tune_facts(std::FILE* input, const FileSurvey& survey, const std::vector<std::size_t>& ranking) {
    const std::size_t melody = ranking.front();
    const std::optional<ChunkTune> tune = chunk_tune(input, survey, melody);
    if (!tune) return std::nullopt;
    TuneFacts facts;
    facts.accompaniment = accompaniment_of(tune->kept, tune->over_fifths);
    const SongStretch song = song_of(survey);
    const std::uint64_t quarter = survey.header.division != 0 ? survey.header.division : 1u;
    const std::uint64_t shortest = silence_quarters * quarter;
    std::vector<KeptNote> filled = tune->kept;
    if (misses_half(tune->kept, song, survey.tempo_map)) {
        const std::vector<SongStretch> silences =
            !tune->kept.empty() ? tune_silences(tune->kept, song, shortest) : std::vector<SongStretch>{song};
        for (std::size_t i = 1; i < ranking.size(); ++i) {
            const std::optional<ChunkTune> other = chunk_tune(input, survey, ranking[i]);
            if (!other) return std::nullopt;
            if (accompaniment_of(other->kept, other->over_fifths) != Accompaniment::none) continue;
            const std::vector<KeptNote> inside = starting_inside(other->kept, silences);
            if (inside.empty()) continue;
            if (enough_numbers(inside) && !accompaniment_name(survey.chunks[ranking[i]].name)) {
                facts.fill = ranking[i];
                filled = fill_silences(tune->kept, {other->kept}, song, shortest);
            }
            break;
        }
    }
    if (!filled.empty()) facts.first_note = filled.front().start;
    return facts;
}
