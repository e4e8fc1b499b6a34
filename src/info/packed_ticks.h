// Ticks kept packed where a file may hold millions of events to remember
// until its end (tempo and program changes): the ticks since the event kept
// before, 7 bits a byte, the lowest first, the top bit set in all but the
// last, so that a few ticks take one byte.
#pragma once

#include <cstdint>
#include <vector>

// Appends `ticks` packed.
inline void append_ticks(std::vector<std::uint8_t>& packed, std::uint64_t ticks) {
    for (; ticks >= 0x80; ticks >>= 7) packed.push_back(static_cast<std::uint8_t>(ticks | 0x80));
    packed.push_back(static_cast<std::uint8_t>(ticks));
}

// Returns the ticks packed at `at`, which append_ticks() wrote, and moves `at` behind them.
inline std::uint64_t read_ticks(const std::uint8_t*& at) {
    std::uint64_t ticks = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        ticks |= std::uint64_t{byte & 0x7fu} << shift;
        if (byte < 0x80) return ticks;
    }
}
