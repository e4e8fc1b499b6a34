#include "midi/numbers.h"

#include "app/run_state.h"

std::size_t decode_varlen(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (const std::uint8_t* p = bytes; p < end; ++p) {
        v = v << 7 | (*p & 0x7fu);
        if ((*p & 0x80) == 0) {
            *value = v;
            return static_cast<std::size_t>(p - bytes) + 1;
        }
    }
    return 0;
}

std::size_t read_varlen(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t* value) {
    std::size_t count = decode_varlen(bytes, end, value);
    if (count != 0) diag_varlen_echo(*value);
    return count;
}
