/*
 * Converts variable-length quantities: seven bits a byte, highest group first, top bit set on all
 * but the last.
 */
#include "numbers.h"

std::size_t decode_long_varlen(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (const std::uint8_t* p = bytes; p < end; ++p) {
        // 0x81 0x48 gives 1 << 7 | 0x48 = 200.
        v = v << 7 | (*p & 0x7fu);
        if ((*p & 0x80) == 0) {
            *value = v;
            return static_cast<std::size_t>(p - bytes) + 1;
        }
    }
    // Unterminated or empty: `*value` stays unwritten.
    return 0;
}

void append_varlen(std::string& out, std::uint32_t value) {
    // Lowest group first; 32 bits fill at most five.
    char groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<char>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}
