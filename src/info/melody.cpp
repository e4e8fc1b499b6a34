#include "info/melody.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/console_text.h"
#include "midi/numbers.h"

namespace {


// A word of a track name, in lower case, and whether it counts only at the start of a word.
struct NameWord {
    std::string_view text;
    bool word_start = false;
};

// The words that name a melody, by tier: the strongest first.
constexpr struct {
    NameWord word;
    int tier;
} melody_words[] = {{{"melod"}, 1},  {{"lead"}, 2},  {{"vocal"}, 2}, {{"sing", true}, 2},  {{"gesang"}, 2},
                    {{"stimme"}, 2}, {{"solo"}, 3},  {{"voice"}, 3}, {{"right", true}, 3}};

// The words that name an accompaniment, even beside a melody word: a choir
// pad ("Voice Oohs"), a second voice ("Vocal Backup"), strings.
constexpr NameWord accompaniment_words[] = {{"backup"}, {"harmony"}, {"oohs"},   {"aahs"},        {"echo"},
                                            {"doubl"},  {"string"},  {"chord"}, {"pad", true}, {"accomp"}};

// True when `name`, in lower case, holds `word` where it counts.
bool holds(const std::string& name, const NameWord& word) {
    for (std::size_t at = name.find(word.text); at != std::string::npos; at = name.find(word.text, at + 1))
        if (!word.word_start || at == 0 || name[at - 1] < 'a' || name[at - 1] > 'z') return true;
    return false;
}

// True when `a` has a higher mean note number than `b`; both have notes.
bool higher_mean(const ChunkSummary& a, const ChunkSummary& b) {
    return Uint128{a.pitch_sum} * b.notes > Uint128{b.pitch_sum} * a.notes;
}

// Returns the candidate with the highest mean note number, the first of
// equal ones; with `quarter_rule`, of those with at least a quarter as many
// notes as the candidate with the most. None without candidates.
std::optional<std::size_t> highest(const std::vector<ChunkSummary>& chunks, const std::vector<std::size_t>& candidates,
                                   bool quarter_rule) {
    std::uint64_t most = 0;
    for (std::size_t i : candidates) most = std::max(most, chunks[i].notes);
    std::optional<std::size_t> best;
    for (std::size_t i : candidates) {
        const bool enough = !quarter_rule || Uint128{chunks[i].notes} * 4 >= most;
        if (enough && (!best || higher_mean(chunks[i], chunks[*best]))) best = i;
    }
    return best;
}

}  // namespace

int name_tier(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = ascii_lower(c);
    const auto held = [&](const NameWord& word) { return holds(folded, word); };
    if (std::any_of(std::begin(accompaniment_words), std::end(accompaniment_words), held)) return 0;
    for (const auto& word : melody_words)
        if (held(word.word)) return word.tier;
    return 0;
}

bool plays_a_line(const ChunkSummary& chunk, std::uint64_t most) {
    return Uint128{chunk.single_ticks} * 10 >= Uint128{chunk.sounding_ticks} * 9 &&
           Uint128{chunk.chord_starts} * 10 < Uint128{chunk.start_ticks} &&
           chunk.pitch_sum >= Uint128{chunk.notes} * 55 && Uint128{chunk.notes} * 16 >= most;
}

std::optional<std::size_t> melody_chunk(const std::vector<ChunkSummary>& chunks) {
    std::array<std::vector<std::size_t>, 4> by_tier;  // the chunks with notes; tier 0 those of no tier
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].notes == 0) continue;
        by_tier[static_cast<std::size_t>(name_tier(chunks[i].name))].push_back(i);
        most = std::max(most, chunks[i].notes);
    }
    for (std::size_t tier = 1; tier < by_tier.size(); ++tier)
        if (!by_tier[tier].empty()) return highest(chunks, by_tier[tier], true);
    std::vector<std::size_t> lines;
    std::copy_if(by_tier[0].begin(), by_tier[0].end(), std::back_inserter(lines),
                 [&](std::size_t i) { return plays_a_line(chunks[i], most); });
    if (!lines.empty()) return highest(chunks, lines, false);
    return highest(chunks, by_tier[0], true);
}
