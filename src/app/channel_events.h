// Channel events: every event that is neither SysEx nor meta.
#pragma once

struct MidiEvent;

// Handles the whole channel event `event`: prints its diagnostic line, then
// passes a note-on or note-off to the converter.
void handle_channel_event(const MidiEvent& event);
