/*
 * Finds the gaps in a tune and offers them to the fills in turn, each pass handing on only what it
 * leaves silent. The same gap search serves the tune within the song and a fill's notes within one
 * silence.
 */
#include "snd/tune_fill.h"

#include <algorithm>

std::vector<SongStretch> tune_silences(const std::vector<KeptNote>& tune, SongStretch song, std::uint64_t shortest) {
    std::vector<SongStretch> silences;
    std::uint64_t quiet_from = song.from;
    const auto close_silence = [&](std::uint64_t to) {
        // The first test keeps the unsigned subtraction from wrapping, as when the last note
        // outlasts the song. With song 0 to 100 and shortest 20, notes 10-30 and 60-70 leave 30-60
        // and 70-100; 0-10 is too short.
        if (to > quiet_from && to - quiet_from >= shortest) silences.push_back({quiet_from, to});
    };
    for (const KeptNote& note : tune) {
        if (note.end <= song.from || note.start >= song.to) continue;
        close_silence(note.start);
        quiet_from = std::max(quiet_from, note.end);
    }
    close_silence(song.to);
    return silences;
}

namespace {

// Returns the notes of `fill` that start inside `silence`, each cut at its end.
std::vector<KeptNote> notes_inside(const std::vector<KeptNote>& fill, SongStretch silence) {
    std::vector<KeptNote> inside;
    // A note already sounding when the silence begins is left out, not trimmed to fit.
    for (const KeptNote& note : fill)
        if (note.start >= silence.from && note.start < silence.to)
            inside.push_back({note.number, note.start, std::min(note.end, silence.to)});
    return inside;
}

}  // namespace

std::vector<KeptNote> fill_silences(const std::vector<KeptNote>& tune, const std::vector<std::vector<KeptNote>>& fills,
                                    SongStretch song, std::uint64_t shortest) {
    std::vector<KeptNote> filled = tune;
    // Without a note, the whole song is one silence, however short.
    std::vector<SongStretch> silences =
        !tune.empty() ? tune_silences(tune, song, shortest) : std::vector<SongStretch>{song};
    for (const std::vector<KeptNote>& fill : fills) {
        std::vector<SongStretch> still_silent;
        for (const SongStretch& silence : silences) {
            const std::vector<KeptNote> inside = notes_inside(fill, silence);
            filled.insert(filled.end(), inside.begin(), inside.end());
            // Gaps around the added notes that are under shortest are dropped here, so no later
            // fill sees them.
            const std::vector<SongStretch> left = tune_silences(inside, silence, shortest);
            still_silent.insert(still_silent.end(), left.begin(), left.end());
        }
        silences = std::move(still_silent);
    }
    // Added notes were appended after the tune's own, so start order has to be restored.
    std::stable_sort(filled.begin(), filled.end(), [](const KeptNote& a, const KeptNote& b) { return a.start < b.start; });
    return filled;
}
