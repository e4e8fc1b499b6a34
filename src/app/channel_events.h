// Channel events: every event that is neither SysEx nor meta.
#pragma once

struct MidiEvent;
struct RunState;

// Handles the whole channel event `event`: prints its diagnostic line, then
// passes a note-on or note-off to the converter.
void handle_channel_event(RunState& run, const MidiEvent& event);
