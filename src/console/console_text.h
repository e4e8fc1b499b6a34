// The character sets of the console: code page 437, and UTF-8 on a UTF-8 terminal.
//
// The programs' texts are written in code page 437, as a DOS console shows
// them. On a terminal whose locale speaks UTF-8 those bytes would be
// garbage, so there the programs' own texts are converted (console.h).
#pragma once

#include <cstdio>
#include <string>

// True when `stream` is a terminal and the locale's character set is UTF-8.
bool speaks_utf8(std::FILE* stream);

// Returns `text`, in code page 437, in UTF-8.
std::string utf8_from_cp437(const char* text);

// Returns `c` with the ASCII letters A to Z in lower case, whatever the locale says.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
