#include "app/run_state.h"

#include <cstdarg>

RunState run_state;

// Large enough that a dump reaches the console in few writes, small enough
// to stay a fixed part of the run's memory.
static constexpr std::size_t console_buffer_size = 1 << 20;

void reset_run_state(std::FILE* console) {
    run_state.options = Options{};
    run_state.conversion = ConverterSettings{};
    run_state.ticks = 0;
    run_state.chunk_start = 0;
    run_state.note_path = NotePath::converter;
    run_state.following_tempo = false;
    run_state.converter = ConverterState{};
    run_state.melody = MelodyState{};
    console_open(run_state.console, console, console_buffer_size);
    out_open(run_state.snd, nullptr, run_state.snd.capacity);
}

void diag_printf(const char* format, ...) {
    if (!diag_on()) return;
    std::va_list args;
    va_start(args, format);
    say_vformat(run_state.console, format, args);
    va_end(args);
}

void diag_end_open_line() {
    if (diag_on() && out_last_char(run_state.console) != '\n') out_char(run_state.console, '\n');
}

void console_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_vformat(run_state.console, format, args);
    va_end(args);
}
