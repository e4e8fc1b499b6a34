/*
 * Walks track data event by event to measure how far its whole events reach.
 */
#include "file_grammar.h"

std::optional<WholeEvents> whole_events(const std::uint8_t* data, std::size_t size) {
    TrackFault fault;
    TrackReading reading{data, data + size, fault};
    WholeEvents whole;
    for (const std::uint8_t* at = data; at < reading.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(reading, at, event);
        if (next == nullptr) break;
        // Overwritten at each step, so an end of track counts only when no whole event follows.
        whole = {static_cast<std::size_t>(next - data), is_end_of_track(event)};
        at = next;
    }
    // Any other stop keeps the events before it.
    if (fault.error == ReadError::no_status) return std::nullopt;
    return whole;
}
