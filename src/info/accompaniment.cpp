/*
 * Judges a tune by its note numbers and by a count of fifths that the caller brings. The tests
 * share no state and compare whole-number products, so no mean or share is rounded. The first that
 * holds decides: a bass on two notes counts as low.
 */
#include "info/accompaniment.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "info/melody.h"

namespace {

constexpr std::size_t fewest_numbers = 3;
constexpr int longest_step = 2;                 // semitones: a melody moves mostly by steps
constexpr std::size_t chord_span = 3;           // a broken chord repeats its notes every three

bool low_register(const std::vector<KeptNote>& tune) {
    std::uint64_t sum = 0;
    for (const KeptNote& note : tune) sum += note.number;
    // Notes 54 and 55 give 109 < 110, so low; a mean of exactly 55 is not.
    return sum < lowest_melody_mean * tune.size();
}

bool few_numbers(const std::vector<KeptNote>& tune) {
    std::array<bool, 256> played{};
    std::size_t numbers = 0;
    for (const KeptNote& note : tune) numbers += !std::exchange(played[note.number], true);
    return numbers < fewest_numbers;
}

bool broken_chords(const std::vector<KeptNote>& tune) {
    // Three notes could pass below on 0 >= 0, and fewer would wrap the unsigned difference.
    if (tune.size() <= chord_span) return false;
    std::size_t moves = 0, steps = 0, repeats = 0;
    for (std::size_t i = 1; i < tune.size(); ++i) {
        const int move = std::abs(tune[i].number - tune[i - 1].number);
        moves += move != 0;
        steps += move != 0 && move <= longest_step;
    }
    for (std::size_t i = chord_span; i < tune.size(); ++i) repeats += tune[i].number == tune[i - chord_span].number;
    // 60 64 67 60 64 67 makes 5 moves, no step and 3 repeats of 3: 0 < 5 and 30 >= 21, so true.
    return 10 * steps < moves && 10 * repeats >= 7 * (tune.size() - chord_span);
}

}  // namespace

Accompaniment accompaniment_of(const std::vector<KeptNote>& tune, std::size_t over_fifths) {
    if (tune.empty()) return Accompaniment::two_notes;
    if (low_register(tune)) return Accompaniment::low_register;
    if (few_numbers(tune)) return Accompaniment::two_notes;
    if (2 * over_fifths >= tune.size()) return Accompaniment::fifths;
    if (broken_chords(tune)) return Accompaniment::broken_chords;
    return Accompaniment::none;
}
