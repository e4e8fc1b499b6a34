// Buffered text output with a small formatter for the hot number formats.
//
// The SND file and every program's console go through an OutBuffer: bytes
// collect in memory and reach the FILE* sink in large blocks, so a dump of
// millions of events costs one fwrite per megabyte instead of one printf
// per fragment.
// Every out_* function produces exactly the bytes of the printf conversion
// named beside it.
#pragma once

#include <array>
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
// Appends a formatted text as printf formats it, byte for byte; for the cold
// paths. The program's own texts reach the console through say() instead.
void out_printf(OutBuffer& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void out_vprintf(OutBuffer& out, const char* format, std::va_list args);

// out_write's path for bytes that do not fit in the room left.
void out_write_slow(OutBuffer& out, const char* bytes, std::size_t n);
// Hands the buffered bytes to the sink without flushing the sink itself.
void out_drain(OutBuffer& out);

// Returns where `n` more bytes go (n at most the capacity), handing the
// buffered bytes to the sink first when they do not fit. The bytes written
// there count from out_advance on.
inline char* out_reserve(OutBuffer& out, std::size_t n) {
    if (n > out.capacity - out.used) out_drain(out);
    return out.data.get() + out.used;
}

// Counts `n` bytes written at out_reserve's place as appended.
inline void out_advance(OutBuffer& out, std::size_t n) { out.used += n; }

// Appends `n` bytes, flushing first when they do not fit.
inline void out_write(OutBuffer& out, const char* bytes, std::size_t n) {
    if (n > out.capacity - out.used) {
        out_write_slow(out, bytes, n);
        return;
    }
    std::memcpy(out.data.get() + out.used, bytes, n);
    out.used += n;
}

// A text of at most 15 bytes in a block of 16, so that it is appended with
// one fixed-size copy instead of a call to strlen and memcpy.
struct ShortText {
    char bytes[16];
    std::uint8_t length;
};

// Returns `text` (at most 15 bytes) as a ShortText; for tables built at compile time.
constexpr ShortText short_text(const char* text) {
    ShortText t{};
    while (text[t.length] != '\0') {
        if (t.length + 1u >= sizeof t.bytes) throw "a ShortText holds at most 15 bytes";
        t.bytes[t.length] = text[t.length];
        ++t.length;
    }
    return t;
}

// Appends a short text ("%s").
inline void out_short(OutBuffer& out, const ShortText& text) {
    std::memcpy(out_reserve(out, sizeof text.bytes), text.bytes, sizeof text.bytes);
    out_advance(out, text.length);
}

// Appends `value` in decimal, right-aligned in `width` columns, width at most
// 24 ("%d", "%2u", "%ld").
void out_int(OutBuffer& out, std::int64_t value, int width = 0);

// Appends `value` right-aligned in 8 columns and " | " ("%8ld | ").
void out_int_right8_bar(OutBuffer& out, std::int32_t value);

// Returns the "%x " texts of every byte value: one digit below 0x10, else two, then a space.
constexpr std::array<ShortText, 256> make_hex_space_texts() {
    constexpr char digits[] = "0123456789abcdef";
    std::array<ShortText, 256> texts{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char one_digit[] = {digits[byte & 0x0f], ' ', '\0'};
        const char two_digits[] = {digits[byte >> 4], digits[byte & 0x0f], ' ', '\0'};
        texts[byte] = short_text(byte < 0x10 ? one_digit : two_digits);
    }
    return texts;
}

inline constexpr std::array<ShortText, 256> hex_space_texts = make_hex_space_texts();

// Appends `byte` in lower-case hexadecimal and a space ("%x ").
inline void out_hex_space(OutBuffer& out, std::uint8_t byte) { out_short(out, hex_space_texts[byte]); }

// Appends `byte` as two lower-case hexadecimal digits and a space ("%02x ").
inline void out_hex02_space(OutBuffer& out, std::uint8_t byte) {
    constexpr char digits[] = "0123456789abcdef";
    char* p = out_reserve(out, 3);
    p[0] = digits[byte >> 4];
    p[1] = digits[byte & 0x0f];
    p[2] = ' ';
    out_advance(out, 3);
}

// Appends a NUL-terminated text as it is ("%s").
inline void out_str(OutBuffer& out, const char* text) { out_write(out, text, std::strlen(text)); }

// Appends one byte ("%c").
inline void out_char(OutBuffer& out, char c) { out_write(out, &c, 1); }
