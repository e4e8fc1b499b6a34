// The output buffer's formatters, byte for byte against printf.
#include "files/out_buffer.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "run_harness.h"

namespace {

// Returns what printf writes for `format` and its arguments.
template <typename... Args>
std::string printf_text(const char* format, Args... args) {
    // snprintf returns the full length even when it cuts the text, so a result must stay below 128
    // bytes for the string to be built from valid ones. The widest used here has 24.
    char text[128];
    int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, static_cast<std::size_t>(n));
}

// Returns what `steps` append to an OutBuffer of `capacity` bytes, drained
// to memory: a small capacity makes the appends straddle many drains.
std::string appended(std::size_t capacity, const std::function<void(OutBuffer&)>& steps) {
    return captured([&](std::FILE* sink) {
               OutBuffer out;
               out_open(out, sink, capacity);
               steps(out);
               // The last bytes are still in the buffer after the steps, so without this flush the
               // captured text would lose its tail.
               return out_flush(out) ? 0 : 1;
           })
        .out;
}

// Decimal values around every place where the digits or the sign change.
std::vector<std::int64_t> decimal_values() {
    // INT64_MIN has no positive counterpart in 64 bits, so a formatter that simply negates
    // negative numbers fails on it.
    std::vector<std::int64_t> values{INT64_MIN, INT64_MIN + 1, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT64_MAX - 1,
                                     INT64_MAX};
    for (std::int64_t v = -1000; v <= 1000; ++v) values.push_back(v);
    // The bound keeps the multiplication from overflowing: the last power used is 10^17, and 10^18
    // ends the loop. Around 100 this adds 99, 100, 101 and their negatives, where the digit count
    // changes.
    for (std::int64_t power = 10; power <= INT64_MAX / 10; power *= 10)
        for (std::int64_t v : {power - 1, power, power + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    return values;
}

TEST(OutBuffer, IntegersAsPrintfWritesThemInEveryWidth) {
    const std::vector<std::int64_t> values = decimal_values();
    // Width 0 pads nothing, 20 is exactly the length of INT64_MIN with its sign, and 24 pads every
    // value. Narrower widths must not cut longer numbers.
    for (int width : {0, 1, 2, 4, 8, 20, 24}) {
        std::string expected;
        for (std::int64_t v : values) expected += printf_text("%*lld", width, static_cast<long long>(v));
        EXPECT_EQ(appended(32, [&](OutBuffer& out) {
                      for (std::int64_t v : values) out_int(out, v, width);
                  }),
                  expected)
            << "width " << width;
    }
}

TEST(OutBuffer, DeltaEchoAsPrintfWritesIt) {
    std::vector<std::int32_t> values;
    // The echo takes 32-bit values, so larger ones are left out rather than narrowed. Those kept
    // still include numbers wider than the 8 columns, such as -2147483648 with 11 characters,
    // which must appear whole.
    for (std::int64_t v : decimal_values())
        if (v >= INT32_MIN && v <= INT32_MAX) values.push_back(static_cast<std::int32_t>(v));
    std::string expected;
    for (std::int32_t v : values) expected += printf_text("%8ld | ", static_cast<long>(v));
    EXPECT_EQ(appended(32, [&](OutBuffer& out) {
                  for (std::int32_t v : values) out_int_right8_bar(out, v);
              }),
              expected);
}

TEST(OutBuffer, BytesInHexadecimalAsPrintfWritesThem) {
    std::string expected_x, expected_02x;
    // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned byte = 0; byte < 256; ++byte) {
        expected_x += printf_text("%x ", byte);
        expected_02x += printf_text("%02x ", byte);
    }
    // Both formatters share this loop through a function pointer. They differ below 16: byte 10
    // gives "a " from one and "0a " from the other.
    auto all_bytes = [](void (*format)(OutBuffer&, std::uint8_t)) {
        return appended(32, [&](OutBuffer& out) {
            for (unsigned byte = 0; byte < 256; ++byte) format(out, static_cast<std::uint8_t>(byte));
        });
    };
    EXPECT_EQ(all_bytes(out_hex_space), expected_x);
    EXPECT_EQ(all_bytes(out_hex02_space), expected_02x);
}

TEST(OutBuffer, ShortTextsAndPlainWritesKeepTheirBytesAcrossDrains) {
    static constexpr ShortText texts[] = {short_text(""), short_text("C#)"), short_text("aftertouch poly")};
    std::string expected;
    // The empty text adds nothing, so it has no part here. The long text has 35 bytes, more than
    // the capacity of 32, so out_str has to cope with a text that cannot fit even in an empty
    // buffer.
    for (int i = 0; i < 40; ++i) expected += std::string("C#)") + "aftertouch poly" + "a longer text than the buffer holds";
    EXPECT_EQ(appended(32, [&](OutBuffer& out) {
                  for (int i = 0; i < 40; ++i) {
                      for (const ShortText& t : texts) out_short(out, t);
                      out_str(out, "a longer text than the buffer holds");
                  }
              }),
              expected);
}

}  // namespace
