#include "info/chunk_tune.h"

#include <array>
#include <bit>
#include <string>

#include "files/input_file.h"
#include "files/out_buffer.h"
#include "midi/file_grammar.h"
#include "snd/melody_converter.h"

namespace {

constexpr int fifth = 7;  // semitones

// Returns the bytes of the track that holds chunk `index`'s events; none
// where they cannot be read again.
std::optional<std::string> source_bytes(std::FILE* input, const FileSurvey& survey, std::size_t index) {
    const EventSource& source = survey.sources[index];
    if (survey.kept_whole) return survey.kept.substr(source.at, source.length);
    std::string bytes;
    if (!read_at(input, source.at, source.length, bytes)) return std::nullopt;
    return bytes;
}

// Calls `take` with every note event of the chunk in `bytes` whose channel
// `channels` holds, and its tick; returns the chunk's last tick. The survey
// found the events whole; a track cut by the end of the file ends where its
// last whole event does.
template <class Take>
std::uint64_t walk_notes(const std::string& bytes, std::uint16_t channels, Take take) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    TrackFault fault;
    TrackReading reading{data, data + bytes.size(), fault};
    std::uint64_t now = 0;
    for (const std::uint8_t* at = data; at < reading.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(reading, at, event);
        if (next == nullptr) break;
        now += event.delta;
        if (event.kind == EventKind::channel && is_note_event(event.status) && (channels >> (event.status & 0x0F) & 1))
            take(event, now);
        at = next;
    }
    return now;
}

// The notes sounding as the chunk's events come: by key, to tell which note
// a note-off ends, and by note number, as bits, to find the highest under a
// note at once.
struct Sounding {
    std::array<std::uint32_t, note_key_count> by_key{};
    std::array<std::uint32_t, 256> by_number{};
    std::array<std::uint64_t, 4> numbers{};  // bit n set while a note of number n sounds
};

void take_note(Sounding& s, const MidiEvent& event) {
    if (on_drum_channel(event.status)) return;
    std::uint32_t& of_key = s.by_key[note_key(event.status, event.data)];
    const std::uint8_t number = event.data[0];
    if (starts_note(event.status, event.data)) {
        ++of_key;
        if (s.by_number[number]++ == 0) s.numbers[number / 64] |= std::uint64_t{1} << (number % 64);
    } else if (of_key != 0) {
        --of_key;
        if (--s.by_number[number] == 0) s.numbers[number / 64] &= ~(std::uint64_t{1} << (number % 64));
    }
}

// Returns the highest number below `number` of a note sounding; -1 for none.
int highest_under(const Sounding& s, std::uint8_t number) {
    for (int word = number / 64; word >= 0; --word) {
        std::uint64_t bits = s.numbers[static_cast<std::size_t>(word)];
        if (word == number / 64) bits &= (std::uint64_t{1} << (number % 64)) - 1;
        if (bits != 0) return 64 * word + 63 - std::countl_zero(bits);
    }
    return -1;
}

// Counts the notes of `kept`, in the order they start, that stand a fifth
// above the highest note under them, every event at their tick taken in.
std::size_t count_over_fifths(const std::string& bytes, std::uint16_t channels, const std::vector<KeptNote>& kept) {
    Sounding sounding;
    std::size_t next = 0, fifths = 0;
    const auto answer_before = [&](std::uint64_t tick) {
        for (; next < kept.size() && kept[next].start < tick; ++next)
            fifths += highest_under(sounding, kept[next].number) == kept[next].number - fifth;
    };
    walk_notes(bytes, channels, [&](const MidiEvent& event, std::uint64_t now) {
        answer_before(now);
        take_note(sounding, event);
    });
    answer_before(no_tick);
    return fifths;
}

}  // namespace

std::optional<ChunkTune> chunk_tune(std::FILE* input, const FileSurvey& survey, std::size_t index) {
    const std::optional<std::string> bytes = source_bytes(input, survey, index);
    if (!bytes) return std::nullopt;
    const std::uint16_t channels = survey.sources[index].channels;
    MelodyState m;
    m.collecting = true;
    melody_chunk_start(m, survey.header.division);
    // Collected, the top voice writes nothing: no output is ever reached.
    OutBuffer unused;
    const TuneOutput out{unused, 0};
    const std::uint64_t end =
        walk_notes(*bytes, channels, [&](const MidiEvent& event, std::uint64_t now) { melody_note(m, out, now, event); });
    melody_chunk_end(m, out, end);
    ChunkTune tune;
    tune.kept = std::move(m.kept_notes);
    tune.over_fifths = count_over_fifths(*bytes, channels, tune.kept);
    return tune;
}
