/*
 * Gathers notes and tempo changes while the chunks are walked, and writes only in fill_write. Each
 * chunk's notes collect in fill.chunk; its end widens the song's bounds and copies out the notes
 * still needed, since the next start wipes that state.
 */
#include "snd/melody_fill.h"

#include <algorithm>

void fill_open(FillState& fill, std::size_t fill_count) { fill.fills.assign(fill_count, {}); }

void fill_tempo(FillState& fill, std::uint64_t now, std::uint32_t tempo) { tune_earlier_tempo(fill.writer, now, tempo); }

void fill_chunk_start(FillState& fill, std::uint16_t division) {
    fill.chunk = MelodyState{};
    fill.chunk.collecting = true;
    melody_chunk_start(fill.chunk, division);
}

void fill_chunk_end(FillState& fill, const TuneOutput& out, std::uint64_t now, std::int32_t index,
                    std::int32_t track, const std::vector<std::int16_t>& fill_tracks) {
    melody_chunk_end(fill.chunk, out, now);
    MelodyState& m = fill.chunk;
    if (m.first_start != no_tick)
        fill.song = {std::min(fill.song.from, m.first_start), std::max(fill.song.to, m.last_end)};
    // Returning here keeps the converted chunk from filling itself, even if fill_tracks lists it.
    if (index == track) {
        fill.tune = m.kept_notes;
        return;
    }
    for (std::size_t i = 0; i < fill_tracks.size(); ++i)
        if (fill_tracks[i] == index) fill.fills[i] = m.kept_notes;
}

void fill_write(FillState& fill, const TuneOutput& out, std::uint16_t division) {
    const std::uint64_t quarter = division != 0 ? division : 1u;
    const SongStretch song = fill.song.from == no_tick ? SongStretch{} : fill.song;
    // Sorts every chunk's tempo changes by time and rewinds the clock, so it must follow the last
    // fill_tempo.
    tune_chunk_start(fill.writer, division);
    for (const KeptNote& note : fill_silences(fill.tune, fill.fills, song, silence_quarters * quarter))
        write_tune_note(fill.writer, out, note);
}
