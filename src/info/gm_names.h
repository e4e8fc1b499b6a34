// The instrument names of the General MIDI standard's programs.
#pragma once

#include <cstdint>

// Returns the General MIDI name of program `program` (0 to 127, the byte of
// a program change; the top bit, which no program has, is ignored).
const char* gm_program_name(std::uint8_t program);
