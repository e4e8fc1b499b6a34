// The state of one run of the converter, and the diagnostic channel.
//
// A run makes one RunState at its start and passes it by reference to every
// step that reads or changes it; nothing of it outlives the run, so a test
// or a fuzzer drives many runs in one process. The counters keep their
// fixed widths: the tick counter and every span taken from it wrap modulo
// 2^32.
#pragma once

#include <cstdint>
#include <memory>

#include "files/chunk_reader.h"
#include "app/options.h"
#include "console/console.h"
#include "snd/melody_converter.h"
#include "snd/melody_fill.h"
#include "snd/note_converter.h"

// Where the note events of the chunk being walked go.
enum class NotePath : std::uint8_t {
    none,       // nowhere: nothing they do can reach the SND file any more
    converter,  // the default converter, whose state moves on through every chunk up to the one to convert
    melody,     // the melody converter: the chunk to convert, in melody mode
    fill,       // melody mode with -f: every chunk's top voice, the tune written at the end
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
    FillState fill;                  // melody mode with -f
    Console console;
    OutBuffer snd;                   // open only when an output path was given
    ChunkReader midi;
};

// Readies `run`, made fresh, for a run writing its console text to `console`.
void open_run_state(RunState& run, std::FILE* console);

// The tick counter: the run's ticks modulo 2^32, from which every span is taken.
inline std::uint32_t tick_counter(const RunState& run) { return static_cast<std::uint32_t>(run.ticks); }

// Ticks since the chunk being walked began, in 64 bits: melody mode's time,
// which a chunk longer than 2^32 ticks does not turn back.
inline std::uint64_t chunk_time(const RunState& run) { return run.ticks - run.chunk_start; }

// Where melody mode writes the run's tune.
inline TuneOutput tune_output(RunState& run) { return {run.snd, run.conversion.max_pause}; }

// True when melody mode fills the tune's silences from other chunks (-f)
// into an SND file.
inline bool fills_tune(const RunState& run) {
    return run.options.melody_mode && !run.options.fill_tracks.empty() && run.snd.sink != nullptr;
}

// Prints through printf formatting when diagnostic mode is on; else nothing.
void diag_printf(RunState& run, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The hot diagnostic formats, byte for byte as diag_printf would print them.
inline bool diag_on(const RunState& run) { return run.options.diagnostic_mode; }
inline void diag_str(RunState& run, const char* text) { if (diag_on(run)) say(run.console, text); }
inline void diag_write(RunState& run, const char* bytes, std::size_t n) {
    if (diag_on(run)) out_write(run.console.out, bytes, n);
}
inline void diag_short(RunState& run, const ShortText& text) { if (diag_on(run)) out_short(run.console.out, text); }
inline void diag_varlen_echo(RunState& run, std::uint32_t value) {  // "%8ld | " of the value as a signed 32-bit number
    if (diag_on(run)) out_int_right8_bar(run.console.out, static_cast<std::int32_t>(value));
}
inline void diag_hex(RunState& run, std::uint8_t byte) { if (diag_on(run)) out_hex_space(run.console.out, byte); }  // "%x "
inline void diag_hex02(RunState& run, std::uint8_t byte) {  // "%02x "
    if (diag_on(run)) out_hex02_space(run.console.out, byte);
}

// Ends a diagnostic line left open (after a SysEx echo or a cut-off event).
void diag_end_open_line(RunState& run);

// Prints to the console whatever the mode.
void console_printf(RunState& run, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void console_str(RunState& run, const char* text) { say(run.console, text); }
