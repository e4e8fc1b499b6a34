#include "midi_gen.h"

#include <algorithm>

#include "midi/numbers.h"

namespace {

// xorshift32: cheap, deterministic, good enough to vary a song.
struct Random {
    std::uint32_t state;
};

std::uint32_t next(Random& r, std::uint32_t bound) {
    r.state ^= r.state << 13;
    r.state ^= r.state >> 17;
    r.state ^= r.state << 5;
    return r.state % bound;
}

void put(std::string& out, std::uint32_t byte) { out.push_back(static_cast<char>(byte & 0xff)); }


void put_event(GeneratedTrack& t, std::uint32_t delta, std::initializer_list<std::uint32_t> bytes) {
    append_varlen(t.data, delta);
    for (std::uint32_t b : bytes) put(t.data, b);
    ++t.events;
}

void put_meta(GeneratedTrack& t, std::uint32_t type, const std::string& data) {
    append_varlen(t.data, 0);
    put(t.data, 0xff);
    put(t.data, type);
    append_varlen(t.data, static_cast<std::uint32_t>(data.size()));
    t.data += data;
    ++t.events;
}

// One of the four voices of a note track, each on a channel of its own:
// a melody that moves in small steps, in note values of a few lengths.
struct Voice {
    std::uint32_t channel;
    std::uint32_t pitch;
    bool sounding = false;
    std::uint32_t next_time = 0;  // when its next event is due
};

// The state of a note track being written.
struct NoteWriter {
    GeneratedTrack track;
    Random random;
    Voice voices[4] = {{0, 48}, {1, 55}, {2, 60}, {3, 67}};
    std::uint32_t now = 0;        // the time of the last event written
};

constexpr std::uint32_t lowest_pitch = 36, highest_pitch = 96;

// Returns a note value in ticks of a quarter note of 96: mostly eighths,
// quarters and halves.
std::uint32_t random_length(Random& r) {
    static const std::uint32_t lengths[] = {12, 24, 48, 48, 96, 96, 96, 192};
    return lengths[next(r, 8)];
}

// Moves `pitch` by up to four semitones, staying in range.
std::uint32_t step_pitch(Random& r, std::uint32_t pitch) {
    std::uint32_t moved = pitch + next(r, 9) - 4;
    return moved < lowest_pitch || moved > highest_pitch ? pitch : moved;
}

// Returns the voice whose next event is due first.
Voice& next_voice(NoteWriter& w) {
    Voice* first = &w.voices[0];
    for (Voice& v : w.voices)
        if (v.next_time < first->next_time) first = &v;
    return *first;
}

// Returns the sounding voice whose note ends first, or null when none sounds.
Voice* next_sounding(NoteWriter& w) {
    Voice* first = nullptr;
    for (Voice& v : w.voices)
        if (v.sounding && (first == nullptr || v.next_time < first->next_time)) first = &v;
    return first;
}

// Writes an event of `voice` at its due time.
void put_voice_event(NoteWriter& w, const Voice& voice, std::initializer_list<std::uint32_t> bytes) {
    put_event(w.track, voice.next_time - w.now, bytes);
    w.now = voice.next_time;
}

// Ends the voice's note; now and then a rest follows.
void end_note(NoteWriter& w, Voice& v) {
    put_voice_event(w, v, {0x80 | v.channel, v.pitch, 64});
    v.sounding = false;
    if (next(w.random, 8) == 0) v.next_time += random_length(w.random);
}

// Starts the voice's next note, now and then after a controller or a program change.
void start_note(NoteWriter& w, Voice& v) {
    static const std::uint32_t controllers[] = {1, 7, 10, 11, 64};
    std::uint32_t roll = next(w.random, 100);
    if (roll < 5) put_voice_event(w, v, {0xb0 | v.channel, controllers[roll], next(w.random, 128)});
    if (roll == 5) put_voice_event(w, v, {0xc0 | v.channel, next(w.random, 128)});
    v.pitch = step_pitch(w.random, v.pitch);
    put_voice_event(w, v, {0x90 | v.channel, v.pitch, 40 + next(w.random, 80)});
    v.sounding = true;
    v.next_time += random_length(w.random);
}

// Writes the next event of the voice due first.
void write_step(NoteWriter& w) {
    Voice& v = next_voice(w);
    if (v.sounding)
        end_note(w, v);
    else
        start_note(w, v);
}

}  // namespace

// Writes a Set Tempo event of `microseconds` a quarter note, `delta` ticks after the last event.
void put_tempo(GeneratedTrack& t, std::uint32_t delta, std::uint32_t microseconds) {
    put_event(t, delta, {0xff, 0x51, 0x03, microseconds >> 16, microseconds >> 8, microseconds});
}

GeneratedTrack make_conductor_track(std::uint32_t tempo_changes) {
    GeneratedTrack t;
    put_meta(t, 0x00, std::string("\x00\x01", 2));
    put_meta(t, 0x01, "Generated for the benchmarks");
    put_meta(t, 0x02, "(c) nobody");
    put_meta(t, 0x03, "Conductor");
    put_meta(t, 0x04, "none");
    put_meta(t, 0x05, "la");
    put_meta(t, 0x06, "Start");
    put_meta(t, 0x07, "Go");
    put_meta(t, 0x20, std::string("\x00", 1));
    put_tempo(t, 0, 500000);
    put_meta(t, 0x54, std::string("\x60\x00\x00\x00\x00", 5));
    put_meta(t, 0x58, std::string("\x04\x02\x18\x08", 4));
    put_meta(t, 0x59, std::string("\xfe\x00", 2));
    put_meta(t, 0x7f, std::string("\x7d\x01\x02", 3));
    put_event(t, 0, {0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7});
    // Up and down in steps of 7919 microseconds between 60 and 180 quarters a minute.
    constexpr std::int32_t slowest = 1000000, fastest = 333333, step = 7919;
    std::int32_t microseconds = 500000, direction = -1;
    for (std::uint32_t i = 0; i < tempo_changes; ++i) {
        if (microseconds - step < fastest) direction = 1;
        if (microseconds + step > slowest) direction = -1;
        microseconds += direction * step;
        put_tempo(t, 24, static_cast<std::uint32_t>(microseconds));
    }
    put_meta(t, 0x2f, "");
    return t;
}

GeneratedTrack make_note_track(std::size_t max_bytes, std::uint32_t index) {
    // Room kept for the longest step, ending every sounding note and End of Track.
    constexpr std::size_t reserve = 2 * 6 + 4 * 6 + 4;
    NoteWriter w;
    w.random.state = 2463534242u ^ (index * 2654435761u);
    w.track.data.reserve(max_bytes);
    put_meta(w.track, 0x03, "Track " + std::to_string(index));
    put_meta(w.track, 0x04, "Piano");
    put_event(w.track, 0, {0xc0 | index % 4, index % 128});
    while (w.track.data.size() + reserve <= max_bytes) write_step(w);
    while (Voice* v = next_sounding(w)) end_note(w, *v);
    put_meta(w.track, 0x2f, "");
    return w.track;
}

std::string chunk_header(const char* id, std::uint32_t length) {
    std::string h(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8) put(h, length >> shift);
    return h;
}

std::string file_header(std::uint16_t chunks) {
    std::string h = chunk_header("MThd", 6);
    for (std::uint32_t field : {1u, static_cast<std::uint32_t>(chunks), 96u}) {
        put(h, field >> 8);
        put(h, field);
    }
    return h;
}
