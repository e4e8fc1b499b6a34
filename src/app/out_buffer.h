// Buffered text output with a small formatter for the hot number formats.
//
// The console and the SND file both go through an OutBuffer: bytes collect in
// memory and reach the FILE* sink in large blocks, so a dump of millions of
// events costs one fwrite per megabyte instead of one printf per fragment.
// Every out_* function produces exactly the bytes of the printf conversion
// named beside it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

struct OutBuffer {
    std::FILE* sink = nullptr;
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool failed = false;          // a write to the sink failed; sticky
    char flushed_last = '\n';     // the last byte already handed to the sink
};

// Attaches the buffer to `sink` with room for `capacity` bytes, emptying it.
void out_open(OutBuffer& out, std::FILE* sink, std::size_t capacity);
// Hands every buffered byte to the sink and flushes it; false if any write failed.
bool out_flush(OutBuffer& out);
// Returns the last byte ever written, or '\n' when nothing was.
char out_last_char(const OutBuffer& out);
// Appends a formatted text; for the cold paths (banner, errors, chunk lines).
void out_printf(OutBuffer& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void out_vprintf(OutBuffer& out, const char* format, std::va_list args);
// Appends `value` in decimal, right-aligned in `width` ("%d", "%8ld", "%2u").
void out_int(OutBuffer& out, std::int64_t value, int width = 0);
// Appends `byte` in lower-case hexadecimal and a space ("%x ").
void out_hex_space(OutBuffer& out, std::uint8_t byte);
// Appends `byte` as two lower-case hexadecimal digits and a space ("%02x ").
void out_hex02_space(OutBuffer& out, std::uint8_t byte);

void out_write_slow(OutBuffer& out, const char* bytes, std::size_t n);

// Appends `n` bytes, flushing first when they do not fit.
inline void out_write(OutBuffer& out, const char* bytes, std::size_t n) {
    if (n > out.capacity - out.used) {
        out_write_slow(out, bytes, n);
        return;
    }
    std::memcpy(out.data.get() + out.used, bytes, n);
    out.used += n;
}

// Appends a NUL-terminated text ("%s").
inline void out_str(OutBuffer& out, const char* text) { out_write(out, text, std::strlen(text)); }

// Appends one byte ("%c").
inline void out_char(OutBuffer& out, char c) { out_write(out, &c, 1); }
