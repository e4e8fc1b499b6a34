// The walk through the events of one "MTrk" chunk.
#pragma once

#include <cstdint>

struct RunState;

// Walks the `length` bytes at `data` event by event: moves the tick counter
// on by every delta time, skips SysEx, reports meta events and hands every
// other event to the channel-event handler. Never reads past data + length:
// the walk ends at the first event that does not fit.
void walk_track(RunState& run, const std::uint8_t* data, std::uint32_t length);
