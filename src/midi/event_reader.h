// Reading the events of a track, one at a time, into a plain record.
//
// The reader prints nothing and keeps no state: it says what an event is,
// where its bytes lie and where the next event starts, and leaves to its
// caller what to do with it. Two grammars are known, chosen at each call:
// the converter's, where every event carries its status byte and 0xF7 is an
// event of one byte, and the sequencers', with running status and 0xF7
// packets.
//
// Every step is inline, the rare ones too: with the SysEx and meta steps out
// of line the record has to live in memory, and the walk slows (g++ 12 -O2,
// walk_bench on a 64 KiB track: listing 2.1 -> 2.7 ns per event, converting
// 11 per cent slower).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numbers.h"

// How the track data is to be read.
struct ReadRules {
    bool running_status = false;  // a data byte where a status belongs takes the status in force
    bool f7_packets = false;      // 0xF7 starts a packet with a length, like SysEx; else an event of one byte
};

enum class EventKind : std::uint8_t { channel, sysex, meta };

// How far the reader got. Every stage but `complete` says where an event
// stopped: the data ran out there, or (no_status) a data byte stood where a
// status byte belongs with no running status in force. The stages are in
// reading order, so a stage above another knows all that one knew.
enum class ReadStage : std::uint8_t {
    in_delta,          // inside the delta time: nothing is known
    before_status,     // behind the delta time
    no_status,         // a data byte and no status in force (running status only)
    in_channel_data,   // a channel event's data bytes
    before_meta_type,  // behind the 0xFF of a meta event
    in_length,         // a SysEx or meta event's length
    in_data,           // a SysEx or meta event's data: its length is known
    complete,
};

struct MidiEvent {
    std::uint32_t delta = 0;
    ReadStage stage = ReadStage::in_delta;
    EventKind kind = EventKind::channel;  // known from before_status on
    bool running = false;                 // its status byte was left out: `status` is the one in force
    std::uint8_t status = 0;              // channel events: the status; SysEx: 0xF0 or 0xF7; meta: 0xFF
    std::uint8_t meta_type = 0;
    const std::uint8_t* head = nullptr;   // behind the delta time: the status byte, or the first data byte
                                          // of a running-status event
    const std::uint8_t* data = nullptr;   // channel events: behind the status; SysEx and meta: behind the length
    std::uint32_t length = 0;             // bytes of data at `data`
};

// Returns how many data bytes follow status byte `status` in a channel event
// (0 for the bytes that start no channel event, data bytes among them).
constexpr std::uint8_t channel_data_size(unsigned status) {
    switch (status >> 4) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xE: return 2;
    case 0xC: case 0xD: return 1;
    default: break;
    }
    return status == 0xF2 ? 2 : status == 0xF3 ? 1 : 0;
}

inline constexpr std::array<std::uint8_t, 256> channel_data_sizes = [] {
    std::array<std::uint8_t, 256> sizes{};
    for (unsigned status = 0; status < 256; ++status) sizes[status] = channel_data_size(status);
    return sizes;
}();

// True for the status bytes that set running status: the channel messages 0x80 to 0xEF.
inline bool is_channel_status(std::uint8_t status) { return status >= 0x80 && status < 0xF0; }

// read_event's step for a channel event of status `status` whose data starts at `data`.
inline const std::uint8_t* read_channel_event(std::uint8_t status, const std::uint8_t* data,
                                              const std::uint8_t* end, MidiEvent& event) {
    event.kind = EventKind::channel;
    event.status = status;
    event.data = data;
    event.length = channel_data_sizes[status];
    // Only near the end of the data can an event not fit.
    if (end - data < 2 && event.length > static_cast<std::size_t>(end - data)) {
        event.stage = ReadStage::in_channel_data;
        return nullptr;
    }
    event.stage = ReadStage::complete;
    return data + event.length;
}

// read_event's step for a note-on or note-off whose status byte is at `head`.
// A note takes its size as a constant, not from the table: the next event's
// place then does not wait for a load, only for a branch that is nearly
// always predicted (g++ 12 -O2, walk_bench listing of a 64 KiB track:
// 3.9 ns per event with the size from the table, 2.4 ns with the constant).
inline const std::uint8_t* read_note(const std::uint8_t* head, const std::uint8_t* end, MidiEvent& event) {
    constexpr std::uint32_t note_data_size = 2;
    event.kind = EventKind::channel;
    event.status = *head;
    event.data = head + 1;
    event.length = note_data_size;
    if (static_cast<std::size_t>(end - event.data) < note_data_size) {
        event.stage = ReadStage::in_channel_data;
        return nullptr;
    }
    event.stage = ReadStage::complete;
    return head + 1 + note_data_size;
}

// read_event's step for the length and the data of a SysEx or meta event,
// whose length starts at `length_at`.
inline const std::uint8_t* read_counted_data(const std::uint8_t* length_at, const std::uint8_t* end,
                                             MidiEvent& event) {
    const std::size_t count = decode_varlen(length_at, end, &event.length);
    if (count == 0) {
        event.stage = ReadStage::in_length;
        return nullptr;
    }
    event.data = length_at + count;
    if (event.length > static_cast<std::size_t>(end - event.data)) {
        event.stage = ReadStage::in_data;
        return nullptr;
    }
    event.stage = ReadStage::complete;
    return event.data + event.length;
}

// read_event's step for every event whose byte behind the delta time, at
// `head`, is not a channel status: SysEx, meta, and data bytes.
inline const std::uint8_t* read_other_event(const std::uint8_t* head, const std::uint8_t* end, ReadRules rules,
                                            std::uint8_t running, MidiEvent& event) {
    const std::uint8_t status = *head;
    if (status == 0xFF) {
        event.kind = EventKind::meta;
        event.status = status;
        if (head + 1 == end) {
            event.stage = ReadStage::before_meta_type;
            return nullptr;
        }
        event.meta_type = head[1];
        return read_counted_data(head + 2, end, event);
    }
    if (status == 0xF0 || (status == 0xF7 && rules.f7_packets)) {
        event.kind = EventKind::sysex;
        event.status = status;
        return read_counted_data(head + 1, end, event);
    }
    if (status >= 0x80 || !rules.running_status) return read_channel_event(status, head + 1, end, event);
    event.running = true;
    if (running == 0) {
        event.stage = ReadStage::no_status;
        return nullptr;
    }
    return read_channel_event(running, head, end, event);
}

// Reads the event at `at`, reading nothing at or past `end`, by `rules`;
// `running` is the status in force (0 for none), used only with running
// status. Fills `event` and returns where the next event starts, or null when
// the event stops early: event.stage then says where.
inline const std::uint8_t* read_event(const std::uint8_t* at, const std::uint8_t* end, ReadRules rules,
                                      std::uint8_t running, MidiEvent& event) {
    const std::size_t count = decode_varlen(at, end, &event.delta);
    if (count == 0) {
        event.stage = ReadStage::in_delta;
        return nullptr;
    }
    const std::uint8_t* head = at + count;
    event.head = head;
    if (head == end) {
        event.stage = ReadStage::before_status;
        return nullptr;
    }
    // Channel events, nearly all of a track, are told apart first, and notes among them.
    if ((*head & 0xE0) == 0x80) [[likely]] return read_note(head, end, event);
    if (is_channel_status(*head)) return read_channel_event(*head, head + 1, end, event);
    return read_other_event(head, end, rules, running, event);
}

// Returns the status in force behind `event`, read with running status while
// `running` was in force: a channel status byte takes over, every other
// event (meta, SysEx, system messages) leaves it as it is.
inline std::uint8_t status_in_force(const MidiEvent& event, std::uint8_t running) {
    return event.kind == EventKind::channel && is_channel_status(event.status) ? event.status : running;
}
