#include "info/accompaniment.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <utility>

namespace {

constexpr std::uint64_t lowest_mean = 55;       // G3: a melody's mean lies at or above it
constexpr std::size_t fewest_numbers = 3;
constexpr int fifth = 7;                        // semitones
constexpr int longest_step = 2;                 // semitones: a melody moves mostly by steps
constexpr std::size_t chord_span = 3;           // a broken chord repeats its notes every three

bool low_register(const std::vector<KeptNote>& tune) {
    std::uint64_t sum = 0;
    for (const KeptNote& note : tune) sum += note.number;
    return sum < lowest_mean * tune.size();
}

bool few_numbers(const std::vector<KeptNote>& tune) {
    std::array<bool, 256> played{};
    std::size_t numbers = 0;
    for (const KeptNote& note : tune) numbers += !std::exchange(played[note.number], true);
    return numbers < fewest_numbers;
}

// Returns, for every note of `tune`, the highest number of `chunk_notes`
// below it that sounds at its start; -1 where none does. The tune's notes
// come in the order they start.
std::vector<int> highest_under(const std::vector<KeptNote>& tune, std::vector<KeptNote> chunk_notes) {
    std::sort(chunk_notes.begin(), chunk_notes.end(),
              [](const KeptNote& a, const KeptNote& b) { return a.start < b.start; });
    std::array<std::uint32_t, 256> sounding{};
    using End = std::pair<std::uint64_t, std::uint8_t>;  // when a sounding note ends, and its number
    std::priority_queue<End, std::vector<End>, std::greater<>> ends;
    std::vector<int> under;
    std::size_t next = 0;
    for (const KeptNote& note : tune) {
        for (; next < chunk_notes.size() && chunk_notes[next].start <= note.start; ++next) {
            const KeptNote& started = chunk_notes[next];
            if (started.end <= note.start) continue;
            ++sounding[started.number];
            ends.push({started.end, started.number});
        }
        for (; !ends.empty() && ends.top().first <= note.start; ends.pop()) --sounding[ends.top().second];
        int highest = note.number - 1;
        while (highest >= 0 && sounding[static_cast<std::size_t>(highest)] == 0) --highest;
        under.push_back(highest);
    }
    return under;
}

bool over_fifths(const std::vector<KeptNote>& tune, const std::vector<KeptNote>& chunk_notes) {
    const std::vector<int> under = highest_under(tune, chunk_notes);
    std::size_t fifths = 0;
    for (std::size_t i = 0; i < tune.size(); ++i) fifths += under[i] == tune[i].number - fifth;
    return 2 * fifths >= tune.size();
}

bool broken_chords(const std::vector<KeptNote>& tune) {
    if (tune.size() <= chord_span) return false;
    std::size_t moves = 0, steps = 0, repeats = 0;
    for (std::size_t i = 1; i < tune.size(); ++i) {
        const int move = std::abs(tune[i].number - tune[i - 1].number);
        moves += move != 0;
        steps += move != 0 && move <= longest_step;
    }
    for (std::size_t i = chord_span; i < tune.size(); ++i) repeats += tune[i].number == tune[i - chord_span].number;
    return 10 * steps < moves && 10 * repeats >= 7 * (tune.size() - chord_span);
}

}  // namespace

Accompaniment accompaniment_of(const std::vector<KeptNote>& tune, const std::vector<KeptNote>& chunk_notes) {
    if (tune.empty()) return Accompaniment::two_notes;
    if (low_register(tune)) return Accompaniment::low_register;
    if (few_numbers(tune)) return Accompaniment::two_notes;
    if (over_fifths(tune, chunk_notes)) return Accompaniment::fifths;
    if (broken_chords(tune)) return Accompaniment::broken_chords;
    return Accompaniment::none;
}
