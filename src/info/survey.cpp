#include "info/survey.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <numeric>
#include <vector>

#include "expand/copy_layout.h"
#include "files/midi_reading.h"
#include "info/melody.h"
#include "info/packed_ticks.h"
#include "midi/music_events.h"
#include "midi/numbers.h"

namespace {

constexpr std::uint8_t track_name_type = 0x03;
constexpr std::size_t note_numbers = 256;

// The tracks whose program changes of a channel begin at `begin` in ChannelPrograms::packed.
struct ProgramRun {
    std::uint32_t track;  // its place among the file's tracks
    std::size_t begin;
};

// The program changes of one channel in every track. A later track's may
// fall at or before an earlier track's first note, so all are kept until the
// end of the file, packed: per change the ticks since the track's change
// before (since its start for its first), then the program. Of one track's
// changes at one tick only the last is kept.
struct ChannelPrograms {
    std::vector<std::uint8_t> packed;
    std::vector<ProgramRun> runs;  // the tracks with changes, in file order
    std::uint64_t last_tick = 0;   // of the change kept last
};

// The first note of a chunk, whose program is known only at the end of the file.
struct FirstNote {
    std::size_t chunk;    // the chunk's index in the copy
    std::uint32_t track;  // the track it comes from
    std::uint64_t tick;
    std::uint8_t channel;
};

// The survey as the chunks come: what lasts from one chunk to the next.
struct Surveying {
    FileSurvey survey;
    std::uint32_t tempo_in_force = 0;
    // The notes sounding in the chunk being walked, by channel and note number.
    std::array<std::array<std::uint32_t, note_numbers>, channel_count> sounding{};
    std::array<ChannelPrograms, channel_count> programs;
    std::vector<FirstNote> first_notes;  // of every chunk with notes, in file order
    std::uint32_t tracks = 0;            // tracks walked
};

// Where a row's notes stand in time as its events come, and how they lay so
// far; counted without branches on the counts, which the note-ons and
// note-offs of several voices at one tick would mispredict.
struct NoteClock {
    std::uint64_t since = 0;               // the tick of the row's latest note event: the notes sounding now sound from it
    std::array<std::uint64_t, 3> ticks{};  // by the notes sounding during them: none, one, more
    // The tick of the latest note-on; no tick reaches the first value, so
    // the first note starts a tick of its own.
    std::uint64_t start_tick = static_cast<std::uint64_t>(-1);
    bool shared = false;                   // the latest note-on shares its tick with the one before
    std::uint64_t start_ticks = 0;         // ticks at which notes start
    std::uint64_t chord_ticks = 0;         // of them, those with two or more
};

// The rows that one track becomes as its events come: row 0 alone, or for a
// format-0 track row 0 for the events on no channel and row 1 + c for channel c.
struct TrackRows {
    std::array<ChunkSummary, channel_count + 1> rows;
    std::array<std::uint64_t, channel_count + 1> sounding{};  // notes sounding now
    std::array<NoteClock, channel_count + 1> clocks{};
    std::array<std::array<std::uint8_t, enough_note_numbers - 1>, channel_count + 1> numbers{};  // the first played
    std::array<std::uint8_t, channel_count + 1> first_channel{};  // of the row's first note
    std::size_t chunk = 0;                                    // the index of row 0 in the copy
    std::uint32_t track = 0;                                  // its place among the file's tracks
    std::uint64_t end = 0;                                    // the tick of the track's last event
    bool named = false;                                       // row 0 has its name
    TrackLayout layout;                                       // the chunks of the copy, one per row
};

// Counts the ticks from the row's latest note event on to `now`, during
// which `sounding` of its notes sounded.
inline void count_ticks_to(NoteClock& clock, std::uint64_t sounding, std::uint64_t now) {
    clock.ticks[std::min<std::uint64_t>(sounding, 2)] += now - clock.since;
    clock.since = now;
}

// Counts a note of the row that starts at tick `now`: its tick is a chord's
// when it is the second note there.
inline void count_start(NoteClock& clock, std::uint64_t now) {
    const bool shared = clock.start_tick == now;
    clock.start_ticks += !shared;
    clock.chord_ticks += shared & !clock.shared;
    clock.shared = shared;
    clock.start_tick = now;
}

// Takes in a note of number `note` that row `row_index` has just counted,
// started at tick `now` on `channel`, while it has played fewer than
// enough_note_numbers note numbers: its first note, or one whose number it
// may not have played. Out of line: only a row's first notes come here.
[[gnu::noinline]] void early_note(TrackRows& t, std::size_t row_index, unsigned channel, std::uint8_t note,
                                  std::uint64_t now) {
    ChunkSummary& row = t.rows[row_index];
    if (row.notes == 1) {
        row.first_start = now;
        t.first_channel[row_index] = static_cast<std::uint8_t>(channel);
    }
    std::array<std::uint8_t, enough_note_numbers - 1>& played = t.numbers[row_index];
    const auto end = played.begin() + row.distinct_notes;
    if (std::find(played.begin(), end, note) != end) return;
    if (row.distinct_notes < played.size()) played[row.distinct_notes] = note;
    ++row.distinct_notes;
}

// Takes in a note-on or note-off of `channel` at tick `now` on row
// `row_index`: a note-on of velocity above 0 not on channel 10 starts a note,
// every other ends one of its channel and number if one sounds. Inline, like
// channel_event: out of line, the 16 MB file of 4 huge tracks took 34.0 ms
// instead of 30.8 (g++ 12 -O2, link-time optimisation).
[[gnu::always_inline]] inline void note_event(Surveying& s, TrackRows& t, std::size_t row_index, unsigned channel,
                                              std::uint8_t status, const std::uint8_t* data, std::uint64_t now) {
    const std::uint8_t note = data[0];
    ChunkSummary& row = t.rows[row_index];
    NoteClock& clock = t.clocks[row_index];
    if (starts_note(status, data)) {
        if (channel == drum_channel) return;
        count_ticks_to(clock, t.sounding[row_index], now);
        count_start(clock, now);
        ++s.sounding[channel][note];
        if (++t.sounding[row_index] > row.most_at_once) [[unlikely]]
            row.most_at_once = t.sounding[row_index];
        ++row.notes;
        row.pitch_sum += note;
        row.lowest = std::min(row.lowest, note);
        row.highest = std::max(row.highest, note);
        // Last, so that nothing of the note outlives the call: first, the 16 MB
        // file of 64 KiB tracks took 416.6 million instructions instead of
        // 414.6 (g++ 12 -O2, link-time optimisation; cachegrind).
        if (row.distinct_notes < enough_note_numbers) [[unlikely]]
            early_note(t, row_index, channel, note, now);
        return;
    }
    std::uint32_t& sounding = s.sounding[channel][note];
    if (sounding == 0) return;
    count_ticks_to(clock, t.sounding[row_index], now);
    --sounding;
    --t.sounding[row_index];
}

// Ends the notes of row `row_index` at the track's end, those still
// sounding there, and gives the row how they lay. With none sounding, the
// row's latest note event was the note-off that ended its last note.
void end_notes(TrackRows& t, std::size_t row_index) {
    ChunkSummary& row = t.rows[row_index];
    NoteClock& clock = t.clocks[row_index];
    row.last_end = clock.since;
    count_ticks_to(clock, t.sounding[row_index], t.end);
    row.sounding_ticks = clock.ticks[1] + clock.ticks[2];
    row.single_ticks = clock.ticks[1];
    row.start_ticks = clock.start_ticks;
    row.chord_starts = clock.chord_ticks;
    // Notes still sounding end with the track.
    if (t.sounding[row_index] != 0) row.last_end = t.end;
}

// Takes in a program change to `program` of `channel`, not channel 10, at
// tick `now` on `row`: the row's first names it, and every one may be in
// force at the first note of a row of any track. Out of line, as it is rare.
[[gnu::noinline]] void program_change(Surveying& s, const TrackRows& t, ChunkSummary& row, unsigned channel,
                                      std::uint8_t program, std::uint64_t now) {
    if (row.program < 0) row.program = program;
    ChannelPrograms& c = s.programs[channel];
    if (c.runs.empty() || c.runs.back().track != t.track) {
        c.runs.push_back({t.track, c.packed.size()});
        c.last_tick = 0;
    } else if (now == c.last_tick) {
        c.packed.back() = program;
        return;
    }
    append_ticks(c.packed, now - c.last_tick);
    c.packed.push_back(program);
    c.last_tick = now;
}

// Takes in the channel event of `status` with its data at `data`, on the row
// of its channel's chunk. Inline: out of line, the 16 MB file of 4 huge
// tracks took 37.7 ms instead of 31.1 (g++ 12 -O2, link-time optimisation).
[[gnu::always_inline]] inline void channel_event(Surveying& s, TrackRows& t, bool split, std::uint8_t status,
                                                 const std::uint8_t* data, std::uint64_t now) {
    const unsigned channel = status & 0x0f, kind = status >> 4;
    const std::size_t row_index = split ? 1 + channel : 0;
    ChunkSummary& row = t.rows[row_index];
    row.channels = static_cast<std::uint16_t>(row.channels | 1u << channel);
    if (is_note_event(status))
        note_event(s, t, row_index, channel, status, data, now);
    else if (kind == 0xC && channel != drum_channel) [[unlikely]]
        program_change(s, t, row, channel, data[0], now);
}

// Takes in a Set Tempo value at tick `now` of the chunk of row 0: a value
// above 0 goes into the tempo map, and after the first, one that differs
// from the tempo before it is a change.
void tempo_event(Surveying& s, const TrackRows& t, std::uint32_t tempo, std::uint64_t now) {
    if (tempo == 0) return;
    if (s.tempo_in_force != 0 && tempo != s.tempo_in_force) ++s.survey.tempo_changes;
    s.tempo_in_force = tempo;
    add_tempo(s.survey.tempo_map, t.chunk, now, tempo);
}

// Takes in the meta event `event` at tick `now`: the track's first name, the tempo.
void meta_event(Surveying& s, TrackRows& t, const MidiEvent& event, std::uint64_t now) {
    if (event.meta_type == track_name_type && !t.named) {
        t.rows[0].name.assign(reinterpret_cast<const char*>(event.data), event.length);
        t.named = true;
    }
    tempo_event(s, t, set_tempo_value(event), now);
}

// Surveys the `length` events at `data`, a track of a format-0 file when
// `split`, into `t`; false with `fault` set when they are damaged. A
// template, so that the walk of a format-1 file carries no step of the split.
template <bool split>
bool survey_events(Surveying& s, TrackRows& t, const std::uint8_t* data, std::size_t length, TrackFault& fault) {
    TrackReading r{data, data + length, fault};
    std::uint64_t tick = 0;
    for (const std::uint8_t* at = data; at < r.end;) {
        MidiEvent event;
        const std::uint8_t* next = next_event(r, at, event);
        if (next == nullptr) return false;
        tick += event.delta;
        count_loose_forms(event, s.survey.loose_forms);
        if constexpr (split) lay_out_event(t.layout, event, next);
        if (event.kind == EventKind::channel) {
            if (is_channel_status(event.status)) channel_event(s, t, split, event.status, event.data, tick);
        } else if (event.kind == EventKind::meta) {
            meta_event(s, t, event, tick);
        }
        at = next;
    }
    t.end = tick;
    return true;
}

// Returns where the data of the track read last lies, keeping it where the
// input cannot be read again.
EventSource source_of_track(Surveying& s, const FileReading& r) {
    FileSurvey& survey = s.survey;
    const std::uint64_t data_at = r.chunk_at + chunk_header_size;
    if (!survey.kept_whole) {
        // A track cut by the end of the file holds an End of Track that the file does not.
        const std::size_t in_file = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size(r), r.reader.size - data_at));
        return {static_cast<std::uint64_t>(r.reader.start) + data_at, in_file, 0xFFFF};
    }
    const std::uint64_t at = survey.kept.size();
    survey.kept.append(reinterpret_cast<const char*>(chunk_data(r)), chunk_size(r));
    return {at, chunk_size(r), 0xFFFF};
}

// Surveys the "MTrk" chunk read last and appends its rows; false after recording a fault.
bool survey_track(Surveying& s, FileReading& r, bool split) {
    const std::uint8_t* data = chunk_data(r);
    TrackRows t;
    t.chunk = s.survey.chunks.size();
    t.track = s.tracks++;
    TrackFault fault;
    const std::uint64_t statuses_before = s.survey.loose_forms.running_status;
    const bool walked = split ? survey_events<true>(s, t, data, chunk_size(r), fault)
                              : survey_events<false>(s, t, data, chunk_size(r), fault);
    if (!walked) return track_fails(r, fault);
    for (std::size_t index = 0; index <= channel_count; ++index) end_notes(t, index);
    if (std::any_of(t.sounding.begin(), t.sounding.end(), [](std::uint64_t n) { return n != 0; })) s.sounding = {};
    if (!split) lay_out_whole_track(t.layout, chunk_size(r), s.survey.loose_forms.running_status - statuses_before);
    std::array<std::size_t, channel_count + 1> rows;  // the indices of the rows used, in the copy's order
    std::size_t used = 0;
    for (std::size_t index = 0; index <= channel_count; ++index)
        if (t.layout.used[index]) rows[used++] = index;
    const std::uint64_t held = count_chunk(s.survey.chunk_count, used);
    for (std::size_t i = 0; i < held; ++i) {
        ChunkSummary& row = t.rows[rows[i]];
        if (rows[i] > 0) row.name = channel_chunk_name(rows[i]);
        row.copy_length = copy_chunk_length(t.layout, rows[i]);
        if (row.copy_length > max_chunk_length) return track_fails(r, {ReadError::chunk_too_large, 0});
    }
    const EventSource source = source_of_track(s, r);
    for (std::size_t i = 0; i < held; ++i) {
        const ChunkSummary& row = t.rows[rows[i]];
        if (row.notes > 0)
            s.first_notes.push_back({s.survey.chunks.size(), t.track, row.first_start, t.first_channel[rows[i]]});
        s.survey.chunks.push_back(std::move(t.rows[rows[i]]));
        // A format-0 track's row 0 holds its events on no channel, row 1 + c those of channel c.
        const auto channels = static_cast<std::uint16_t>(!split ? source.channels : rows[i] == 0 ? 0 : 1u << (rows[i] - 1));
        s.survey.sources.push_back({source.at, source.length, channels});
    }
    return true;
}

// Surveys every chunk behind the header, as many as the copy holds; false
// after recording a fault.
bool survey_chunks(Surveying& s, FileReading& r) {
    const bool split = s.survey.header.format == 0;
    ChunkCount& count = s.survey.chunk_count;
    while (copy_has_room(count)) {
        bool done = false;
        if (!read_next_chunk(r, done)) return false;
        if (done) return true;
        if (!r.header.is_track) {
            count_chunk(count, 1);
            ChunkSummary other;
            other.name.assign(reinterpret_cast<const char*>(r.head), 4);
            other.copy_length = r.header.length;
            s.survey.chunks.push_back(std::move(other));
            s.survey.sources.emplace_back();
        } else if (!survey_track(s, r, split)) {
            return false;
        }
    }
    count.cut |= file_goes_on(r);
    return true;
}

// A program change as the first notes weigh it.
struct Change {
    bool any = false;  // none when false
    std::uint64_t tick = 0;
    std::uint8_t program = 0;
};

// Gives the chunks of `notes`, the first notes on channel `channel`, the
// program in force there: the latest of the channel's changes at or before
// the note's tick; of several at that tick, that of the note's own track,
// else the last in the file; 0 for none. Every change is read once and
// weighed against the first notes in the order of their ticks.
void set_programs_of(Surveying& s, unsigned channel, const std::vector<FirstNote>& notes) {
    std::vector<std::size_t> by_tick(notes.size());
    std::iota(by_tick.begin(), by_tick.end(), std::size_t{0});
    std::stable_sort(by_tick.begin(), by_tick.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].tick < notes[b].tick; });
    // reached[k]: of the changes that note by_tick[k] is the first to reach,
    // the latest, of one tick the last in the file; own[i]: the latest of
    // note i's own track up to it.
    std::vector<Change> reached(notes.size()), own(notes.size());
    const ChannelPrograms& c = s.programs[channel];
    std::size_t first_of_track = 0;  // of `notes`, which are in file order as the runs are
    for (std::size_t run = 0; run < c.runs.size(); ++run) {
        const std::uint32_t track = c.runs[run].track;
        while (first_of_track < notes.size() && notes[first_of_track].track < track) ++first_of_track;
        const std::uint8_t* at = c.packed.data() + c.runs[run].begin;
        const std::uint8_t* end = c.packed.data() + (run + 1 < c.runs.size() ? c.runs[run + 1].begin : c.packed.size());
        for (std::uint64_t tick = 0; at != end;) {
            tick += read_ticks(at);
            const Change change{true, tick, *at++};
            const auto k = static_cast<std::size_t>(
                std::lower_bound(by_tick.begin(), by_tick.end(), tick,
                                 [&](std::size_t i, std::uint64_t x) { return notes[i].tick < x; }) -
                by_tick.begin());
            // Runs come in file order and each one's ticks rise: a change met later is later at its tick.
            if (k < notes.size() && (!reached[k].any || tick >= reached[k].tick)) reached[k] = change;
            for (std::size_t i = first_of_track; i < notes.size() && notes[i].track == track; ++i)
                if (tick <= notes[i].tick) own[i] = change;
        }
    }
    // The changes that a later note is the first to reach lie later.
    Change latest;
    for (std::size_t k = 0; k < by_tick.size(); ++k) {
        if (reached[k].any) latest = reached[k];
        const std::size_t i = by_tick[k];
        const Change& in_force = own[i].any && own[i].tick == latest.tick ? own[i] : latest;
        s.survey.chunks[notes[i].chunk].first_note_program = in_force.program;
    }
}

// Gives every chunk with notes the program in force at its first note.
void set_first_note_programs(Surveying& s) {
    std::array<std::vector<FirstNote>, channel_count> by_channel;
    for (const FirstNote& note : s.first_notes) by_channel[note.channel].push_back(note);
    for (unsigned channel = 0; channel < channel_count; ++channel)
        if (!by_channel[channel].empty()) set_programs_of(s, channel, by_channel[channel]);
}

}  // namespace

FileSurvey survey_stream(std::FILE* input) {
    Surveying s;
    FileReading r;
    reading_open(r, input);
    s.survey.kept_whole = r.reader.start < 0;
    if (read_file_header(r, s.survey.header, s.survey.loose_forms) && survey_chunks(s, r)) {
        set_first_note_programs(s);
        const MelodyChoice choice = choose_melody(s.survey.chunks);
        if (!choice.ranking.empty()) s.survey.tune = tune_facts(input, s.survey, choice.ranking);
        // The file no longer holds what was read of it: it changed while it was read.
        if (!choice.ranking.empty() && !s.survey.tune) s.survey.read_error = EIO;
    }
    s.survey.error = r.error;
    s.survey.offset = r.error_offset;
    s.survey.read_error = read_error(r);
    s.survey.cut = r.cut;
    return std::move(s.survey);
}
