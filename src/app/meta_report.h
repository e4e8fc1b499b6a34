// The console report of meta events: texts in listing mode, every event in
// diagnostic mode.
#pragma once

#include <cstdint>

struct RunState;

// Prints the meta event's name; `from_type` points at its type byte, and for
// the tempo, time-signature and key-signature types the bytes up to
// from_type[4] (tempo) or from_type[3] (the other two) must be present.
void report_meta_name(RunState& run, std::uint8_t type, const std::uint8_t* from_type);

// Prints the meta event's data: hexadecimal, and the texts as characters.
void report_meta_data(RunState& run, std::uint8_t type, const std::uint8_t* data, std::uint32_t length);

// Returns how many bytes, from the type byte on, report_meta_name reads.
unsigned meta_name_bytes(std::uint8_t type);
