#include "info/survey.h"

#include <algorithm>
#include <array>

#include "expand/copy_layout.h"
#include "midi/music_events.h"
#include "midi/numbers.h"

namespace {

constexpr std::uint8_t track_name_type = 0x03;
constexpr std::size_t note_numbers = 256;

// The survey as the chunks come: what lasts from one chunk to the next.
struct Surveying {
    FileSurvey survey;
    std::uint32_t tempo_in_force = 0;
    // The notes sounding in the chunk being walked, by channel and note number.
    std::array<std::array<std::uint32_t, note_numbers>, channel_count> sounding{};
};

// The rows that one track becomes as its events come: row 0 alone, or for a
// format-0 track row 0 for the events on no channel and row 1 + c for channel c.
struct TrackRows {
    std::array<ChunkSummary, channel_count + 1> rows;
    std::array<std::uint64_t, channel_count + 1> sounding{};  // notes sounding now
    bool named = false;                                       // row 0 has its name
    TrackLayout layout;                                       // the chunks of the copy, one per row
};

// Takes in a note-on or note-off of `channel` on row `row_index`: a note-on
// of velocity above 0 not on channel 10 starts a note, every other ends one
// of its channel and number if one sounds. Inline, like channel_event: out
// of line, the 16 MB file of 4 huge tracks took 34.0 ms instead of 30.8
// (g++ 12 -O2, link-time optimisation).
[[gnu::always_inline]] inline void note_event(Surveying& s, TrackRows& t, std::size_t row_index, unsigned channel,
                                              std::uint8_t status, const std::uint8_t* data) {
    const std::uint8_t note = data[0];
    ChunkSummary& row = t.rows[row_index];
    if (starts_note(status, data)) {
        if (channel == drum_channel) return;
        ++s.sounding[channel][note];
        row.most_at_once = std::max(row.most_at_once, ++t.sounding[row_index]);
        ++row.notes;
        row.pitch_sum += note;
        row.lowest = std::min(row.lowest, note);
        row.highest = std::max(row.highest, note);
        return;
    }
    std::uint32_t& sounding = s.sounding[channel][note];
    if (sounding == 0) return;
    --sounding;
    --t.sounding[row_index];
}

// Takes in the channel event of `status` with its data at `data`, on the row
// of its channel's chunk. Inline: out of line, the 16 MB file of 4 huge
// tracks took 37.7 ms instead of 31.1 (g++ 12 -O2, link-time optimisation).
[[gnu::always_inline]] inline void channel_event(Surveying& s, TrackRows& t, bool split, std::uint8_t status,
                                                 const std::uint8_t* data) {
    const unsigned channel = status & 0x0f, kind = status >> 4;
    const std::size_t row_index = split ? 1 + channel : 0;
    ChunkSummary& row = t.rows[row_index];
    row.channels = static_cast<std::uint16_t>(row.channels | 1u << channel);
    if ((kind & 0xE) == 0x8)
        note_event(s, t, row_index, channel, status, data);
    else if (kind == 0xC && row.program < 0 && channel != drum_channel)
        row.program = data[0];
}

// Takes in a Set Tempo value: the first above 0 is the tempo, every later one that differs a change.
void tempo_event(Surveying& s, std::uint32_t tempo) {
    if (tempo == 0) return;
    if (s.survey.tempo == 0)
        s.survey.tempo = tempo;
    else if (tempo != s.tempo_in_force)
        ++s.survey.tempo_changes;
    s.tempo_in_force = tempo;
}

// Takes in the meta event `event`: the track's first name, the tempo.
void meta_event(Surveying& s, TrackRows& t, const MidiEvent& event) {
    if (event.meta_type == track_name_type && !t.named) {
        t.rows[0].name.assign(reinterpret_cast<const char*>(event.data), event.length);
        t.named = true;
    }
    tempo_event(s, set_tempo_value(event));
}

// Walks the `length` events at `data`, a track of a format-0 file when
// `split`, into `t`; false with `fault` set when they are damaged. A
// template, so that the walk of a format-1 file carries no step of the split.
template <bool split>
bool walk_track(Surveying& s, TrackRows& t, const std::uint8_t* data, std::size_t length, TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    for (const std::uint8_t* at = data; at < r.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return false;
        count_changes(event, s.survey.changes);
        if constexpr (split) lay_out_event(t.layout, event, next);
        if (event.kind == EventKind::channel) {
            if (is_channel_status(event.status)) channel_event(s, t, split, event.status, event.data);
        } else if (event.kind == EventKind::meta) {
            meta_event(s, t, event);
        }
        at = next;
    }
    return true;
}

// Surveys the "MTrk" chunk read last and appends its rows; false after recording a fault.
bool survey_track(Surveying& s, FileReading& r, bool split) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(r.chunk.data());
    TrackRows t;
    TrackFault fault;
    const std::uint64_t statuses_before = s.survey.changes.statuses_added;
    const bool walked = split ? walk_track<true>(s, t, data, r.chunk.size(), fault)
                              : walk_track<false>(s, t, data, r.chunk.size(), fault);
    if (!walked) return track_fails(r, fault);
    if (std::any_of(t.sounding.begin(), t.sounding.end(), [](std::uint64_t n) { return n != 0; })) s.sounding = {};
    if (!split) lay_out_whole_track(t.layout, r.chunk.size(), s.survey.changes.statuses_added - statuses_before);
    for (std::size_t index = 0; index <= channel_count; ++index) {
        if (!t.layout.used[index]) continue;
        if (index > 0) t.rows[index].name = channel_chunk_name(index);
        t.rows[index].copy_length = copy_chunk_length(t.layout, index);
        if (t.rows[index].copy_length > max_chunk_length) return track_fails(r, {ExpandError::chunk_too_large, 0});
    }
    for (std::size_t index = 0; index <= channel_count; ++index) {
        if (!t.layout.used[index]) continue;
        s.survey.chunks.push_back(std::move(t.rows[index]));
        if (split) ++s.survey.changes.split_chunks;
    }
    return true;
}

// Surveys every chunk behind the header; false after recording a fault.
bool survey_chunks(Surveying& s, FileReading& r) {
    const bool split = s.survey.header.format == 0;
    std::uint64_t copy_chunks = s.survey.header.chunk_count;  // as the copy's header counts them
    for (bool done = false;;) {
        if (!read_next_chunk(r, done)) return false;
        if (done) break;
        if (!r.header.is_track) {
            ChunkSummary other;
            other.name.assign(reinterpret_cast<const char*>(r.head), 4);
            other.copy_length = r.header.length;
            s.survey.chunks.push_back(std::move(other));
            continue;
        }
        const std::size_t rows_before = s.survey.chunks.size();
        if (!survey_track(s, r, split)) return false;
        if (split) copy_chunks += s.survey.chunks.size() - rows_before - 1;  // the track itself was counted
    }
    return copy_chunks <= max_chunk_count || reading_fails(r, ExpandError::too_many_chunks, 0);
}

}  // namespace

FileSurvey survey_stream(std::FILE* input) {
    Surveying s;
    FileReading r;
    reading_open(r, input);
    if (read_file_header(r, s.survey.header, s.survey.changes)) survey_chunks(s, r);
    s.survey.error = r.error;
    s.survey.offset = r.error_offset;
    return std::move(s.survey);
}

bool needs_expanding(const FileSurvey& survey) {
    const ExpandCounts& c = survey.changes;
    return c.statuses_added > 0 || c.note_offs > 0 || c.packets > 0 || c.header_trimmed || survey.header.format == 0;
}
