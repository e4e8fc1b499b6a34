#include "app/track_walker.h"

#include "app/channel_events.h"
#include "app/meta_report.h"
#include "app/run_state.h"
#include "midi/event_reader.h"
#include "midi/music_events.h"
#include "snd/melody_converter.h"

namespace {

// The converter's grammar: every event has its status byte, 0xF7 is an event of one byte.
constexpr ReadRules walk_rules{.running_status = false, .f7_packets = false};

// The report of a tempo, time-signature or key-signature event reads its
// values at fixed places behind the type byte, whatever the length says:
// true when the chunk holds them.
bool meta_values_present(const MidiEvent& event, const std::uint8_t* end) {
    return meta_name_bytes(event.meta_type) <= static_cast<std::size_t>(end - (event.head + 1));
}

// Prints a meta event as far as it was read; false when its report would
// read past the chunk, which ends the walk like a cut-off event. Inline, so
// that the event stays in registers: out of line, it took the event's
// address, and the listing of the 16 MB file of 64 KiB tracks ran a quarter
// more instructions (g++ 12 -O2, link-time optimisation).
[[gnu::always_inline]] inline bool show_meta(RunState& run, const MidiEvent& event, const std::uint8_t* end) {
    if (event.stage < ReadStage::in_length || !meta_values_present(event, end)) return false;
    report_meta_name(run, event.meta_type, event.head + 1);
    if (event.stage < ReadStage::in_data) return false;
    diag_varlen_echo(run, event.length);
    if (event.stage < ReadStage::complete) return false;
    report_meta_data(run, event.meta_type, event.data, event.length);
    return true;
}

// Prints a SysEx event as far as it was read: its name and its length; the
// data is skipped. The echo of a whole event's length ends no line.
bool show_sysex(RunState& run, const MidiEvent& event) {
    diag_str(run, "Sysex\n");
    if (event.stage < ReadStage::in_data) return false;
    diag_varlen_echo(run, event.length);
    return event.stage == ReadStage::complete;
}

// Echoes the event's delta time and moves the run's ticks on by it.
void count_delta(RunState& run, const MidiEvent& event) {
    diag_varlen_echo(run, event.delta);
    run.ticks += event.delta;
}

// Passes the tempo of a whole Set Tempo event, shown in full, to the melody
// converter: as a change that times the converted chunk, or one before it,
// or with -f as one of every chunk.
void follow_tempo(RunState& run, const MidiEvent& event) {
    const std::uint32_t tempo = set_tempo_value(event);
    if (tempo == 0) return;
    if (run.note_path == NotePath::fill)
        fill_tempo(run.fill, chunk_time(run), tempo);
    else if (run.conversion.converting)
        melody_tempo(run.melody, chunk_time(run), tempo);
    else
        melody_earlier_tempo(run.melody, chunk_time(run), tempo);
}

// Prints what was read of a SysEx or meta event; false when the walk ends
// with it. Inline for the reason show_meta() is.
[[gnu::always_inline]] inline bool show_sysex_or_meta(RunState& run, const MidiEvent& event, const std::uint8_t* end) {
    return event.kind == EventKind::sysex ? show_sysex(run, event) : show_meta(run, event, end);
}

// Ends the walk at an event that the end of the chunk cuts off, after
// showing what was read of it.
void walk_cut_off(RunState& run, const MidiEvent& event, const std::uint8_t* end) {
    if (event.stage != ReadStage::in_delta) {
        count_delta(run, event);
        if (event.kind != EventKind::channel) show_sysex_or_meta(run, event, end);
    }
    diag_end_open_line(run);
}

}  // namespace

// Kept out of line: inlined into the run (g++ 12 -O2 with link-time
// optimisation), the dump of a 16 MB file of 64 KiB tracks took 87 ms
// instead of 76; listing and converting are level either way.
[[gnu::noinline]] void walk_track(RunState& run, const std::uint8_t* data, std::uint32_t length) {
    const std::uint8_t* end = data + length;
    for (const std::uint8_t* p = data; p < end;) {
        MidiEvent event;
        const std::uint8_t* next = read_event(p, end, walk_rules, 0, event);
        if (next == nullptr) return walk_cut_off(run, event, end);
        count_delta(run, event);
        if (event.kind == EventKind::channel) {
            handle_channel_event(run, event);
        } else if (!show_sysex_or_meta(run, event, end)) {
            diag_end_open_line(run);  // a meta event whose report needs bytes past the chunk
            return;
        } else if (run.following_tempo) {
            follow_tempo(run, event);
        }
        p = next;
    }
}
