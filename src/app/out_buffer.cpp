/*
 * Collects text in memory and passes it to a FILE* in blocks. The formatters build their text
 * apart and append it through out_write, which turns to out_write_slow when the space left is too
 * small. out_open must come before the first write and out_flush after the last, as nothing else
 * empties a partly filled buffer. A failure stays recorded until the next out_open, so one check
 * at the end is enough.
 */
#include "app/out_buffer.h"

#include <algorithm>

void out_open(OutBuffer& out, std::FILE* sink, std::size_t capacity) {
    out.sink = sink;
    // An equal capacity keeps the old memory; bytes still waiting in it are dropped, not written.
    if (out.capacity != capacity) {
        out.data.reset(new char[capacity]);
        out.capacity = capacity;
    }
    out.used = 0;
    out.failed = false;
    out.flushed_last = '\n';
}

// Hands the buffered bytes to the sink without flushing the sink itself.
static void out_drain(OutBuffer& out) {
    if (out.used == 0) return;
    out.flushed_last = out.data[out.used - 1];
    if (out.sink == nullptr || std::fwrite(out.data.get(), 1, out.used, out.sink) != out.used)
        out.failed = true;
    // Emptied even after a failure, so that out_write_slow gets room and its loop ends.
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
        // With room for 10 bytes and 8 used, 5 new ones go in as 2, a drain, then 3. The capacity
        // must not be zero.
        if (out.used == out.capacity) out_drain(out);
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
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // A length of exactly 512 takes the other branch, because the closing NUL needs a byte too.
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

void out_int(OutBuffer& out, std::int64_t value, int width) {
    // The longest number takes 20 characters; a width above 24 would run past the front.
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    // Negated as unsigned, since the smallest int64_t has no positive counterpart.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    while (end - p < width) *--p = ' ';
    out_write(out, p, static_cast<std::size_t>(end - p));
}

static const char hex_digits[] = "0123456789abcdef";

void out_hex_space(OutBuffer& out, std::uint8_t byte) {
    char text[3];
    char* p = text;
    // No leading zero: 0x0a gives "a ", 0x3c gives "3c ".
    if (byte >= 0x10) *p++ = hex_digits[byte >> 4];
    *p++ = hex_digits[byte & 0x0f];
    *p++ = ' ';
    out_write(out, text, static_cast<std::size_t>(p - text));
}

void out_hex02_space(OutBuffer& out, std::uint8_t byte) {
    const char text[3] = {hex_digits[byte >> 4], hex_digits[byte & 0x0f], ' '};
    out_write(out, text, sizeof text);
}
