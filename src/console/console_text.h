// The character sets of the console: code page 437, and UTF-8 on a UTF-8 terminal.
//
// The programs' texts are written in code page 437, as a DOS console shows
// them. On a terminal whose locale speaks UTF-8 those bytes would be
// garbage, so there the programs' own texts are converted (console.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// True when `stream` is a terminal.
bool is_terminal(std::FILE* stream);

// Takes the character set of the environment's locale as the program's
// (setlocale of LC_CTYPE); returns true when it is UTF-8 or, where the
// locale cannot be set (one that is not installed), when the first of
// LC_ALL, LC_CTYPE and LANG that is set names UTF-8 ("UTF-8", "utf8", in
// any case).
bool adopt_locale_character_set();

// Returns `text`, in code page 437, in UTF-8.
std::string utf8_from_cp437(const char* text);

// True for the bytes that drive a terminal: 0x00 to 0x1F and 0x7F.
inline bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// True for the characters that drive a terminal: 0x00 to 0x1F, 0x7F, and
// 0x80 to 0x9F, which a terminal may take in UTF-8 as it takes the others.
inline bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// True when the `n` bytes at `bytes` are well-formed UTF-8: no byte above
// 0x7F outside its sequence, no sequence longer than it must be, no
// surrogate, nothing above 0x10FFFF.
bool is_utf8(const char* bytes, std::size_t n);

// Returns the character at `at` of well-formed UTF-8 text and moves `at` behind it.
char32_t next_utf8_character(const unsigned char*& at);

// Appends the character `c` (at most 0x10FFFF) to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);

// Returns the byte, 0x20 to 0xFF, that shows the character `c` in code page
// 437, or '?' where it has none; `c` is no control character.
char cp437_byte(char32_t c);

// Appends the code page 437 character of control byte `byte` to `out`, in
// UTF-8: a smiley for 0x01, an arrow for 0x1B, a house for 0x7F.
void append_control_glyph(std::string& out, unsigned char byte);

// Returns `c` with the ASCII letters A to Z in lower case, whatever the locale says.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
