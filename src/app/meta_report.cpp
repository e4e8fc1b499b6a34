#include "app/meta_report.h"

#include <limits>

#include "app/run_state.h"
#include "midi/music_events.h"
#include "midi/numbers.h"

namespace {

// The types whose texts the listing shows: copyright, track name, instrument name.
bool is_listed_text(std::uint8_t type) { return type >= 0x02 && type <= 0x04; }
// The text types, whose data the dump also shows as characters.
bool is_text(std::uint8_t type) { return type >= 0x01 && type <= 0x07; }

// Returns the fixed name of `type`, or null for the types spelled out with
// values and for the types without a name.
const char* fixed_name(std::uint8_t type) {
    switch (type) {
    case 0x00: return "Sequence Number\n";
    case 0x01: return "Text\n";
    case 0x02: return "Copyright\n";
    case 0x03: return "Sequence/Track Name\n";
    case 0x04: return "Instrument Name\n";
    case 0x05: return "Lyric\n";
    case 0x06: return "Marker\n";
    case 0x07: return "Cue Point\n";
    case 0x20: return "Channel Prefix\n";
    case 0x2F: return "End of Track\n";
    case 0x54: return "SMPTE_Offset\n";
    case 0x7F: return "Sequencer specific\n";
    default: return nullptr;
    }
}

// Beats per minute of a tempo in microseconds per quarter note; a tempo of 0
// shows as infinite rather than dividing by zero.
double beats_per_minute(std::uint32_t microseconds) {
    if (microseconds == 0) return std::numeric_limits<double>::infinity();
    return 60000000.0 / microseconds;
}

// The time signature's denominator, 1 << t2 in 16 bits: a bit shifted out of
// 16 bits leaves 0, and 1 << 15 reads as -32768.
std::int16_t time_denominator(std::uint8_t t2) {
    std::uint16_t power = t2 < 16 ? static_cast<std::uint16_t>(1u << t2) : std::uint16_t{0};
    return static_cast<std::int16_t>(power);
}

void print_key_signature(RunState& run, std::uint8_t t1, std::uint8_t t2) {
    diag_str(run, "Key Signature:");
    diag_str(run, t2 != 0 ? "Moll" : "Dur");
    if (t1 > 0x7F)
        diag_printf(run, ", %db\n", 256 - t1);
    else
        diag_printf(run, ", %d#\n", t1);
}

// Returns the value of a Set Tempo event whose type byte is at `from_type`,
// as the dump reads it: the 24-bit number in from_type[2..4], whatever the
// length says, microseconds a quarter note.
std::uint32_t tempo_value(const std::uint8_t* from_type) {
    return read_be24(from_type + 2);
}

}  // namespace

unsigned meta_name_bytes(std::uint8_t type) {
    if (type == set_tempo_type) return 5;
    if (type == 0x58 || type == 0x59) return 4;
    return 1;
}

void report_meta_name(RunState& run, std::uint8_t type, const std::uint8_t* from_type) {
    if (const char* name = fixed_name(type)) {
        if (listing_mode(run.options) && is_listed_text(type)) console_str(run, name);
        diag_str(run, name);
    } else if (type == set_tempo_type) {
        diag_printf(run, "Set Tempo: %5.1f bpm\n", beats_per_minute(tempo_value(from_type)));
    } else if (type == 0x58) {
        diag_printf(run, "Time Signature: %d/%d\n", from_type[2], time_denominator(from_type[3]));
    } else if (type == 0x59) {
        print_key_signature(run, from_type[2], from_type[3]);
    }
}

void report_meta_data(RunState& run, std::uint8_t type, const std::uint8_t* data, std::uint32_t length) {
    if (diag_on(run))
        for (std::uint32_t i = 0; i < length; ++i) diag_hex02(run, data[i]);
    if (listing_mode(run.options) && is_listed_text(type)) {
        say_file_text(run.console, reinterpret_cast<const char*>(data), length);
        console_str(run, "\n");
    }
    if (is_text(type) && diag_on(run)) say_file_text(run.console, reinterpret_cast<const char*>(data), length);
    diag_write(run, "\n", 1);
}
