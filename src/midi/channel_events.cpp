#include "midi/channel_events.h"

#include "app/run_state.h"
#include "snd/note_converter.h"
#include "snd/snd_format.h"

namespace {

// What a status byte is, as the diagnostic line names it.
struct EventClass {
    const char* name;  // "" for no class: the line shows only ": "
    std::uint8_t size;
    bool is_note;      // the name goes on with the note name and ")"
};

EventClass classify(std::uint8_t status) {
    switch (status >> 4) {
    case 0x9: return {"note on (", 3, true};
    case 0x8: return {"note off (", 3, true};
    case 0xA: return {"aftertouch poly", 3, false};
    case 0xB: return {"controller", 3, false};
    case 0xC: return {"program change", 2, false};
    case 0xD: return {"aftertouch mono", 2, false};
    case 0xE: return {"pitchwheel", 3, false};
    default: break;
    }
    if (status == 0xF2) return {"song pointer", 3, false};
    if (status == 0xF3) return {"song select", 2, false};
    return {"", 1, false};
}

}  // namespace

std::uint16_t channel_event_size(std::uint8_t status) { return classify(status).size; }

std::uint16_t handle_channel_event(const std::uint8_t* event) {
    const EventClass kind = classify(event[0]);
    diag_str(kind.name);
    if (kind.is_note) {
        diag_str(note_name(event[1] % 12));
        diag_write(")", 1);
        // The line names the note before the converter acts on it.
        if (event[0] >> 4 == 0x9)
            note_on(event[1]);
        else
            note_off(event[1]);
    }
    diag_write(": ", 2);
    for (unsigned i = 1; i < kind.size; ++i) diag_hex(event[i]);
    diag_write("\n", 1);
    return kind.size;
}
