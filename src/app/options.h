// The command line: the options of a run and their parser.
#pragma once

#include <cstdint>
#include <vector>

struct Console;

struct Options {
    const char* input_path = nullptr;   // absent until "-i"
    const char* output_path = nullptr;  // absent until "-o"; without it nothing is converted
    std::int16_t track_number = 1;      // 0-based index of the chunk to convert
    std::int16_t max_pause = 0;         // floor of every pause value, 0 to 65
    bool chord_mode = false;            // write a held note at the next note-on
    bool melody_mode = false;           // write the top voice at full length, in the song's time
    std::vector<std::int16_t> fill_tracks;  // melody mode: the chunks whose tunes fill its silences, in order
    bool diagnostic_mode = false;       // dump every event; without it, list chunks and texts
};

// Listing mode, on exactly when diagnostic mode is off.
inline bool listing_mode(const Options& options) { return !options.diagnostic_mode; }

// How parsing the command line ended: the options to run with, a bad
// command line, or a call for the usage text (-h, --help).
enum class ParseResult { ok, usage, bad_max_pause, help };

// Reads a decimal value as atoi does on a 16-bit machine: blanks and tabs
// skipped, one sign, digits to the first non-digit wrapping in 32 bits,
// and the low 16 bits kept as a signed number.
std::int16_t parse_decimal(const char* text);

// Reads the list of chunk numbers `text` ("7,1"), each as parse_decimal()
// reads it; an absent text, as -t takes it, is one 0.
std::vector<std::int16_t> parse_track_list(const char* text);

// Parses argv[1..argc-1] into `options`. On anything but `ok` the caller
// shows the usage text; an argument without "-" or "/" is printed to
// `console` first. Chunks to fill from are an option of melody mode alone,
// whichever comes first.
ParseResult parse_options(int argc, const char* const* argv, Options& options, Console& console);

// Prints the usage text.
void print_usage(Console& console);
