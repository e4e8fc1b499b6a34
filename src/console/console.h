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
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "console/console_text.h"
#include "console/out_buffer.h"

// The two streams a program may show its texts on. The console is `out`,
// except in a run whose data goes to `out`: there it is `err`, so that the
// data stream holds the data alone.
struct ConsoleStreams {
    std::FILE* out;
    std::FILE* err;
};

// Attaches `console` to `sink`, its own texts in UTF-8 when `sink` is a
// terminal that speaks it. A file's texts go there in UTF-8, their control
// characters shown as characters of code page 437; on another terminal
// their bytes as they are, the control bytes as "?"; anywhere else their
// bytes as they are.
void console_open(OutBuffer& console, std::FILE* sink, std::size_t capacity);

// say_file_text's path for a console that does not write a file's bytes as they are.
void say_file_text_slow(OutBuffer& console, const char* bytes, std::size_t n);

// Writes the `n` bytes at `bytes`, a text taken from a file (a track's name,
// a copyright), in the form console.file_text says, and its control
// characters as console.file_controls says: a file's text is data, and
// never drives a terminal.
inline void say_file_text(OutBuffer& console, const char* bytes, std::size_t n) {
    if (console.file_text == FileText::as_they_are && console.file_controls == ControlBytes::as_they_are)
        return out_write(console, bytes, n);
    say_file_text_slow(console, bytes, n);
}

// True when the output path `output` (null for none) names the file open as
// `out`: "/dev/stdout", "/proc/self/fd/1", a link to them, or the file that
// standard output was sent to. Data written there would be mixed with the
// console.
bool is_console_output(const char* output, std::FILE* out);

// Flushes the console; when any write to it failed, says so in one line on
// `err`, the only channel left, and returns false.
bool console_close(OutBuffer& console, std::FILE* err);

// An own text passed to say() as an argument of a message (a reason, a
// word of the program's): converted like the format. Any other "%s"
// argument is written as it is.
struct Own {
    const char* text;
};
inline Own own(const char* text) { return {text}; }

// say()'s path for a console that takes its own texts in UTF-8.
void say_utf8(OutBuffer& console, const char* text);

// Writes the own text `text`, no format applied.
inline void say(OutBuffer& console, const char* text) {
    if (console.utf8_texts) return say_utf8(console, text);
    out_str(console, text);
}

// Formats the own text `format` as printf does, with arguments that are not
// own texts; the format converted first on a UTF-8 console.
void say_format(OutBuffer& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_vformat(OutBuffer& console, const char* format, std::va_list args);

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
void say_with(OutBuffer& console, const char* format, std::index_sequence<I...>, Args... args) {
    std::array<std::string, sizeof...(Args)> kept;
    say_format(console, format, printf_argument(args, console.utf8_texts, kept[I])...);
}
}  // namespace console_detail

// Formats the own text `format` with `args`, of which own() texts are converted like the format.
template <class... Args>
void say(OutBuffer& console, const char* format, Args... args) {
    console_detail::say_with(console, format, std::index_sequence_for<Args...>{}, args...);
}
