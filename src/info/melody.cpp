#include "info/melody.h"

#include <algorithm>
#include <string>

namespace {

// Products of a sum of note numbers (up to 2^40) and a count of notes (up to 2^32).
__extension__ typedef unsigned __int128 Wide;

constexpr const char* melody_words[] = {"melod", "lead", "solo", "vocal", "voice", "sing", "gesang", "stimme"};

// True when the chunk's name holds one of the melody words.
bool named_as_melody(const ChunkSummary& chunk) {
    std::string name = chunk.name;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::any_of(std::begin(melody_words), std::end(melody_words),
                       [&](const char* word) { return name.find(word) != std::string::npos; });
}

// True when `a` has a higher mean note number than `b`; both have notes.
bool higher_mean(const ChunkSummary& a, const ChunkSummary& b) {
    return Wide{a.pitch_sum} * b.notes > Wide{b.pitch_sum} * a.notes;
}

}  // namespace

std::optional<std::size_t> melody_chunk(const std::vector<ChunkSummary>& chunks) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].notes > 0 && named_as_melody(chunks[i])) candidates.push_back(i);
    if (candidates.empty())
        for (std::size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].notes > 0) candidates.push_back(i);
    if (candidates.empty()) return std::nullopt;
    std::uint64_t most = 0;
    for (std::size_t i : candidates) most = std::max(most, chunks[i].notes);
    std::optional<std::size_t> best;
    for (std::size_t i : candidates) {
        const bool enough = chunks[i].notes * 4 >= most;
        if (enough && (!best || higher_mean(chunks[i], chunks[*best]))) best = i;
    }
    return best;
}
