// The command line's numbers and the options they set.
#include "app/options.h"

#include "console/out_buffer.h"
#include "run_harness.h"

namespace {

// Checks parse_decimal on blanks, signs, junk and overflow, then parse_options on a whole argument
// list whose numbers carry the same leading blanks and plus sign.
TEST(Options, DecimalValuesAreReadAsAtoiReadsThemAndKeptIn16Bits) {
    // Values wrap modulo 65536: 65537 leaves 1, -65601 is -65536 - 65 and leaves -65, and 32768
    // becomes -32768.
    struct Case {
        const char* text;
        std::int16_t value;
    } cases[] = {
        {" \t+7x", 7},       {"-2", -2},  {"65537", 1},   {"4294967297", 1}, {"  -65601", -65},
        {"32768", -32768}, {"abc", 0},  {"", 0},        {"+", 0},          {"- 5", 0},
        {"\n5", 0},          // only blanks and tabs are skipped
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(parse_decimal(nullptr), 0);
}

TEST(Options, TrackAndPauseTakeTheirValues) {
    const char* argv[] = {"tonvalo", "-i", "song.mid", "-t", " \t2", "-p", "\t+12", "-o", "out.snd", "-d"};
    Options options;
    OutBuffer console;
    out_open(console, nullptr, 64);
    // The 10 counts the program name too. A failed parse stops the test here, before the fields
    // are compared.
    ASSERT_EQ(parse_options(10, argv, options, console), ParseResult::ok);
    EXPECT_EQ(options.track_number, 2);
    EXPECT_EQ(options.max_pause, 12);
    EXPECT_STREQ(options.input_path, "song.mid");
    EXPECT_STREQ(options.output_path, "out.snd");
    EXPECT_TRUE(options.chord_mode);
    EXPECT_TRUE(listing_mode(options));
}

}  // namespace
