// The programs' own texts on the console: code page 437, or UTF-8 on a UTF-8 terminal.
//
// The texts are written in code page 437, as a DOS console shows them. On a
// terminal whose locale speaks UTF-8 those bytes would be garbage, so there
// the programs' own texts (fixed texts and format strings) are converted as
// they enter the console; paths from the command line and texts from a file
// are written as they are, whatever the console speaks.
#pragma once

#include <cstdio>
#include <string>

// True when `stream` is a terminal and the locale's character set is UTF-8.
bool speaks_utf8(std::FILE* stream);

// Returns `text`, in code page 437, in UTF-8.
std::string utf8_from_cp437(const char* text);

// A console stream and whether it takes the programs' own texts in UTF-8.
struct Console {
    std::FILE* stream;
    bool utf8;
};

// Returns `stream` as a console, its character set chosen by speaks_utf8.
inline Console console_of(std::FILE* stream) { return {stream, speaks_utf8(stream)}; }

// Prints the own text `format` (code page 437) with printf's arguments,
// the format converted first on a UTF-8 console.
void own_printf(const Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes the console; when any write to it failed, says so in one line on
// standard error, the only channel left, and returns false.
bool console_written(std::FILE* console);

// Says on standard error that the console could not be written.
void report_console_failure();
