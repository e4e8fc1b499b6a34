// The console report of meta events: texts in listing mode, every event in
// diagnostic mode.
#pragma once

#include <cstdint>

// Prints the meta event's name; `from_type` points at its type byte, and for
// the tempo, time-signature and key-signature types the bytes up to
// from_type[4] (tempo) or from_type[3] (the other two) must be present.
void report_meta_name(std::uint8_t type, const std::uint8_t* from_type);

// Prints the meta event's data: hexadecimal, and the texts as characters.
void report_meta_data(std::uint8_t type, const std::uint8_t* data, std::uint32_t length);

// Returns the value of a Set Tempo event whose type byte is at `from_type`,
// read as its report reads it: the 24-bit number in from_type[2..4],
// microseconds a quarter note.
std::uint32_t tempo_value(const std::uint8_t* from_type);

// Returns how many bytes, from the type byte on, report_meta_name reads.
unsigned meta_name_bytes(std::uint8_t type);
