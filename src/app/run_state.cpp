#include "app/run_state.h"

#include <cstdarg>

// Large enough that a dump reaches the console in few writes, small enough
// to stay a fixed part of the run's memory.
static constexpr std::size_t console_buffer_size = 1 << 20;

void open_run_state(RunState& run, std::FILE* console) {
    console_open(run.console, console, console_buffer_size, ConsoleUse::listing);
    out_open(run.snd, nullptr, 0);
}

void diag_printf(RunState& run, const char* format, ...) {
    if (!diag_on(run)) return;
    std::va_list args;
    va_start(args, format);
    say_vformat(run.console, format, args);
    va_end(args);
}

void diag_end_open_line(RunState& run) {
    if (diag_on(run) && out_last_char(run.console.out) != '\n') out_char(run.console.out, '\n');
}

void console_printf(RunState& run, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_vformat(run.console, format, args);
    va_end(args);
}
