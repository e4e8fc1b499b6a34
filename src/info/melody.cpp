#include "info/melody.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The first of General MIDI's sound effects, which run to the last program, counted from 0.
constexpr unsigned first_effect = 120;

// True when `a` has a higher mean note number than `b`; both have notes.
bool higher_mean(const ChunkSummary& a, const ChunkSummary& b) {
    return Uint128{a.pitch_sum} * b.notes > Uint128{b.pitch_sum} * a.notes;
}

// Returns the ticks from the first note-on of `chunk`, which has notes, to the last end of its notes.
std::uint64_t span(const ChunkSummary& chunk) { return chunk.last_end - chunk.first_start; }

// True when `a` comes before `b` in a name tier: the longer span, of equal ones the higher mean.
bool before_in_tier(const ChunkSummary& a, const ChunkSummary& b) {
    return span(a) != span(b) ? span(a) > span(b) : higher_mean(a, b);
}

// The ranking as it grows: the chunks placed so far, in order.
struct Ranking {
    const std::vector<ChunkSummary>& chunks;
    std::vector<std::size_t> order;
    std::vector<bool> placed;
};

// Places, behind the chunks placed so far, every chunk with notes not yet
// placed whose index `takes`, ordered by `before`, of equal ones the first.
template <class Takes, class Before>
void place(Ranking& r, Takes takes, Before before) {
    const std::size_t from = r.order.size();
    for (std::size_t i = 0; i < r.chunks.size(); ++i) {
        if (r.placed[i] || r.chunks[i].notes == 0 || !takes(i)) continue;
        r.order.push_back(i);
        r.placed[i] = true;
    }
    std::stable_sort(r.order.begin() + static_cast<std::ptrdiff_t>(from), r.order.end(),
                     [&](std::size_t a, std::size_t b) { return before(r.chunks[a], r.chunks[b]); });
}

// Returns, for every chunk, whether the lines and the quarter rule count it:
// those with notes that left_out() keeps, or all with notes when it keeps none.
std::vector<bool> counted_chunks(const std::vector<ChunkSummary>& chunks) {
    std::vector<bool> counted(chunks.size());
    bool any = false;
    for (std::size_t i = 0; i < chunks.size(); ++i) any |= counted[i] = chunks[i].notes > 0 && !left_out(chunks[i]);
    if (!any)
        for (std::size_t i = 0; i < chunks.size(); ++i) counted[i] = chunks[i].notes > 0;
    return counted;
}

// Places the chunks of name tier `tier`, of `tiers` by chunk: those with at
// least a quarter of the tier's most notes first.
void place_tier(Ranking& r, const std::vector<int>& tiers, int tier) {
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < r.chunks.size(); ++i)
        if (tiers[i] == tier) most = std::max(most, r.chunks[i].notes);
    place(r, [&](std::size_t i) { return tiers[i] == tier && Uint128{r.chunks[i].notes} * 4 >= most; }, before_in_tier);
    place(r, [&](std::size_t i) { return tiers[i] == tier; }, before_in_tier);
}

// Places the lines among the chunks `counted`: those of at least half the
// longest line's span first.
void place_lines(Ranking& r, const std::vector<bool>& counted, std::uint64_t most) {
    const auto line = [&](std::size_t i) { return counted[i] && !r.placed[i] && plays_a_line(r.chunks[i], most); };
    std::uint64_t longest = 0;
    for (std::size_t i = 0; i < r.chunks.size(); ++i)
        if (r.chunks[i].notes > 0 && line(i)) longest = std::max(longest, span(r.chunks[i]));
    place(r, [&](std::size_t i) { return line(i) && Uint128{span(r.chunks[i])} * 2 >= longest; }, higher_mean);
    place(r, line, higher_mean);
}

// Returns `name` with its ASCII letters in lower case.
std::string folded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = ascii_lower(c);
    return lower;
}

// True when `lower`, a name in lower case, holds a word of accompaniment.
bool holds_accompaniment(const std::string& lower) {
    return std::any_of(std::begin(accompaniment_words), std::end(accompaniment_words),
                       [&](const NameWord& word) { return holds(lower, word); });
}

}  // namespace

bool names_accompaniment(const std::string& name) { return holds_accompaniment(folded(name)); }

int name_tier(const std::string& name) {
    const std::string lower = folded(name);
    if (holds_accompaniment(lower)) return 0;
    for (const auto& word : melody_words)
        if (holds(lower, word.word)) return word.tier;
    return 0;
}

bool plays_a_line(const ChunkSummary& chunk, std::uint64_t most) {
    return Uint128{chunk.single_ticks} * 10 >= Uint128{chunk.sounding_ticks} * 9 &&
           Uint128{chunk.chord_starts} * 10 < Uint128{chunk.start_ticks} &&
           chunk.pitch_sum >= Uint128{chunk.notes} * lowest_melody_mean && Uint128{chunk.notes} * 16 >= most;
}

bool left_out(const ChunkSummary& chunk) {
    // The low seven bits, as the table names the program.
    return (chunk.first_note_program & 0x7fu) >= first_effect || chunk.distinct_notes < enough_note_numbers;
}

MelodyChoice choose_melody(const std::vector<ChunkSummary>& chunks) {
    Ranking r{chunks, {}, std::vector<bool>(chunks.size())};
    std::vector<int> tiers(chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) tiers[i] = name_tier(chunks[i].name);
    for (int tier = 1; tier <= 3; ++tier) place_tier(r, tiers, tier);
    const std::vector<bool> counted = counted_chunks(chunks);
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (counted[i]) most = std::max(most, chunks[i].notes);
    place_lines(r, counted, most);
    place(r, [&](std::size_t i) { return counted[i] && Uint128{chunks[i].notes} * 4 >= most; }, higher_mean);
    place(r, [](std::size_t) { return true; }, higher_mean);
    return {std::move(r.order)};
}
