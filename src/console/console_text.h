// The character sets of the console: code page 437, and UTF-8 on a UTF-8 terminal.
//
// The programs' texts are written in code page 437, as a DOS console shows
// them. On a terminal whose locale speaks UTF-8 those bytes would be
// garbage, so there the programs' own texts are converted (console.h).
#pragma once

#include <cstdio>
#include <string>

// True when `stream` is a terminal.
bool is_terminal(std::FILE* stream);

// True when the locale's character set is UTF-8 or, where the locale cannot
// be set (one that is not installed), when the first of LC_ALL, LC_CTYPE and
// LANG that is set names UTF-8 ("UTF-8", "utf8", in any case).
bool locale_speaks_utf8();

// Returns `text`, in code page 437, in UTF-8.
std::string utf8_from_cp437(const char* text);

// True for the bytes that drive a terminal: 0x00 to 0x1F and 0x7F.
inline bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Appends the code page 437 character of control byte `byte` to `out`, in
// UTF-8: a smiley for 0x01, an arrow for 0x1B, a house for 0x7F.
void append_control_glyph(std::string& out, unsigned char byte);

// Returns `c` with the ASCII letters A to Z in lower case, whatever the locale says.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
