// What the path "-" names on a program's command line.
#pragma once

#include <cstdint>

enum class DashPath : std::uint8_t {
    standard_stream,  // the companions: standard input as the input, standard output as the output
    file_name,        // tonvalo: a file named "-"
};

// True when `path` is "-".
inline bool is_dash(const char* path) { return path != nullptr && path[0] == '-' && path[1] == '\0'; }
