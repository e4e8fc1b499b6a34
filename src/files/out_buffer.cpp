/*
 * Collects text in one memory block and hands it to the sink whenever the block fills or the
 * caller flushes. `used` marks where the next byte goes; the formatters either reserve room, write
 * in place and advance, or pass their text to out_write. A failed write is only remembered in
 * `failed`, so callers may keep appending and learn of it from out_flush. out_open must come
 * first, with a capacity above zero.
 */
#include "files/out_buffer.h"

#include <algorithm>

void out_open(OutBuffer& out, std::FILE* sink, std::size_t capacity) {
    out.sink = sink;
    // A block of the same size is kept. Bytes still waiting in it are dropped, so flush before
    // opening again.
    if (out.capacity != capacity) {
        out.data.reset(new char[capacity]);
        out.capacity = capacity;
    }
    out.used = 0;
    out.failed = false;
    out.flushed_last = '\n';
}

void out_drain(OutBuffer& out) {
    if (out.used == 0) return;
    // Saved before `used` is reset, so that out_last_char can still answer while the buffer is
    // empty.
    out.flushed_last = out.data[out.used - 1];
    if (out.sink == nullptr || std::fwrite(out.data.get(), 1, out.used, out.sink) != out.used)
        out.failed = true;
    // Emptied even after a failed write: the bytes are lost, but callers find room again.
    out.used = 0;
}

bool out_flush(OutBuffer& out) {
    out_drain(out);
    if (out.sink != nullptr && (std::fflush(out.sink) != 0 || std::ferror(out.sink)))
        out.failed = true;
    return !out.failed;
}

char out_last_char(const OutBuffer& out) {
    return out.used > 0 ? out.data[out.used - 1] : out.flushed_last;
}

void out_write_slow(OutBuffer& out, const char* bytes, std::size_t n) {
    while (n > 0) {
        if (out.used == out.capacity) out_drain(out);
        // Fills the room left before draining: with capacity 10, 8 used and 15 bytes to add, the
        // parts are 2, 10 and 3.
        std::size_t part = std::min(n, out.capacity - out.used);
        std::memcpy(out.data.get() + out.used, bytes, part);
        out.used += part;
        bytes += part;
        n -= part;
    }
}

void out_vprintf(OutBuffer& out, const char* format, std::va_list args) {
    char small[512];
    std::va_list again;
    // The first vsnprintf uses up `args`; a long text needs a second pass over the same arguments.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out_write(out, small, static_cast<std::size_t>(n));
    } else {
        // Only paths and option values from the command line get this long.
        std::unique_ptr<char[]> large(new char[static_cast<std::size_t>(n) + 1]);
        std::vsnprintf(large.get(), static_cast<std::size_t>(n) + 1, format, again);
        out_write(out, large.get(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

void out_printf(OutBuffer& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    out_vprintf(out, format, args);
    va_end(args);
}

// Writes the decimal digits of `magnitude` backwards, ending just before
// `end`; returns where the first digit went.
static char* put_digits_before(char* end, std::uint64_t magnitude) {
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

void out_int(OutBuffer& out, std::int64_t value, int width) {
    // Built right-aligned in the first half, then copied with one fixed-size
    // move of the widest text; the second half keeps that move in bounds.
    constexpr std::size_t widest = 24;
    char text[2 * widest];
    char* end = text + widest;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    char* p = put_digits_before(end, magnitude);
    if (value < 0) *--p = '-';
    while (end - p < width) *--p = ' ';
    // Copies 24 bytes but counts only the text: -42 in width 5 counts 5, and later output
    // overwrites the rest.
    std::memcpy(out_reserve(out, widest), p, widest);
    out_advance(out, static_cast<std::size_t>(end - p));
}

void out_int_right8_bar(OutBuffer& out, std::int32_t value) {
    if (value < 0 || value > 99999999) {
        out_int(out, value, 8);
        out_write(out, " | ", 3);
        return;
    }
    char* p = out_reserve(out, 11);
    std::memcpy(p, "         | ", 11);
    // Digits end before column 8, leaving the bar intact: 480 becomes five spaces, "480 | ".
    put_digits_before(p + 8, static_cast<std::uint32_t>(value));
    out_advance(out, 11);
}
