// Channel events: every event that is neither SysEx nor meta.
#pragma once

#include <cstddef>
#include <cstdint>

// The size of the longest channel event: a note, a controller, a pitch wheel change.
inline constexpr std::ptrdiff_t max_channel_event_size = 3;

// Returns the size in bytes, status included, of the event with status byte
// `status`; 1 for a byte that names no channel event (a data byte among them).
std::uint16_t channel_event_size(std::uint8_t status);

// Handles the event at `event` (all channel_event_size bytes of it present):
// prints its diagnostic line, passes notes to the converter, returns its size.
std::uint16_t handle_channel_event(const std::uint8_t* event);
