#include "midi_gen.h"

#include <algorithm>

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

// Appends `value` as a variable-length quantity.
void put_varlen(std::string& out, std::uint32_t value) {
    char groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (n > 1) put(out, static_cast<std::uint8_t>(groups[--n]) | 0x80u);
    put(out, static_cast<std::uint8_t>(groups[0]));
}

void put_event(GeneratedTrack& t, std::uint32_t delta, std::initializer_list<std::uint32_t> bytes) {
    put_varlen(t.data, delta);
    for (std::uint32_t b : bytes) put(t.data, b);
    ++t.events;
}

void put_meta(GeneratedTrack& t, std::uint32_t type, const std::string& data) {
    put_varlen(t.data, 0);
    put(t.data, 0xff);
    put(t.data, type);
    put_varlen(t.data, static_cast<std::uint32_t>(data.size()));
    t.data += data;
    ++t.events;
}

// A note that has started and not yet ended.
struct Sounding {
    std::uint32_t channel;
    std::uint32_t note;
};

// The state of a note track being written.
struct NoteWriter {
    GeneratedTrack track;
    Random random;
    Sounding sounding[4];
    std::size_t count = 0;
};

// Mostly short gaps, now and then one long enough for a two-byte delta.
std::uint32_t random_delta(Random& r) {
    if (next(r, 16) == 0) return 128 + next(r, 800);
    return next(r, 4) == 0 ? 0 : next(r, 48);
}

void start_note(NoteWriter& w) {
    Sounding s{next(w.random, 4), 36 + next(w.random, 60)};
    w.sounding[w.count++] = s;
    put_event(w.track, random_delta(w.random), {0x90 | s.channel, s.note, 1 + next(w.random, 127)});
}

// Ends the note that started first.
void end_note(NoteWriter& w) {
    Sounding s = w.sounding[0];
    std::copy(w.sounding + 1, w.sounding + w.count, w.sounding);
    --w.count;
    put_event(w.track, random_delta(w.random), {0x80 | s.channel, s.note, 64});
}

// Writes one event: a controller, a program change, or a note starting or ending.
void write_step(NoteWriter& w) {
    static const std::uint32_t controllers[] = {1, 7, 10, 11, 64};
    std::uint32_t roll = next(w.random, 100);
    std::uint32_t channel = next(w.random, 4);
    if (roll < 6)
        put_event(w.track, random_delta(w.random), {0xb0 | channel, controllers[roll % 5], next(w.random, 128)});
    else if (roll < 7)
        put_event(w.track, random_delta(w.random), {0xc0 | channel, next(w.random, 128)});
    else if (w.count == 0 || (w.count < 4 && roll % 2 == 0))
        start_note(w);
    else
        end_note(w);
}

}  // namespace

GeneratedTrack make_conductor_track() {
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
    put_meta(t, 0x51, "\x07\xa1\x20");
    put_meta(t, 0x54, std::string("\x60\x00\x00\x00\x00", 5));
    put_meta(t, 0x58, std::string("\x04\x02\x18\x08", 4));
    put_meta(t, 0x59, std::string("\xfe\x00", 2));
    put_meta(t, 0x7f, std::string("\x7d\x01\x02", 3));
    put_event(t, 0, {0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7});
    put_meta(t, 0x2f, "");
    return t;
}

GeneratedTrack make_note_track(std::size_t max_bytes, std::uint32_t index) {
    // Room kept for the longest step, ending every sounding note and End of Track.
    constexpr std::size_t reserve = 6 + 4 * 6 + 4;
    NoteWriter w;
    w.random.state = 2463534242u ^ (index * 2654435761u);
    w.track.data.reserve(max_bytes);
    put_meta(w.track, 0x03, "Track " + std::to_string(index));
    put_meta(w.track, 0x04, "Piano");
    put_event(w.track, 0, {0xc0 | index % 4, index % 128});
    while (w.track.data.size() + reserve <= max_bytes) write_step(w);
    while (w.count > 0) end_note(w);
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
