// Reading one event into a record, by either grammar, and where it stops.
#include "midi/event_reader.h"

#include <cstdio>

#include "run_harness.h"

namespace {

// Under these rules running status is never consulted, so the plain cases can pass 0x90 as the
// status in force and still get a record without "running".
constexpr ReadRules plain{.running_status = false, .f7_packets = false};
constexpr ReadRules sequencer{.running_status = true, .f7_packets = true};

const char* stage_name(ReadStage stage) {
    // The enumerator's value is the index, so the names must stand in the order of ReadStage, with
    // one for each stage.
    constexpr const char* names[] = {"in_delta", "before_status", "no_status", "in_channel_data",
                                     "before_meta_type", "in_length", "in_data", "complete"};
    return names[static_cast<int>(stage)];
}

const char* kind_name(EventKind kind) {
    constexpr const char* names[] = {"channel", "sysex", "meta"};
    return names[static_cast<int>(kind)];
}

// What the record says, as far as its stage makes it known, with the places
// as offsets from the event's first byte.
std::string described(const Bytes& bytes, ReadRules rules, std::uint8_t running) {
    // Read as unsigned bytes, so status values from 0x80 up don't turn negative. This pointer is
    // also the base from which the data and next offsets are counted.
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    MidiEvent event;
    // The result is null unless the event is complete; the cut-off and no_status cases rely on
    // this by expecting no "next at".
    const std::uint8_t* next = read_event(at, at + bytes.size(), rules, running, event);
    char text[160];
    int n = std::snprintf(text, sizeof text, "%s", stage_name(event.stage));
    // Appends at n, the length so far. The expected records stay well below the 160 characters of
    // text, which this running count depends on.
    auto add = [&](const char* format, auto... values) {
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, values...);
    };
    // These comparisons use the stages as an ordered scale: a field is printed once the reader has
    // got past the point where it becomes known.
    if (event.stage >= ReadStage::before_status) add(" delta %u", event.delta);
    if (event.running) add(" running");
    // no_status lies beyond before_status on that scale but has no status byte to show, so it is
    // excluded by name.
    if (event.stage > ReadStage::before_status && event.stage != ReadStage::no_status)
        add(" %s %02x", kind_name(event.kind), event.status);
    if (event.kind == EventKind::meta && event.stage > ReadStage::before_meta_type) add(" type %02x", event.meta_type);
    // in_channel_data comes before in_data, so a cut-off channel event shows no length, while a
    // meta or SysEx event short of data shows the length it announced.
    if (event.stage >= ReadStage::in_data) add(" length %u", event.length);
    if (event.stage == ReadStage::complete) add(" data at %d", static_cast<int>(event.data - at));
    if (next != nullptr) add(" next at %d", static_cast<int>(next - at));
    return text;
}

// The delta time has seven bits per byte: 83 60 is 3 * 128 + 96 = 480, and as it takes two bytes,
// the data of that event starts at 3. A zero-length event such as f8 ends right behind its status,
// leaving the 3c after it unread.
TEST(EventReader, ReadsEveryKindOfEventByEitherGrammar) {
    struct Case {
        const char* bytes;
        ReadRules rules;
        // The status in force before the event, 0 for none.
        std::uint8_t running;
        const char* record;
    } cases[] = {
        {"00 90 3c 40", plain, 0, "complete delta 0 channel 90 length 2 data at 2 next at 4"},
        {"83 60 c5 07", plain, 0, "complete delta 480 channel c5 length 1 data at 3 next at 4"},
        {"00 e0 00 40", plain, 0, "complete delta 0 channel e0 length 2 data at 2 next at 4"},
        {"00 f2 01 02", plain, 0, "complete delta 0 channel f2 length 2 data at 2 next at 4"},
        {"00 f3 05", plain, 0, "complete delta 0 channel f3 length 1 data at 2 next at 3"},
        {"00 f8 3c", plain, 0, "complete delta 0 channel f8 length 0 data at 2 next at 2"},
        {"00 f0 02 7e f7", plain, 0, "complete delta 0 sysex f0 length 2 data at 3 next at 5"},
        {"00 ff 03 02 41 42", plain, 0, "complete delta 0 meta ff type 03 length 2 data at 4 next at 6"},
        {"00 ff 2f 00", sequencer, 0, "complete delta 0 meta ff type 2f length 0 data at 4 next at 4"},
        // Without running status a data byte is an event of one byte, and so is 0xF7.
        {"00 3c 40", plain, 0x90, "complete delta 0 channel 3c length 0 data at 2 next at 2"},
        {"00 f7 01 3c", plain, 0, "complete delta 0 channel f7 length 0 data at 2 next at 2"},
        {"00 f7 01 3c", sequencer, 0, "complete delta 0 sysex f7 length 1 data at 3 next at 4"},
        // With it, a data byte takes the status in force.
        {"00 3c 40", sequencer, 0x90, "complete delta 0 running channel 90 length 2 data at 1 next at 3"},
        {"60 05", sequencer, 0xc1, "complete delta 96 running channel c1 length 1 data at 1 next at 2"},
        {"00 80 3c 40", sequencer, 0x90, "complete delta 0 channel 80 length 2 data at 2 next at 4"},
        {"00 3c 40", sequencer, 0, "no_status delta 0 running"},
    };
    for (const Case& c : cases) EXPECT_EQ(described(hex(c.bytes), c.rules, c.running), c.record) << c.bytes;
}

// An unfinished number counts as not read: 81 80 still has its continuation bit set and stays
// in_delta, and a length of 81 gives the same record as no length byte.
TEST(EventReader, SaysHowFarItGotInACutOffEvent) {
    struct Case {
        const char* bytes;
        ReadRules rules;
        const char* record;
    } cases[] = {
        {"", plain, "in_delta"},
        {"81 80", plain, "in_delta"},
        {"60", plain, "before_status delta 96"},
        {"00 90 3c", plain, "in_channel_data delta 0 channel 90"},
        {"00 c0", plain, "in_channel_data delta 0 channel c0"},
        {"00 f2 01", plain, "in_channel_data delta 0 channel f2"},
        {"00 ff", plain, "before_meta_type delta 0 meta ff"},
        {"00 ff 01", plain, "in_length delta 0 meta ff type 01"},
        {"00 ff 01 81", plain, "in_length delta 0 meta ff type 01"},
        {"00 ff 03 05 41 42", plain, "in_data delta 0 meta ff type 03 length 5"},
        {"00 f0 81", plain, "in_length delta 0 sysex f0"},
        {"00 f0 05 01 02", plain, "in_data delta 0 sysex f0 length 5"},
        {"00 f7", sequencer, "in_length delta 0 sysex f7"},
        {"00 f7 03 01", sequencer, "in_data delta 0 sysex f7 length 3"},
    };
    // No status is in force here, which changes nothing, because the cases that reach a status
    // byte bring their own.
    for (const Case& c : cases) EXPECT_EQ(described(hex(c.bytes), c.rules, 0), c.record) << c.bytes;
    // A running-status event cut off in its data.
    EXPECT_EQ(described(hex("00 3c"), sequencer, 0x90), "in_channel_data delta 0 running channel 90");
}

// The system messages f3 and f8 are read as kind channel in the tests above, yet must leave the
// old status alone, so the kind by itself doesn't decide what comes into force.
TEST(EventReader, OnlyChannelStatusBytesSetTheStatusInForce) {
    auto in_force_behind = [](const char* bytes, std::uint8_t running) {
        // Keeps the bytes alive while the event, which points into them, is in use.
        const Bytes b = hex(bytes);
        const auto* at = reinterpret_cast<const std::uint8_t*>(b.data());
        MidiEvent event;
        read_event(at, at + b.size(), sequencer, running, event);
        return status_in_force(event, running);
    };
    EXPECT_EQ(in_force_behind("00 b3 07 64", 0x90), 0xb3);
    EXPECT_EQ(in_force_behind("00 3c 40", 0x90), 0x90);
    EXPECT_EQ(in_force_behind("00 ff 01 00", 0x90), 0x90);
    EXPECT_EQ(in_force_behind("00 f0 01 f7", 0x90), 0x90);
    EXPECT_EQ(in_force_behind("00 f3 05", 0x90), 0x90);
    EXPECT_EQ(in_force_behind("00 f8", 0x90), 0x90);
}

}  // namespace
