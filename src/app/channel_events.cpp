#include "app/channel_events.h"

#include <array>

#include "app/run_state.h"
#include "midi/event_reader.h"
#include "midi/music_events.h"
#include "snd/melody_converter.h"
#include "snd/note_converter.h"
#include "snd/snd_format.h"

namespace {

// How the diagnostic line names a status byte. Aligned to 32 bytes so that
// an entry is found with a shift (g++ 12 -O2, `tonvalo -v` on a 16 MB file
// of 64 KiB tracks: 80 ms unaligned, 76 ms aligned).
struct alignas(32) EventName {
    ShortText name;    // empty for no class: the line shows only ": "
    bool is_note;      // the name goes on with the note name and ")"
};

constexpr EventName name_of(unsigned status) {
    switch (status >> 4) {
    case 0x9: return {short_text("note on ("), true};
    case 0x8: return {short_text("note off ("), true};
    case 0xA: return {short_text("aftertouch poly"), false};
    case 0xB: return {short_text("controller"), false};
    case 0xC: return {short_text("program change"), false};
    case 0xD: return {short_text("aftertouch mono"), false};
    case 0xE: return {short_text("pitchwheel"), false};
    default: break;
    }
    if (status == 0xF2) return {short_text("song pointer"), false};
    if (status == 0xF3) return {short_text("song select"), false};
    return {short_text(""), false};
}

// Every status byte named once, at compile time.
constexpr std::array<EventName, 256> event_names = [] {
    std::array<EventName, 256> names{};
    for (unsigned status = 0; status < 256; ++status) names[status] = name_of(status);
    return names;
}();

// The note names as a note's line closes them: "C)", "C#)" ...
constexpr std::array<ShortText, 12> make_closed_note_names() {
    std::array<ShortText, 12> names{};
    for (unsigned pitch_class = 0; pitch_class < 12; ++pitch_class) {
        char closed[4] = {};
        const char* name = note_names[pitch_class];
        closed[0] = name[0];
        closed[1] = name[1] != '\0' ? name[1] : ')';
        closed[2] = name[1] != '\0' ? ')' : '\0';
        names[pitch_class] = short_text(closed);
    }
    return names;
}
constexpr std::array<ShortText, 12> closed_note_names = make_closed_note_names();

// Prints the event's diagnostic line: its class, the note name of a note
// event, then its data bytes.
void print_event_line(RunState& run, const MidiEvent& event) {
    const EventName& kind = event_names[event.status];
    diag_short(run, kind.name);
    if (kind.is_note) diag_short(run, closed_note_names[event.data[0] % 12]);
    diag_write(run, ": ", 2);
    for (std::uint32_t i = 0; i < event.length; ++i) diag_hex(run, event.data[i]);
    diag_write(run, "\n", 1);
}

// Passes a note-on (0x9n) or note-off (0x8n) to the converter.
void convert_note(RunState& run, const MidiEvent& event) {
    if (event.status >> 4 == 0x9)
        note_on(run.converter, run.conversion, run.snd, tick_counter(run), event.data[0]);
    else if (event.status >> 4 == 0x8)
        note_off(run.converter, run.conversion, run.snd, tick_counter(run), event.data[0]);
}

}  // namespace

void handle_channel_event(RunState& run, const MidiEvent& event) {
    // The whole line goes out before the converter acts, which writes only
    // to the SND file: the console shows the same bytes in the same order.
    if (diag_on(run)) print_event_line(run, event);
    if (run.note_path == NotePath::converter)
        convert_note(run, event);
    else if (run.note_path != NotePath::none && is_note_event(event.status))
        // One call for both paths: with a call of its own for each, neither
        // was inlined any more, and every event of a conversion took 10
        // instructions more on the 16 MB file of 64 KiB tracks (g++ 12 -O2,
        // link-time optimisation; callgrind).
        melody_note(run.note_path == NotePath::melody ? run.melody : run.fill.chunk, tune_output(run), chunk_time(run),
                    event);
}
