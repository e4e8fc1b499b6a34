// The command line's numbers and the options they set.
#include "app/options.h"

#include "files/out_buffer.h"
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

// What a command line sets, option by option: each case names the fields it
// changes from the defaults.
TEST(Options, EachOptionSetsItsField) {
    struct Case {
        std::vector<const char*> args;  // behind the program's name
        ParseResult result;
        Options expected;
    };
    const auto with = [](auto change) {
        Options options;
        change(options);
        return options;
    };
    const Case cases[] = {
        {{"-i", "song.mid"}, ParseResult::ok, with([](Options& o) { o.input_path = "song.mid"; })},
        {{"/I", "a", "-Input", "b"}, ParseResult::ok, with([](Options& o) { o.input_path = "b"; })},
        {{"-i"}, ParseResult::ok, Options{}},
        {{"-o", "-v"}, ParseResult::ok, with([](Options& o) { o.output_path = "-v"; })},
        {{"-t", " \t2", "-T", "65537"}, ParseResult::ok, with([](Options& o) { o.track_number = 1; })},
        {{"-t", "-2"}, ParseResult::ok, with([](Options& o) { o.track_number = -2; })},
        {{"-t"}, ParseResult::ok, with([](Options& o) { o.track_number = 0; })},
        {{"-p", "\t+12"}, ParseResult::ok, with([](Options& o) { o.max_pause = 12; })},
        {{"-p", "65"}, ParseResult::ok, with([](Options& o) { o.max_pause = 65; })},
        {{"-p", "65601"}, ParseResult::ok, with([](Options& o) { o.max_pause = 65; })},
        {{"-p"}, ParseResult::ok, Options{}},
        {{"-p", "66"}, ParseResult::bad_max_pause, with([](Options& o) { o.max_pause = 66; })},
        {{"-p", "-1", "-d"}, ParseResult::bad_max_pause, with([](Options& o) { o.max_pause = -1; })},
        {{"-d", "/D"}, ParseResult::ok, with([](Options& o) { o.chord_mode = true; })},
        {{"-melodie"}, ParseResult::ok, with([](Options& o) { o.melody_mode = true; })},
        {{"-verbose"}, ParseResult::ok, with([](Options& o) { o.diagnostic_mode = true; })},
        {{"-f", "7,1", "-m"}, ParseResult::ok, with([](Options& o) {
             o.fill_tracks = {7, 1};
             o.melody_mode = true;
         })},
        {{"-m", "-F", " 3, +65538,,x", "-f", "5"}, ParseResult::ok, with([](Options& o) {
             o.fill_tracks = {5};
             o.melody_mode = true;
         })},
        {{"-m", "/f", " 3, +65538,,x"}, ParseResult::ok, with([](Options& o) {
             o.fill_tracks = {3, 2, 0, 0};
             o.melody_mode = true;
         })},
        {{"-m", "-f"}, ParseResult::ok, with([](Options& o) {
             o.fill_tracks = {0};
             o.melody_mode = true;
         })},
        {{"-f", "7", "-d"}, ParseResult::usage, with([](Options& o) {
             o.fill_tracks = {7};
             o.chord_mode = true;
         })},
        {{"-d", "-x", "-v"}, ParseResult::usage, with([](Options& o) { o.chord_mode = true; })},
        {{"-d", "-h", "-x"}, ParseResult::help, with([](Options& o) { o.chord_mode = true; })},
        {{"/Hilfe"}, ParseResult::help, Options{}},
        {{"--help"}, ParseResult::help, Options{}},
        {{"--x"}, ParseResult::usage, Options{}},
        {{"-o", "-h"}, ParseResult::ok, with([](Options& o) { o.output_path = "-h"; })},
        {{"-"}, ParseResult::usage, Options{}},
        {{"song.mid"}, ParseResult::usage, Options{}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"tonvalo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options options;
        Console console;
        out_open(console.out, nullptr, 64);
        std::string what;
        for (const char* arg : c.args) what += std::string(arg) + " ";
        EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), options, console), c.result) << what;
        EXPECT_STREQ(options.input_path, c.expected.input_path) << what;
        EXPECT_STREQ(options.output_path, c.expected.output_path) << what;
        EXPECT_EQ(options.track_number, c.expected.track_number) << what;
        EXPECT_EQ(options.max_pause, c.expected.max_pause) << what;
        EXPECT_EQ(options.chord_mode, c.expected.chord_mode) << what;
        EXPECT_EQ(options.melody_mode, c.expected.melody_mode) << what;
        EXPECT_EQ(options.diagnostic_mode, c.expected.diagnostic_mode) << what;
        EXPECT_EQ(options.fill_tracks, c.expected.fill_tracks) << what;
        EXPECT_EQ(listing_mode(options), !c.expected.diagnostic_mode) << what;
    }
}

}  // namespace
