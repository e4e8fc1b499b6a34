#include "info/timing.h"

#include <algorithm>

#include "snd/tune_writer.h"

namespace {

constexpr std::uint64_t microseconds_a_second = 1'000'000;

}  // namespace

SongTiming time_chunks(const FileSurvey& survey) {
    SongTiming timing;
    timing.chunks.resize(survey.chunks.size());
    const std::uint16_t division = survey.header.division;
    if (division == 0 || is_smpte(division)) return timing;
    std::vector<std::uint64_t> ticks;  // the first start and the last end of every chunk with notes
    for (const ChunkSummary& chunk : survey.chunks)
        if (chunk.notes > 0) ticks.insert(ticks.end(), {chunk.first_start, chunk.last_end});
    const std::vector<Uint128> times = song_times(survey.tempo_map, ticks);
    for (std::size_t i = 0, next = 0; i < survey.chunks.size(); ++i) {
        if (survey.chunks[i].notes == 0) continue;
        const SongSpan span{times[next], times[next + 1]};
        next += 2;
        timing.chunks[i] = span;
        timing.song = timing.song ? SongSpan{std::min(timing.song->from, span.from), std::max(timing.song->to, span.to)}
                                  : span;
    }
    return timing;
}

std::string clock_text(Uint128 time, std::uint16_t division) {
    // Below 2^88 / 10^6 seconds: the minutes fit 64 bits.
    const Uint128 seconds = time / (Uint128{division} * microseconds_a_second);
    const auto minutes = static_cast<std::uint64_t>(seconds / 60);
    const auto rest = static_cast<unsigned>(seconds % 60);
    return std::to_string(minutes) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

bool lasts_less_than_half(const SongSpan& part, const SongSpan& whole) {
    // Doubling avoids the rounding of halving: 3 against 7 gives 6 < 7, true, where 7 / 2 would
    // give 3 < 3.
    return 2 * (part.to - part.from) < whole.to - whole.from;
}

std::uint32_t first_note_tempo(const FileSurvey& survey) {
    std::optional<std::uint64_t> first;
    for (const ChunkSummary& chunk : survey.chunks)
        if (chunk.notes > 0 && (!first || chunk.first_start < *first)) first = chunk.first_start;
    return first ? tempo_at(survey.tempo_map, every_chunk, *first) : first_tempo(survey.tempo_map, every_chunk);
}

std::uint32_t tune_tempo(const FileSurvey& survey, std::size_t last_chunk, std::optional<std::uint64_t> first_note) {
    const std::uint32_t first = first_tempo(survey.tempo_map, last_chunk);
    if (!first_note) return first;
    // Melody mode's own rule, over the changes as its walk meets them: the
    // chunks before the tune's in file order, its own behind them. The first
    // tempo met, in force before any change, leads them: the map keeps it
    // apart, as a change at the same tick of its chunk took its place there.
    TuneWriter writer;
    tune_earlier_tempo(writer, 0, first);
    for_each_change(survey.tempo_map, last_chunk,
                    [&](std::uint64_t time, std::uint32_t tempo) { tune_earlier_tempo(writer, time, tempo); });
    tune_chunk_start(writer, survey.header.division);
    return tune_reference(writer, *first_note);
}
