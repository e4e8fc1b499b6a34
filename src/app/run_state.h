// The process-wide state of one run, and the diagnostic channel.
//
// Every run starts with reset_run_state(), so a test or a fuzzer can drive
// many runs in one process. The counters keep their fixed widths: the tick
// counter and every span taken from it wrap modulo 2^32.
#pragma once

#include <cstdint>
#include <memory>

#include "app/chunk_reader.h"
#include "app/options.h"
#include "console/console.h"
#include "snd/melody_converter.h"
#include "snd/note_converter.h"

// Where the note events of the chunk being walked go.
enum class NotePath : std::uint8_t {
    none,       // nowhere: nothing they do can reach the SND file any more
    converter,  // the default converter, whose state moves on through every chunk up to the one to convert
    melody,     // the melody converter: the chunk to convert, in melody mode
};

struct RunState {
    Options options;
    // The division of the header chunk, whether the chunk being walked is the
    // one to convert, and the options the converters read.
    ConverterSettings conversion;
    std::uint64_t ticks = 0;         // sum of every delta time read in the run, in 64 bits
    std::uint64_t chunk_start = 0;   // `ticks` where the chunk being walked began
    NotePath note_path = NotePath::converter;
    bool following_tempo = false;    // melody mode: the chunk's tempo can still time the tune
    ConverterState converter;
    MelodyState melody;
    OutBuffer console;
    OutBuffer snd;                   // open only when an output path was given
    ChunkReader midi;
};

extern RunState run_state;

// The tick counter: the run's ticks modulo 2^32, from which every span is taken.
inline std::uint32_t tick_counter() { return static_cast<std::uint32_t>(run_state.ticks); }

// Ticks since the chunk being walked began, in 64 bits: melody mode's time,
// which a chunk longer than 2^32 ticks does not turn back.
inline std::uint64_t chunk_time() { return run_state.ticks - run_state.chunk_start; }

// Where melody mode writes the run's tune.
inline TuneOutput tune_output() { return {run_state.snd, run_state.conversion.max_pause}; }

// Empties the state for a new run writing its console text to `console`.
void reset_run_state(std::FILE* console);

// Prints through printf formatting when diagnostic mode is on; else nothing.
void diag_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The hot diagnostic formats, byte for byte as diag_printf would print them.
inline bool diag_on() { return run_state.options.diagnostic_mode; }
inline void diag_str(const char* text) { if (diag_on()) say(run_state.console, text); }
inline void diag_write(const char* bytes, std::size_t n) { if (diag_on()) out_write(run_state.console, bytes, n); }
inline void diag_short(const ShortText& text) { if (diag_on()) out_short(run_state.console, text); }
inline void diag_varlen_echo(std::uint32_t value) {  // "%8ld | " of the value as a signed 32-bit number
    if (diag_on()) out_int_right8_bar(run_state.console, static_cast<std::int32_t>(value));
}
inline void diag_hex(std::uint8_t byte) { if (diag_on()) out_hex_space(run_state.console, byte); }      // "%x "
inline void diag_hex02(std::uint8_t byte) { if (diag_on()) out_hex02_space(run_state.console, byte); }  // "%02x "

// Ends a diagnostic line left open (after a SysEx echo or a cut-off event).
void diag_end_open_line();

// Prints to the console whatever the mode.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void console_str(const char* text) { say(run_state.console, text); }
