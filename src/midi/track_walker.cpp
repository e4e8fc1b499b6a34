#include "midi/track_walker.h"

#include "app/run_state.h"
#include "midi/channel_events.h"
#include "midi/meta_report.h"
#include "midi/numbers.h"

namespace {

// Each step below takes the bytes behind the status byte (or, for a channel
// event, from the status byte on) and returns where the next event starts,
// or null when the event runs past `end`.

const std::uint8_t* skip_sysex(const std::uint8_t* p, const std::uint8_t* end) {
    diag_str("Sysex\n");
    std::uint32_t length;
    std::size_t count = read_varlen(p, end, &length);
    if (count == 0) return nullptr;
    p += count;
    if (length > static_cast<std::size_t>(end - p)) return nullptr;
    return p + length;
}

const std::uint8_t* walk_meta(const std::uint8_t* p, const std::uint8_t* end) {
    if (p == end) return nullptr;
    const std::uint8_t type = *p;
    if (meta_name_bytes(type) > static_cast<std::size_t>(end - p)) return nullptr;
    report_meta_name(type, p);
    std::uint32_t length;
    std::size_t count = read_varlen(p + 1, end, &length);
    if (count == 0) return nullptr;
    const std::uint8_t* data = p + 1 + count;
    if (length > static_cast<std::size_t>(end - data)) return nullptr;
    report_meta_data(type, data, length);
    return data + length;
}

const std::uint8_t* walk_channel_event(const std::uint8_t* p, const std::uint8_t* end) {
    // Only near the end of the chunk can an event not fit.
    if (end - p < max_channel_event_size && channel_event_size(*p) > end - p) return nullptr;
    return p + handle_channel_event(p);
}

const std::uint8_t* walk_event(const std::uint8_t* p, const std::uint8_t* end) {
    std::uint32_t delta;
    std::size_t count = read_varlen(p, end, &delta);
    if (count == 0) return nullptr;
    p += count;
    run_state.tick_counter += delta;
    if (p == end) return nullptr;
    switch (*p) {
    case 0xF0: return skip_sysex(p + 1, end);
    case 0xFF: return walk_meta(p + 1, end);
    default: return walk_channel_event(p, end);
    }
}

}  // namespace

// Kept out of line: inlined into the run, which the compiler takes for code
// that runs once, the walk was compiled as cold code and ran at two thirds
// of its speed.
[[gnu::noinline]] void walk_track(const std::uint8_t* data, std::uint32_t length) {
    const std::uint8_t* end = data + length;
    for (const std::uint8_t* p = data; p < end;) {
        p = walk_event(p, end);
        if (p == nullptr) {
            diag_end_open_line();
            return;
        }
    }
}
