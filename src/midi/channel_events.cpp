#include "midi/channel_events.h"

#include <array>

#include "app/run_state.h"
#include "snd/note_converter.h"
#include "snd/snd_format.h"

namespace {

// Note-on (0x9n) and note-off (0x8n) events are three bytes.
constexpr std::uint8_t note_event_size = 3;

// What a status byte is, as the diagnostic line names it. Aligned to 32
// bytes so that the walk finds a status byte's entry with a shift.
struct alignas(32) EventClass {
    ShortText name;    // empty for no class: the line shows only ": "
    std::uint8_t size;
    bool is_note;      // the name goes on with the note name and ")"
};

constexpr EventClass classify(unsigned status) {
    switch (status >> 4) {
    case 0x9: return {short_text("note on ("), note_event_size, true};
    case 0x8: return {short_text("note off ("), note_event_size, true};
    case 0xA: return {short_text("aftertouch poly"), 3, false};
    case 0xB: return {short_text("controller"), 3, false};
    case 0xC: return {short_text("program change"), 2, false};
    case 0xD: return {short_text("aftertouch mono"), 2, false};
    case 0xE: return {short_text("pitchwheel"), 3, false};
    default: break;
    }
    if (status == 0xF2) return {short_text("song pointer"), 3, false};
    if (status == 0xF3) return {short_text("song select"), 2, false};
    return {short_text(""), 1, false};
}

// Every status byte classified once, at compile time: the walk looks up
// instead of branching on the status.
constexpr std::array<EventClass, 256> make_event_classes() {
    std::array<EventClass, 256> classes{};
    for (unsigned status = 0; status < 256; ++status) classes[status] = classify(status);
    return classes;
}
constexpr std::array<EventClass, 256> event_classes = make_event_classes();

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
void print_event_line(const EventClass& kind, const std::uint8_t* event) {
    diag_short(kind.name);
    if (kind.is_note) diag_short(closed_note_names[event[1] % 12]);
    diag_write(": ", 2);
    for (unsigned i = 1; i < kind.size; ++i) diag_hex(event[i]);
    diag_write("\n", 1);
}

}  // namespace

std::uint16_t channel_event_size(std::uint8_t status) { return event_classes[status].size; }

std::uint16_t handle_channel_event(const std::uint8_t* event) {
    const EventClass& kind = event_classes[event[0]];
    // The whole line goes out before the converter acts, which writes only
    // to the SND file: the console shows the same bytes in the same order.
    if (diag_on()) print_event_line(kind, event);
    if (!kind.is_note) return kind.size;
    if (run_state.following_notes) {
        if (event[0] >> 4 == 0x9)
            note_on(event[1]);
        else
            note_off(event[1]);
    }
    // Notes, most of a track, return a constant behind a branch that is
    // nearly always predicted: the walk goes on to the next event without
    // waiting for the size to be loaded from the table.
    return note_event_size;
}
