#include "info/tempo_map.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

#include "info/packed_ticks.h"
#include "midi/numbers.h"

namespace {

constexpr std::size_t tempo_bytes = 3;

// Writes `tempo` into the 3 bytes at `at`.
void put_tempo(std::uint8_t* at, std::uint32_t tempo) {
    at[0] = static_cast<std::uint8_t>(tempo >> 16);
    at[1] = static_cast<std::uint8_t>(tempo >> 8);
    at[2] = static_cast<std::uint8_t>(tempo);
}

// Reads the changes of one run in order.
struct TempoCursor {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::uint64_t time = 0;  // of the change read last
    std::uint32_t tempo = 0;
};

// Returns a cursor before the first change of run `index`.
TempoCursor cursor_of(const TempoMap& map, std::size_t index) {
    const std::size_t end = index + 1 < map.runs.size() ? map.runs[index + 1].begin : map.packed.size();
    return {map.packed.data() + map.runs[index].begin, map.packed.data() + end};
}

// Reads the next change of the cursor's run; false at its end.
bool next_change(TempoCursor& c) {
    if (c.at == c.end) return false;
    c.time += read_ticks(c.at);
    c.tempo = read_be24(c.at);
    c.at += tempo_bytes;
    return true;
}

}  // namespace

void add_tempo(TempoMap& map, std::size_t chunk, std::uint64_t time, std::uint32_t tempo) {
    if (map.first == 0) map.first = tempo;
    if (map.runs.empty() || map.runs.back().chunk != chunk) {
        map.runs.push_back({chunk, map.packed.size()});
        map.last_time = 0;
    } else if (time == map.last_time) {
        return put_tempo(map.packed.data() + map.packed.size() - tempo_bytes, tempo);
    }
    append_ticks(map.packed, time - map.last_time);
    map.packed.resize(map.packed.size() + tempo_bytes);
    put_tempo(map.packed.data() + map.packed.size() - tempo_bytes, tempo);
    map.last_time = time;
}

std::uint32_t first_tempo(const TempoMap& map, std::size_t last_chunk) {
    return !map.runs.empty() && map.runs[0].chunk <= last_chunk ? map.first : default_tempo;
}

std::uint32_t tempo_at(const TempoMap& map, std::size_t last_chunk, std::uint64_t x) {
    std::uint32_t tempo = 0;
    std::uint64_t latest = 0;
    for (std::size_t run = 0; run < map.runs.size() && map.runs[run].chunk <= last_chunk; ++run) {
        TempoCursor c = cursor_of(map, run);
        // A run's ticks rise: its last change at or before x is its latest there.
        while (next_change(c) && c.time <= x)
            if (tempo == 0 || c.time >= latest) {
                latest = c.time;
                tempo = c.tempo;
            }
    }
    return tempo != 0 ? tempo : first_tempo(map, last_chunk);
}

void for_each_change(const TempoMap& map, std::size_t last_chunk,
                     const std::function<void(std::uint64_t, std::uint32_t)>& take) {
    for (std::size_t run = 0; run < map.runs.size() && map.runs[run].chunk <= last_chunk; ++run)
        for (TempoCursor c = cursor_of(map, run); next_change(c);) take(c.time, c.tempo);
}

std::vector<Uint128> song_times(const TempoMap& map, const std::vector<std::uint64_t>& ticks) {
    std::vector<std::size_t> order(ticks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A tune's ticks come in order already: sorting them again took a twentieth
    // of tonvalo-info on the 16 MB file of four huge tracks.
    if (!std::is_sorted(ticks.begin(), ticks.end()))
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ticks[a] < ticks[b]; });
    // The runs merged by a heap of their next changes, the earliest on top; of
    // one tick the earlier chunk's first, so that the later one is in force.
    std::vector<TempoCursor> cursors;
    using Next = std::pair<std::uint64_t, std::size_t>;  // a run's next change: its time, the run
    std::vector<Next> heap;
    for (std::size_t run = 0; run < map.runs.size(); ++run) {
        cursors.push_back(cursor_of(map, run));
        if (next_change(cursors.back())) heap.emplace_back(cursors.back().time, run);
    }
    std::make_heap(heap.begin(), heap.end(), std::greater<>());
    std::vector<Uint128> times(ticks.size());
    Uint128 sum = 0;  // the song's time at tick `at`
    std::uint64_t at = 0;
    std::uint32_t tempo = first_tempo(map, every_chunk);
    std::size_t answered = 0;  // of `order`
    const auto answer_up_to = [&](std::uint64_t limit) {
        for (; answered < order.size() && ticks[order[answered]] <= limit; ++answered)
            times[order[answered]] = sum + Uint128{ticks[order[answered]] - at} * tempo;
    };
    while (!heap.empty() && answered < order.size()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        TempoCursor& change = cursors[heap.back().second];
        answer_up_to(change.time);
        sum += Uint128{change.time - at} * tempo;
        at = change.time;
        tempo = change.tempo;
        if (next_change(change)) {
            heap.back().first = change.time;
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        } else {
            heap.pop_back();
        }
    }
    answer_up_to(std::numeric_limits<std::uint64_t>::max());
    return times;
}
