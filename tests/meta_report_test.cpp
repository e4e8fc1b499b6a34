// The report of meta events.
#include "app/track_walker.h"

#include "run_harness.h"

using namespace std::string_literals;

namespace {

// Feeds hand-written meta events to walked and compares the printed report with an exact text.
// Passing true asks for the diagnostic report, with a name line and then a line giving the data
// length and the bytes in hex; passing false asks for the short listing of a few text events.
TEST(MetaReport, DiagnosticModeNamesAndDumpsEveryMetaEvent) {
    // 07 a1 20 is 500000 microseconds a quarter, and 60000000 / 500000 gives 120.0 bpm. In the key
    // signatures ff is the signed count -1, so one flat.
    const Bytes events = hex(
        "00 ff 51 03 07 a1 20  00 ff 58 04 04 02 18 08  00 ff 59 02 ff 01  00 ff 59 02 03 00"
        "  00 ff 59 02 00 00  00 ff 2f 00  00 ff 01 02 48 69  00 ff 7f 03 00 00 41  00 ff 21 01 00");
    // Type 21 prints no name and no line break after its time column, so its dump ends up on the
    // same line.
    EXPECT_EQ(walked(events, true),
              "       0 | Set Tempo: 120.0 bpm\n"
              "       3 | 07 a1 20 \n"
              "       0 | Time Signature: 4/4\n"
              "       4 | 04 02 18 08 \n"
              "       0 | Key Signature:Moll, 1b\n"
              "       2 | ff 01 \n"
              "       0 | Key Signature:Dur, 3#\n"
              "       2 | 03 00 \n"
              "       0 | Key Signature:Dur, 0#\n"
              "       2 | 00 00 \n"
              "       0 | End of Track\n"
              "       0 | \n"
              "       0 | Text\n"
              "       2 | 48 69 Hi\n"
              "       0 | Sequencer specific\n"
              "       3 | 00 00 41 \n"
              "       0 |        1 | 00 \n");
}

TEST(MetaReport, EveryNamedTypeShowsItsName) {
    struct Case {
        std::uint8_t type;
        const char* name;
        // True where the data follows the hex dump once more as characters.
        bool text;
    } cases[] = {
        {0x00, "Sequence Number", false}, {0x01, "Text", true},       {0x02, "Copyright", true},
        {0x03, "Sequence/Track Name", true}, {0x04, "Instrument Name", true}, {0x05, "Lyric", true},
        {0x06, "Marker", true},           {0x07, "Cue Point", true},  {0x20, "Channel Prefix", false},
        {0x54, "SMPTE_Offset", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walked(meta(c.type, "ab"), true),
                  "       0 | "s + c.name + "\n       2 | 61 62 " + (c.text ? "ab" : "") + "\n")
            << c.name;
    }
}

TEST(MetaReport, ListingShowsCopyrightTrackAndInstrumentNamesOnly) {
    Bytes every_byte;
    // An int counter, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
    const Bytes events = meta(0x01, "text") + meta(0x02, every_byte) + meta(0x03, "") + meta(0x04, "Fl\x94te") +
                         meta(0x05, "lyric") + meta(0x06, "marker") + meta(0x07, "cue") + meta(0x51, hex("07 a1 20")) +
                         meta(0x2f, "");
    EXPECT_EQ(walked(events, false),
              "Copyright\n" + every_byte + "\nSequence/Track Name\n\nInstrument Name\nFl\x94te\n");
}

TEST(MetaReport, ValuesAtTheEdgesOfTheirRanges) {
    struct Case {
        const char* event;
        // The denominator is a power of two in signed 16 bits: 0f gives 32768, shown as -32768,
        // and 10 gives 65536, shown as 0.
        std::string line;
    } cases[] = {
        {"00 ff 51 03 00 00 00", "Set Tempo:   inf bpm\n"},
        {"00 ff 51 03 ff ff ff", "Set Tempo:   3.6 bpm\n"},
        {"00 ff 51 03 00 00 01", "Set Tempo: 60000000.0 bpm\n"},
        {"00 ff 58 04 06 0f 18 08", "Time Signature: 6/-32768\n"},
        {"00 ff 58 04 ff 10 18 08", "Time Signature: 255/0\n"},
        {"00 ff 58 04 04 ff 18 08", "Time Signature: 4/0\n"},
        {"00 ff 59 02 80 01", "Key Signature:Moll, 128b\n"},
        {"00 ff 59 02 7f 05", "Key Signature:Moll, 127#\n"},
    };
    for (const Case& c : cases) {
        std::string printed = walked(hex(c.event), true);
        // The time column and its bar take 11 characters. With the line break at index n, n - 10
        // characters reach from index 11 through the break.
        EXPECT_EQ(printed.substr(11, printed.find('\n') - 10), c.line) << c.event;
    }
}

}  // namespace
