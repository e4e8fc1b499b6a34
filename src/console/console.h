// The console of every program: where its texts go and how its own texts are written.
//
// The programs' own texts (fixed texts, formats, and the reasons and names
// they pass as arguments of a message) are code page 437, as a DOS console
// shows them; on a terminal that speaks UTF-8 they are converted as they
// enter the console. Every own text reaches the console through say(). Paths
// from the command line are written as they are, whatever the console
// speaks. A text from a file is UTF-8 where it is well-formed UTF-8 and
// Latin-1 where it is not, as most MIDI files write their names: on a UTF-8
// terminal it is written in UTF-8, and its control characters never reach
// the terminal (say_file_text).
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "console/console_text.h"
#include "files/out_buffer.h"

// The two streams a program may show its texts on. The console is `out`,
// except in a run whose data goes to `out`: there it is `err`, so that the
// data stream holds the data alone.
struct ConsoleStreams {
    std::FILE* out;
    std::FILE* err;
};

// How a console shows the control bytes (0x00 to 0x1F, 0x7F) of a text taken
// from a file, so that a file cannot drive the terminal.
enum class ControlBytes : std::uint8_t {
    as_they_are,   // not a terminal: the file's bytes, byte for byte
    cp437_glyphs,  // the code page 437 character of the byte, in UTF-8: a UTF-8 terminal
    question_marks,
};

// How a console writes the other characters of a text taken from a file,
// read as UTF-8 where it is well-formed UTF-8, else as Latin-1.
enum class FileText : std::uint8_t {
    as_they_are,  // the file's bytes, byte for byte
    utf8,         // a UTF-8 terminal
    cp437,        // one character set with the console's own texts: '?' for what code page 437 lacks
};

// A program's console: its buffered output, and how its own texts and a
// file's texts are written there.
struct Console {
    OutBuffer out;
    bool utf8_texts = false;  // its own texts go out in UTF-8, not code page 437
    ControlBytes file_controls = ControlBytes::as_they_are;
    FileText file_text = FileText::as_they_are;
};

// What a console shows beside the program's own texts, which decides how a
// file's texts are written there.
enum class ConsoleUse : std::uint8_t {
    // tonvalo's listing and dump: a file's texts as data, its bytes as
    // they are into a pipe or a file.
    listing,
    // a companion's report, read by people and by grep: one character set
    // with its own texts everywhere, a file's control characters as "?".
    report,
};

// Attaches `console` to `sink` for `use`, its own texts in UTF-8 when
// `sink` is a terminal that speaks it. A file's texts go there in UTF-8, the
// control characters of a listing shown as characters of code page 437, of
// a report as "?". Off a UTF-8 terminal a listing writes a file's bytes as
// they are, on a terminal its control bytes as "?"; a report writes them in
// code page 437, so that one conversion (iconv -f CP437) reads all of it.
void console_open(Console& console, std::FILE* sink, std::size_t capacity, ConsoleUse use);

// say_file_text's path for a console that does not write a file's bytes as they are.
void say_file_text_slow(Console& console, const char* bytes, std::size_t n);

// Writes the `n` bytes at `bytes`, a text taken from a file (a track's name,
// a copyright), in the form console.file_text says, and its control
// characters as console.file_controls says: a file's text is data, and
// never drives a terminal.
inline void say_file_text(Console& console, const char* bytes, std::size_t n) {
    if (console.file_text == FileText::as_they_are && console.file_controls == ControlBytes::as_they_are)
        return out_write(console.out, bytes, n);
    say_file_text_slow(console, bytes, n);
}

// True when the output path `output` (null for none) names the file open as
// `out`: "/dev/stdout", "/proc/self/fd/1", a link to them, or the file that
// standard output was sent to. Data written there would be mixed with the
// console.
bool is_console_output(const char* output, std::FILE* out);

// Flushes the console; when any write to it failed, says so in one line on
// `err`, the only channel left, and returns false.
bool console_close(Console& console, std::FILE* err);

// An own text passed to say() as an argument of a message (a reason, a
// word of the program's): converted like the format. Any other "%s"
// argument is written as it is.
struct Own {
    const char* text;
};
inline Own own(const char* text) { return {text}; }

// say()'s path for a console that takes its own texts in UTF-8.
void say_utf8(Console& console, const char* text);

// Writes the own text `text`, no format applied.
inline void say(Console& console, const char* text) {
    if (console.utf8_texts) return say_utf8(console, text);
    out_str(console.out, text);
}

// Formats the own text `format` as printf does, with arguments that are not
// own texts; the format converted first on a UTF-8 console.
void say_format(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_vformat(Console& console, const char* format, std::va_list args);

namespace console_detail {
// An argument of say() as printf takes it: an own text converted into `kept`.
template <class T>
T printf_argument(T value, bool, std::string&) { return value; }
inline const char* printf_argument(Own text, bool utf8, std::string& kept) {
    if (!utf8) return text.text;
    kept = utf8_from_cp437(text.text);
    return kept.c_str();
}

template <class... Args, std::size_t... I>
void say_with(Console& console, const char* format, std::index_sequence<I...>, Args... args) {
    std::array<std::string, sizeof...(Args)> kept;
    say_format(console, format, printf_argument(args, console.utf8_texts, kept[I])...);
}
}  // namespace console_detail

// Formats the own text `format` with `args`, of which own() texts are converted like the format.
template <class... Args>
void say(Console& console, const char* format, Args... args) {
    console_detail::say_with(console, format, std::index_sequence_for<Args...>{}, args...);
}
