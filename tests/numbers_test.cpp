// Big-endian fields and variable-length quantities.
#include "midi/numbers.h"

#include "run_harness.h"

namespace {

// Checks the big-endian readers and decode_varlen on byte strings that hex builds from text, with
// bytes_of giving the decoders the unsigned view they take. A whole quantity must return the
// number of bytes it used and store its value; an unfinished one must return 0 and store nothing.
const std::uint8_t* bytes_of(const Bytes& b) { return reinterpret_cast<const std::uint8_t*>(b.data()); }

TEST(Numbers, BigEndianFields) {
    EXPECT_EQ(read_be16(bytes_of(hex("00 60"))), 96);
    EXPECT_EQ(read_be16(bytes_of(hex("ff fe"))), 65534);
    EXPECT_EQ(read_be32(bytes_of(hex("00 00 01 2c"))), 300u);
    EXPECT_EQ(read_be32(bytes_of(hex("ff ff ff f0"))), 4294967280u);
}

TEST(Numbers, VariableLengthQuantities) {
    // Each byte adds its low seven bits below those already read: 81 80 00 gives 1 << 14 = 16384
    // from 3 bytes.
    struct Case {
        const char* bytes;
        std::uint32_t value;
        std::size_t count;
    } cases[] = {
        {"00", 0, 1},
        {"7f", 127, 1},
        {"81 00", 128, 2},
        {"ff 7f", 16383, 2},
        {"81 80 00", 16384, 3},
        {"c0 80 00", 1048576, 3},
        {"ff ff ff 7f", (1u << 28) - 1, 4},
        {"8f ff ff ff 7f", 0xffffffffu, 5},
        {"ff 80 80 80 80 00", 0, 6},  // bits beyond 32 are lost
        {"00 7f", 0, 1},              // the first byte with the top bit clear ends it
    };
    for (const Case& c : cases) {
        Bytes b = hex(c.bytes);
        // No case expects 12345, so a decoder that stores nothing fails even where the value is 0.
        std::uint32_t value = 12345;
        EXPECT_EQ(decode_varlen(bytes_of(b), bytes_of(b) + b.size(), &value), c.count) << c.bytes;
        EXPECT_EQ(value, c.value) << c.bytes;
    }
}

TEST(Numbers, UnterminatedQuantityIsIncompleteAndReadsNothingPastTheEnd) {
    for (const char* bytes : {"", "80", "ff ff ff ff", "81 80"}) {
        Bytes b = hex(bytes);
        std::uint32_t value = 7;
        EXPECT_EQ(decode_varlen(bytes_of(b), bytes_of(b) + b.size(), &value), 0u) << bytes;
        EXPECT_EQ(value, 7u) << bytes;
    }
}

}  // namespace
