// Real MIDI files from Debian's packages: game music sequencers wrote
// (planetblupi-music-midi, openttd-openmsx) and tunes abc2midi renders from
// abcmidi's examples. Skipped when none is installed; what another MIDI
// reader reads from them, when python3-mido is installed too.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <queue>
#include <random>
#include <sstream>

#include "expand/expand_run.h"
#include "info/chunk_tune.h"
#include "info/gm_names.h"
#include "info/info_run.h"
#include "info/timing.h"
#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "run_harness.h"

namespace {

// What the converter meets in one track of a copy: whether every event is
// whole and has its status byte, whether one note at most sounds at a time,
// and how many notes last at least a tick.
struct TrackNotes {
    bool clean = true;
    bool melody = true;
    int notes = 0;
};

TrackNotes notes_of(const std::uint8_t* data, const std::uint8_t* end) {
    constexpr ReadRules converter{.running_status = false, .f7_packets = false};
    TrackNotes track;
    std::uint32_t now = 0, started = 0;
    int sounding = -1;
    for (const std::uint8_t* at = data; at < end && track.clean;) {
        MidiEvent event;
        at = read_event(at, end, converter, 0, event);
        track.clean = at != nullptr && event.status >= 0x80 && event.status != 0xF7;
        if (!track.clean) break;
        now += event.delta;
        if (event.status >> 4 == 0x9) {
            track.melody &= sounding < 0;
            sounding = event.data[0];
            started = now;
        } else if (event.status >> 4 == 0x8 && event.data[0] == sounding) {
            track.notes += now != started;
            sounding = -1;
        }
    }
    return track;
}

// Returns how many notes the SND text holds.
int notes_in(const std::string& snd) {
    return static_cast<int>(std::count_if(snd.begin() + 5, snd.end(), [](char c) { return c >= 'A' && c <= 'G'; }));
}

class RealFiles : public RunTest {
protected:
    // Expands `path` into copy.mid and returns the copy.
    Bytes expanded(const std::string& path) {
        const char* argv[] = {"tonvalo-expand", path.c_str(), "copy.mid"};
        EXPECT_EQ(captured([&](std::FILE* console) { return expand_program(3, argv, {console, console}); }).status, 0)
            << path;
        return read_file("copy.mid");
    }
};

// One chunk of an expanded copy.
struct CopyChunk {
    int index;
    bool is_track;
    const std::uint8_t* data;
    const std::uint8_t* end;
};

// Returns the chunks of the file in `copy`, in file order.
std::vector<CopyChunk> chunks_of(const Bytes& copy) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy.data());
    std::vector<CopyChunk> chunks;
    for (std::size_t at = file_header_size; at + chunk_header_size <= copy.size();) {
        const ChunkHeader chunk = parse_chunk_header(bytes + at);
        const std::uint8_t* data = bytes + at + chunk_header_size;
        at += chunk_header_size + chunk.length;
        chunks.push_back({static_cast<int>(chunks.size()), chunk.is_track, data, data + chunk.length});
    }
    return chunks;
}

TEST_F(RealFiles, ExpandCleanlyAndTheirMelodiesConvertNoteForNote) {
    const std::vector<std::string> paths = real_midi_files();
    if (paths.empty()) GTEST_SKIP() << "none of planetblupi-music-midi, openttd-openmsx and abcmidi is installed";
    int melodies = 0;
    for (const std::string& path : paths) {
        const Bytes copy = expanded(path);
        for (const CopyChunk& chunk : chunks_of(copy)) {
            const TrackNotes track = notes_of(chunk.data, chunk.end);
            EXPECT_TRUE(track.clean) << path << " chunk " << chunk.index;
            if (!chunk.is_track || !track.melody || track.notes == 0) continue;
            ++melodies;
            EXPECT_EQ(run({"-i", "copy.mid", "-o", "tune.snd", "-t", std::to_string(chunk.index)}).status, 0);
            EXPECT_EQ(notes_in(read_file("tune.snd")), track.notes) << path << " chunk " << chunk.index;
        }
    }
    EXPECT_GT(melodies, 0);
}

// Melody mode worked out from lists, rule by rule, apart from the
// converter's streaming code: every note of the chunk and every tempo change
// of the chunks up to it are collected first.

__extension__ typedef unsigned __int128 Wide;

struct ListedNote {
    std::uint64_t start, end;
    int number;
    std::size_t order;  // of its note-on among the chunk's note events
};

struct ListedTempo {
    std::uint64_t time;
    std::uint32_t tempo;
};

// What the melody rules read from the chunks up to the converted one.
struct MelodyInput {
    std::vector<ListedTempo> tempo_map;  // in the order met
    std::vector<ListedNote> notes;       // the converted chunk's, in the order their note-ons come
    int grace_notes = 0;                 // off-first note-ons that make no note
    std::uint64_t first_grace = ~std::uint64_t{0};  // the tick of the first of them
    int off_first_notes = 0;             // off-first note-ons that make one
};

// A note-on or note-off of one channel and number, in file order.
struct KeyEvent {
    std::uint64_t tick;
    bool on;
    std::size_t order;
};

// Adds the notes of one key's `events` to `input`, the chunk ending at
// `chunk_end`: a note-off ends the earliest sounding note. A note-on right
// after a note-off at its tick that ended no note, or only an off-first note
// left out, is off-first: it makes no note when the key's next event is a
// note-on, a note-off with a note-on right after it at its tick, or none;
// else it lasts to that note-off.
void list_key_notes(const std::vector<KeyEvent>& events, int number, std::uint64_t chunk_end, MelodyInput& input) {
    std::deque<std::size_t> sounding;  // indices into input.notes
    std::vector<bool> ended_a_note(events.size(), false), taken(events.size(), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const KeyEvent& e = events[i];
        if (!e.on) {
            if (taken[i] || sounding.empty()) continue;
            input.notes[sounding.front()].end = e.tick;
            sounding.pop_front();
            ended_a_note[i] = true;
            continue;
        }
        const bool off_first = i > 0 && !events[i - 1].on && events[i - 1].tick == e.tick && !ended_a_note[i - 1];
        if (!off_first) {
            sounding.push_back(input.notes.size());
            input.notes.push_back({e.tick, chunk_end, number, e.order});
            continue;
        }
        const KeyEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
        const KeyEvent* after = i + 2 < events.size() ? &events[i + 2] : nullptr;
        if (next != nullptr && !next->on) taken[i + 1] = true;
        if (next == nullptr || next->on || (after != nullptr && after->on && after->tick == next->tick)) {
            ++input.grace_notes;
            input.first_grace = std::min(input.first_grace, e.tick);
            continue;
        }
        ended_a_note[i + 1] = true;
        ++input.off_first_notes;
        input.notes.push_back({e.tick, next->tick, number, e.order});
    }
}

// Adds the chunk's tempo changes to `input` and, when `converted`, its
// notes, drums left out, in the order their note-ons come; a note still
// sounding ends with the chunk.
void list_chunk(const CopyChunk& chunk, bool converted, MelodyInput& input) {
    constexpr ReadRules converter{.running_status = false, .f7_packets = false};
    std::map<int, std::vector<KeyEvent>> keys;  // channel * 256 + number
    std::uint64_t now = 0;
    std::size_t order = 0;
    for (const std::uint8_t* at = chunk.data; at != nullptr && at < chunk.end;) {
        MidiEvent event;
        at = read_event(at, chunk.end, converter, 0, event);
        if (at == nullptr) break;
        now += event.delta;
        const int kind = event.status >> 4, channel = event.status & 0x0F;
        if (event.kind == EventKind::meta && event.meta_type == 0x51 && event.length >= 3) {
            const std::uint32_t tempo = event.data[0] << 16 | event.data[1] << 8 | event.data[2];
            if (tempo != 0) input.tempo_map.push_back({now, tempo});
        }
        if (!converted || event.kind != EventKind::channel || (kind != 0x8 && kind != 0x9) || channel == 9) continue;
        keys[channel * 256 + event.data[0]].push_back({now, kind == 0x9 && event.data[1] != 0, order++});
    }
    for (const auto& [key, events] : keys) list_key_notes(events, key & 0xFF, now, input);
    std::sort(input.notes.begin(), input.notes.end(), [](auto& a, auto& b) { return a.order < b.order; });
}

// The top voice of `notes`: at every tick where notes start, the highest
// is the candidate, of equal ones the one that ends last. It is kept and
// cuts the note kept before it, unless that one is higher, started fewer
// than four quarters before and sounds at least until the candidate's end,
// or until two quarters before it where at least two notes start at the
// kept note's tick or at the candidate's and the candidate starts at least
// a 32nd of a quarter after the kept note: then it is left out. It is left
// out too when it lies more than 12 below the last kept note while another
// note sounds at its tick, and within four quarters after it a tick's
// highest note comes back to no more than 12 below that kept note.
struct TopVoice {
    std::vector<ListedNote> kept;  // each to its end or the next kept note's start
    int held_over = 0;             // candidates left out inside a held note
    int under_chord = 0;           // of them, those that outlast it under a chord
    int strummed = 0;              // kept, that would be so but start within a 32nd of a quarter
    int unisons = 0;               // notes in unison with a candidate, at its tick
    int below_line = 0;            // candidates left out far below the line, which comes back
    int line_gone = 0;             // far below, among others, kept as the line does not come back in time
};

// Returns how many of `notes`, sorted by start, sound at each tick of
// `ticks`, rising: from their start up to, not including, their end.
std::vector<int> sounding_at(const std::vector<ListedNote>& notes, const std::vector<std::uint64_t>& ticks) {
    std::vector<int> counts;
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> ends;
    std::size_t next = 0;
    for (const std::uint64_t tick : ticks) {
        for (; next < notes.size() && notes[next].start <= tick; ++next) ends.push(notes[next].end);
        while (!ends.empty() && ends.top() <= tick) ends.pop();
        counts.push_back(static_cast<int>(ends.size()));
    }
    return counts;
}

TopVoice top_voice(std::vector<ListedNote> notes, std::uint32_t division) {
    std::erase_if(notes, [](const ListedNote& n) { return n.end == n.start; });
    std::stable_sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.start < b.start; });
    std::map<std::uint64_t, int> starting;  // how many notes start at a tick
    for (const ListedNote& n : notes) ++starting[n.start];
    TopVoice voice;
    std::vector<ListedNote> candidates;
    for (const ListedNote& n : notes) {
        if (candidates.empty() || candidates.back().start != n.start) {
            candidates.push_back(n);
        } else if (n.number > candidates.back().number) {
            candidates.back() = n;
        } else if (n.number == candidates.back().number) {
            ++voice.unisons;
            candidates.back().end = std::max(candidates.back().end, n.end);
        }
    }
    std::vector<std::uint64_t> ticks;
    for (const ListedNote& c : candidates) ticks.push_back(c.start);
    const std::vector<int> sounding = sounding_at(notes, ticks);
    const std::uint64_t d = division == 0 ? 1 : division;
    std::uint64_t held_end = 0;  // where the kept note before stops sounding
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ListedNote& c = candidates[i];
        if (!voice.kept.empty()) {
            const ListedNote& held = voice.kept.back();
            const bool inside = held_end > c.start && held.number > c.number && c.start - held.start < 4 * d;
            const bool chord = starting[held.start] >= 2 || starting[c.start] >= 2;
            const bool strummed = 32 * (c.start - held.start) < d;
            const bool outlasts_a_little = c.end > held_end && c.end <= held_end + 2 * d;
            if (inside && (c.end <= held_end || (chord && !strummed && outlasts_a_little))) {
                ++voice.held_over;
                voice.under_chord += outlasts_a_little;
                continue;
            }
            voice.strummed += inside && chord && outlasts_a_little;
            const int line = held.number - 12;
            if (c.number < line && sounding[i] >= 2) {
                const bool comes_back = std::any_of(candidates.begin() + i + 1, candidates.end(), [&](auto& later) {
                    return later.start <= c.start + 4 * d && later.number >= line;
                });
                if (comes_back) {
                    ++voice.below_line;
                    continue;
                }
                ++voice.line_gone;
            }
            voice.kept.back().end = std::min(held_end, c.start);
        }
        voice.kept.push_back(c);
        held_end = c.end;
    }
    return voice;
}

// Returns the tempo in force at tick x by the sorted tempo map: the last
// change at or before it, `first` before any.
std::uint32_t listed_tempo_at(const std::vector<ListedTempo>& map, std::uint32_t first, std::uint64_t x) {
    std::uint32_t tempo = first;
    for (const ListedTempo& change : map)
        if (change.time <= x) tempo = change.tempo;
    return tempo;
}

// Returns the position of tick x in 64ths at the reference tempo, from the
// whole sorted tempo map summed from 0, `first` in force before any change.
Wide listed_position(const std::vector<ListedTempo>& map, std::uint32_t first, std::uint32_t reference,
                     std::uint32_t division, std::uint64_t x) {
    Wide sum = 0;
    std::uint64_t from = 0;
    std::uint32_t tempo = first;
    for (const ListedTempo& change : map) {
        if (change.time > x) break;
        sum += Wide{change.time - from} * tempo;
        from = change.time;
        tempo = change.tempo;
    }
    sum += Wide{x - from} * tempo;
    const Wide d = division == 0 ? 1 : division;
    return (128 * sum + d * reference) / (2 * d * reference);
}

// How a tune is timed: the tempo map sorted by time, the tempo in force
// before its first change, and the reference R, the tempo in force when the
// first kept note starts.
struct ListedTiming {
    std::vector<ListedTempo> map;
    std::uint32_t first;
    std::uint32_t reference;
};

ListedTiming listed_timing(const MelodyInput& input, const std::vector<ListedNote>& kept) {
    ListedTiming timing{input.tempo_map, input.tempo_map.empty() ? 500000 : input.tempo_map.front().tempo, 0};
    std::stable_sort(timing.map.begin(), timing.map.end(), [](auto& a, auto& b) { return a.time < b.time; });
    // The converted chunk's changes after the first kept note lie later in
    // the map, so the whole map gives the tempo in force at its start.
    timing.reference = kept.empty() ? timing.first : listed_tempo_at(timing.map, timing.first, kept.front().start);
    return timing;
}

// Returns the tempo that tonvalo-info gives the tune of chunk `index` of
// the file `path`, its -b: R at the first note of the tune that it works out.
std::uint32_t info_tune_tempo(const std::string& path, std::size_t index) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    const FileSurvey survey = survey_stream(in);
    const std::optional<ChunkTune> tune = chunk_tune(in, survey, index);
    std::fclose(in);
    const bool kept = tune && !tune->kept.empty();
    return tune_tempo(survey, index, kept ? std::optional<std::uint64_t>(tune->kept.front().start) : std::nullopt);
}

// The SND text of the kept notes `kept`, timed by the tempo map of `input`,
// placed on the grid, with the default maximum pause: a note that starts
// where the one before, of its number, ended at a whole quarter is marked
// by a rest of a 64th.
std::string listed_tune(const std::vector<ListedNote>& kept, const MelodyInput& input, std::uint32_t division) {
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const ListedTiming timing = listed_timing(input, kept);
    const auto p = [&](std::uint64_t x) {
        return listed_position(timing.map, timing.first, timing.reference, division, x);
    };
    std::string snd = "K1MN ";
    int octave_in_force = -99, length_in_force = -99;
    const auto name = [&](const ListedNote& n, int length) {
        if (n.number / 12 - 1 != octave_in_force) snd += "O" + std::to_string(octave_in_force = n.number / 12 - 1);
        if (length != length_in_force) snd += "L" + std::to_string(length_in_force = length);
        snd += names[n.number % 12];
    };
    Wide clock = kept.empty() ? 0 : p(kept.front().start);
    int number_before = -1;  // of the note written last
    for (const ListedNote& n : kept) {
        const Wide start = p(n.start), end = p(n.end);
        if (start > clock) {
            const Wide rest = std::min<Wide>(start - clock, 16384);
            for (Wide q = 0; q < rest / 64; ++q) snd += "P0";
            if (rest % 64 != 0) snd += "P" + std::to_string(static_cast<int>(64 - rest % 64));
            clock = start;
        } else if (n.number == number_before && length_in_force == 1) {
            snd += "P64";  // struck again, not held on
            clock += 1;
        }
        number_before = n.number;
        const Wide length = end > clock ? end - clock : 1;
        if (length > 16384) {
            for (int q = 0; q < 256; ++q) name(n, 1);
            clock = end;
            continue;
        }
        for (Wide q = 0; q < length / 64; ++q) name(n, 1);
        const int r = static_cast<int>(length % 64);
        if (r != 0) name(n, r == 63 ? 1 : 64 - r);
        clock += 64 * (length / 64) + (r == 63 ? 64 : r);
    }
    return snd;
}

// The SND text of the converted chunk's top voice in `input`.
std::string listed_tune(const MelodyInput& input, std::uint32_t division) {
    return listed_tune(top_voice(input.notes, division).kept, input, division);
}

// The tune `tune` with its silences filled from `fills`, in their order,
// worked out on lists: the song runs from the first start to the last end
// of `song_notes`, every chunk's notes; a silence is a stretch of eight
// quarters or more of it where no note of the tune so far sounds, the
// whole song where the tune has none. A fill's notes that start inside a
// silence join the tune, cut at the silence's end.
std::vector<ListedNote> listed_fill(std::vector<ListedNote> tune, const std::vector<std::vector<ListedNote>>& fills,
                                    const std::vector<ListedNote>& song_notes, std::uint32_t division) {
    const std::uint64_t shortest = 8 * std::uint64_t{division == 0 ? 1 : division};
    std::uint64_t from = ~std::uint64_t{0}, to = 0;
    for (const ListedNote& n : song_notes)
        if (n.end > n.start) from = std::min(from, n.start), to = std::max(to, n.end);
    if (from > to) return tune;
    // The silent stretches of [lo, hi) among `notes`, each at least `least` long.
    const auto gaps = [](std::vector<ListedNote> notes, std::uint64_t lo, std::uint64_t hi, std::uint64_t least) {
        std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.start < b.start; });
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
        std::uint64_t quiet = lo;
        for (const ListedNote& n : notes) {
            if (n.start >= quiet + least && n.start <= hi) found.push_back({quiet, n.start});
            quiet = std::max(quiet, n.end);
        }
        if (hi >= quiet + least) found.push_back({quiet, hi});
        return found;
    };
    auto silences = tune.empty() ? std::vector<std::pair<std::uint64_t, std::uint64_t>>{{from, to}}
                                 : gaps(tune, from, to, shortest);
    for (const std::vector<ListedNote>& fill : fills) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> left;
        for (const auto& [lo, hi] : silences) {
            std::vector<ListedNote> added;
            for (ListedNote n : fill)
                if (n.start >= lo && n.start < hi) added.push_back({n.start, std::min(n.end, hi), n.number, n.order});
            tune.insert(tune.end(), added.begin(), added.end());
            const auto inner = gaps(added, lo, hi, shortest);
            left.insert(left.end(), inner.begin(), inner.end());
        }
        silences = left;
    }
    std::stable_sort(tune.begin(), tune.end(), [](auto& a, auto& b) { return a.start < b.start; });
    return tune;
}

TEST_F(RealFiles, MelodyModeWritesTheTopVoiceThatTheListsGive) {
    const std::vector<std::string> paths = real_midi_files();
    if (paths.empty()) GTEST_SKIP() << "none of planetblupi-music-midi, openttd-openmsx and abcmidi is installed";
    int reduced = 0, held_over = 0, under_chord = 0, unisons = 0, tempo_changes = 0, below_line = 0, marks = 0;
    int off_first = 0;
    for (const std::string& path : paths) {
        const Bytes copy = expanded(path);
        const std::uint32_t division = static_cast<std::uint8_t>(copy[12]) << 8 | static_cast<std::uint8_t>(copy[13]);
        const std::vector<CopyChunk> chunks = chunks_of(copy);
        for (const CopyChunk& chunk : chunks) {
            if (!chunk.is_track) continue;
            MelodyInput input;
            for (int earlier = 0; earlier < chunk.index; ++earlier)
                if (chunks[earlier].is_track) list_chunk(chunks[earlier], false, input);
            list_chunk(chunk, true, input);
            if (input.notes.empty()) continue;
            const TopVoice voice = top_voice(input.notes, division);
            reduced += voice.kept.size() < input.notes.size();
            held_over += voice.held_over > 0;
            under_chord += voice.under_chord > 0;
            unisons += voice.unisons > 0;
            tempo_changes += input.tempo_map.size() > 1;
            EXPECT_EQ(run({"-i", "copy.mid", "-o", "tune.snd", "-t", std::to_string(chunk.index), "-m"}).status, 0);
            const std::string tune = listed_tune(input, division);
            EXPECT_EQ(read_file("tune.snd"), tune) << path << " chunk " << chunk.index;
            below_line += voice.below_line > 0;
            marks += tune.find("P64") != std::string::npos;
            off_first += input.off_first_notes > 0;
            // tonvalo-info's -b for the chunk comes from the same reference.
            EXPECT_EQ(info_tune_tempo(path, static_cast<std::size_t>(chunk.index)),
                      listed_timing(input, voice.kept).reference)
                << path << " chunk " << chunk.index;
        }
    }
    // And with -f: the first chunk with notes, its silences filled from every other in file order.
    for (const std::string& path : paths) {
        const Bytes copy = expanded(path);
        const std::uint32_t division = static_cast<std::uint8_t>(copy[12]) << 8 | static_cast<std::uint8_t>(copy[13]);
        const std::vector<CopyChunk> chunks = chunks_of(copy);
        MelodyInput timing;  // every chunk's tempo changes
        std::vector<ListedNote> song;
        std::vector<std::pair<int, std::vector<ListedNote>>> tunes;  // of the chunks with notes
        for (const CopyChunk& chunk : chunks) {
            if (!chunk.is_track) continue;
            MelodyInput input;
            list_chunk(chunk, true, input);
            timing.tempo_map.insert(timing.tempo_map.end(), input.tempo_map.begin(), input.tempo_map.end());
            song.insert(song.end(), input.notes.begin(), input.notes.end());
            if (!input.notes.empty()) tunes.push_back({chunk.index, top_voice(input.notes, division).kept});
        }
        if (tunes.size() < 2) continue;
        std::vector<std::vector<ListedNote>> fills;
        std::string list;
        for (std::size_t i = 1; i < tunes.size(); ++i) {
            fills.push_back(tunes[i].second);
            list += (i > 1 ? "," : "") + std::to_string(tunes[i].first);
        }
        ASSERT_EQ(run({"-i", "copy.mid", "-o", "tune.snd", "-t", std::to_string(tunes[0].first), "-m", "-f", list}).status,
                  0);
        EXPECT_EQ(read_file("tune.snd"), listed_tune(listed_fill(tunes[0].second, fills, song, division), timing, division))
            << path << " -f " << list;
    }
    // The files hold chords and octaves that the top voice reduces, lower
    // voices moving under a held melody note, chords held a little past it,
    // as keyboard pieces do, unisons, tempo changes, basses that start where
    // the melody moves on, notes struck again, and note-ons right after a
    // stray note-off of their key, which keep their notes.
    EXPECT_GT(reduced, 0);
    EXPECT_GT(held_over, 0);
    EXPECT_GT(under_chord, 0);
    EXPECT_GT(unisons, 0);
    EXPECT_GT(tempo_changes, 0);
    EXPECT_GT(below_line, 0);
    EXPECT_GT(marks, 0);
    EXPECT_GT(off_first, 0);
}

// Random chunks of overlapping notes on a few keys, with ties, chords,
// unisons, strummed chords, notes that end where they start or a little
// after another, basses under the line, notes struck again, off-first
// note-ons, silent note-ons, stuck notes and tempo changes in both chunks:
// the streaming converter, which decides a note inside a held one, or far
// below the line, only when it ends or time tells, writes what the lists
// give, and tonvalo-info's survey finds the tempo that times it.

struct RandomEvent {
    std::uint64_t time;
    Bytes bytes;
};

// Returns a track of `events`, sorted by time, in the order given at equal times.
Bytes random_track(std::vector<RandomEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    Bytes data;
    std::uint64_t now = 0;
    for (const RandomEvent& e : events) {
        data += varlen(static_cast<std::uint32_t>(e.time - now)) + e.bytes;
        now = e.time;
    }
    return track(data);
}

// Returns the events of a random song of about `notes` notes in ticks up to
// about `span`, `quarter` ticks a quarter. Many a note starts with an
// earlier one, of its number or another, or lower a few ticks after it, and
// ends around the earlier one's end, up to three quarters after it; a bass
// note starts where an earlier note ends, or under it, and sounds for up to
// four quarters; a key is struck again for whole quarters where it ended;
// and a note-on may come right after a note-off of its key, ending nothing,
// with or without a note-off of its own.
std::vector<RandomEvent> random_notes(std::mt19937& random, int notes, std::uint32_t span, std::uint32_t quarter) {
    static const std::uint8_t numbers[] = {55, 60, 62, 64, 65, 67, 72}, basses[] = {40, 43, 48};
    struct Placed {
        std::uint32_t start, end;
        char number;
    };
    std::vector<Placed> placed;
    std::vector<RandomEvent> events;
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto earlier = [&] { return placed[below(static_cast<std::uint32_t>(placed.size()))]; };
    for (int i = 0; i < notes; ++i) {
        const auto channel = static_cast<char>(below(8) == 0 ? 9 : below(2));
        auto number = static_cast<char>(numbers[below(sizeof numbers)]);
        std::uint32_t start = below(span), end = start + (below(4) == 0 ? 0 : below(span / 3 + 1));
        const std::uint32_t kind = placed.empty() ? 0 : below(10);
        if (kind >= 5) {
            const Placed e = earlier();
            start = e.start;
            if (below(3) != 0) end = std::max(start, e.end - std::min(e.end, quarter) + below(4 * quarter + 1));
            switch (below(3)) {
            case 0: number = e.number; break;  // a unison
            case 1: break;                     // a chord
            default:                           // strummed, or a little later, and lower
                start += 1 + below(quarter / 32 + 1);
                end = std::max(start, end);
                if (number >= e.number) number = static_cast<char>(e.number - 1 - below(7));
            }
        } else if (kind >= 3) {
            const Placed e = earlier();
            number = static_cast<char>(basses[below(sizeof basses)]);
            start = below(2) == 0 ? e.end : e.start + below(std::max(e.start, e.end) - e.start + 1);
            end = start + quarter * (1 + below(4)) - below(quarter / 2 + 1);
        } else if (kind == 2) {
            const Placed e = earlier();
            number = e.number;
            start = e.end;
            end = start + quarter * (1 + below(2));
        }
        placed.push_back({start, end, number});
        const Bytes note_on{static_cast<char>(0x90 | channel), number, 0x40};
        const Bytes note_off_before{static_cast<char>(0x80 | channel), number, 0, 0};  // delta 0 to the note-on
        const bool off_first = below(6) == 0;
        events.push_back({start, off_first ? note_off_before + note_on : note_on});
        if (below(off_first ? 3 : 12) == 0) continue;  // stuck: it ends with the chunk, or with its key's next event
        const char ending = static_cast<char>(below(3) == 0 ? 0x90 | channel : 0x80 | channel);
        events.push_back({end, Bytes{ending, number, 0}});
    }
    std::shuffle(events.begin(), events.end(), random);
    return events;
}

// Returns tempo events at random ticks up to `span`: mostly whole ones, some of value 0 or too short.
std::vector<RandomEvent> random_tempi(std::mt19937& random, int count, std::uint32_t span) {
    std::vector<RandomEvent> events;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t tempo = 100000 + static_cast<std::uint32_t>(random() % 4) * 150000;
        const int kind = static_cast<int>(random() % 8);
        Bytes bytes = kind == 0 ? hex("ff 51 00") : hex("ff 51 03");
        if (kind != 0)
            for (int shift : {16, 8, 0}) bytes += static_cast<char>(kind == 1 ? 0 : tempo >> shift);
        events.push_back({random() % (span + 1), bytes});
    }
    return events;
}

TEST_F(RunTest, MelodyModeWritesWhatTheListsGiveForRandomChunks) {
    std::mt19937 random(20261224);
    int unisons = 0, under_chord = 0, strummed = 0, below_line = 0, line_gone = 0, marks = 0;
    int grace = 0, off_first = 0;
    for (int song = 0; song < 400; ++song) {
        const std::uint16_t division = std::array<std::uint16_t, 5>{1, 4, 24, 96, 480}[song / 7 % 5];
        const std::uint32_t span = 24u * (division == 1 ? 2 : division);
        std::vector<RandomEvent> converted = random_notes(random, 2 + song % 30, span, division);
        const std::vector<RandomEvent> own_tempi = random_tempi(random, song % 3, span);
        converted.insert(converted.end(), own_tempi.begin(), own_tempi.end());
        if (song % 5 == 0) converted.push_back({span + 7, hex("b0 07 64")});  // the chunk goes on after its notes
        const Bytes file = midi_file({random_track(random_tempi(random, song % 4, span)), random_track(converted)},
                                     division);
        write_file("song.mid", file);
        ASSERT_EQ(run({"-i", "song.mid", "-o", "tune.snd", "-t", "1", "-m"}).status, 0);
        const std::vector<CopyChunk> chunks = chunks_of(file);
        MelodyInput input;
        list_chunk(chunks[0], false, input);
        list_chunk(chunks[1], true, input);
        const std::string tune = listed_tune(input, division);
        ASSERT_EQ(read_file("tune.snd"), tune) << "song " << song;
        // And tonvalo-info's -b comes from the same reference tempo.
        const TopVoice voice = top_voice(input.notes, division);
        ASSERT_EQ(info_tune_tempo("song.mid", 1), listed_timing(input, voice.kept).reference) << "song " << song;
        unisons += voice.unisons > 0;
        under_chord += voice.under_chord > 0;
        strummed += voice.strummed > 0;
        below_line += voice.below_line > 0;
        line_gone += voice.line_gone > 0;
        marks += tune.find("P64") != std::string::npos;
        grace += input.grace_notes > 0;
        off_first += input.off_first_notes > 0;
    }
    // Songs of each case the rules tell apart.
    EXPECT_GT(unisons, 20);
    EXPECT_GT(under_chord, 20);
    EXPECT_GT(strummed, 5);
    EXPECT_GT(below_line, 20);
    EXPECT_GT(line_gone, 20);
    EXPECT_GT(marks, 20);
    EXPECT_GT(grace, 20);
    EXPECT_GT(off_first, 20);
}

// Returns `events` moved on by `by` ticks.
std::vector<RandomEvent> moved_on(std::vector<RandomEvent> events, std::uint32_t by) {
    for (RandomEvent& e : events) e.time += by;
    return events;
}

// Random songs of four chunks, the converted one silent in the middle for
// about eight quarters, and two to fill it, each with tempo changes: with
// -f, the tune is what the lists give for the top voices, filled.
TEST_F(RunTest, MelodyModeFillsWhatTheListsGiveForRandomChunks) {
    std::mt19937 random(20270104);
    int filled = 0, second_filled = 0, not_silent = 0;
    for (int song = 0; song < 300; ++song) {
        const std::uint16_t division = std::array<std::uint16_t, 4>{1, 4, 24, 96}[song % 4];
        const std::uint32_t q = division, span = 24u * q;
        std::vector<RandomEvent> converted = random_notes(random, 2 + song % 12, 7 * q + song % 3, division);
        const std::vector<RandomEvent> later = moved_on(random_notes(random, 2 + song % 9, 8 * q, division), 16 * q);
        converted.insert(converted.end(), later.begin(), later.end());
        std::vector<Bytes> tracks = {random_track(random_tempi(random, song % 3, span)), Bytes(), Bytes(), Bytes()};
        for (const std::size_t index : {std::size_t{2}, std::size_t{3}}) {
            std::vector<RandomEvent> events = random_notes(random, 1 + song % 10, span, division);
            const std::vector<RandomEvent> tempi = random_tempi(random, song % 2, span);
            events.insert(events.end(), tempi.begin(), tempi.end());
            tracks[index] = random_track(events);
        }
        tracks[1] = random_track(converted);
        const Bytes file = midi_file(tracks, division);
        write_file("song.mid", file);
        ASSERT_EQ(run({"-i", "song.mid", "-o", "tune.snd", "-t", "1", "-m", "-f", "2,3"}).status, 0);
        const std::vector<CopyChunk> chunks = chunks_of(file);
        MelodyInput timing;
        std::vector<ListedNote> all;
        std::vector<std::vector<ListedNote>> kept;
        for (const CopyChunk& chunk : chunks) {
            MelodyInput input;
            list_chunk(chunk, true, input);
            timing.tempo_map.insert(timing.tempo_map.end(), input.tempo_map.begin(), input.tempo_map.end());
            all.insert(all.end(), input.notes.begin(), input.notes.end());
            kept.push_back(top_voice(input.notes, division).kept);
        }
        const std::vector<ListedNote> alone = listed_fill(kept[1], {}, all, division);
        const std::vector<ListedNote> first = listed_fill(kept[1], {kept[2]}, all, division);
        const std::vector<ListedNote> both = listed_fill(kept[1], {kept[2], kept[3]}, all, division);
        ASSERT_EQ(read_file("tune.snd"), listed_tune(both, timing, division)) << "song " << song;
        filled += first.size() > alone.size();
        second_filled += both.size() > first.size();
        not_silent += first.size() == alone.size();
    }
    // Songs where the first chunk fills, the second fills what is left, and none.
    EXPECT_GT(filled, 50);
    EXPECT_GT(second_filled, 20);
    EXPECT_GT(not_silent, 20);
}

// Returns what the command `command` prints on standard output; empty when it fails.
std::string output_of(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return pclose(pipe) == 0 ? out : "";
}

// Returns the lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns a row as tonvalo-info shows it, from the fields that mido_survey.py
// prints for it: the figures, the time, the name's bytes in hexadecimal, the
// program. The time is padded to 11 columns where a name follows.
std::string row_from(const std::string& fields) {
    std::istringstream in(fields);
    std::string figures, time, name_hex, program_text;
    std::getline(in, figures, '\t');
    std::getline(in, time, '\t');
    std::getline(in, name_hex, '\t');
    std::getline(in, program_text);
    std::string name;
    for (std::size_t i = 0; i + 1 < name_hex.size(); i += 2)
        name.push_back(static_cast<char>(std::stoi(name_hex.substr(i, 2), nullptr, 16)));
    const int program = std::stoi(program_text);
    if (program >= 0)
        name += (name.empty() ? "(" : " (") + std::string(gm_program_name(static_cast<std::uint8_t>(program))) + ")";
    if (name.empty()) return figures + "  " + time;
    return figures + "  " + time + std::string(time.size() < 11 ? 11 - time.size() : 0, ' ') + "  " + name;
}

// Returns the lines of the report `lines` from `from` up to the commands, those indented, or the end.
std::vector<std::string> up_to_commands(const std::vector<std::string>& lines,
                                        std::vector<std::string>::const_iterator from) {
    return {from, std::find_if(from, lines.end(), [](const std::string& line) { return line.starts_with("  "); })};
}

TEST_F(RealFiles, InfoShowsEveryFigureOfEveryRowAndTheSuggestionAsAnotherMidiReaderReadsThem) {
    const std::string mido = "/usr/bin/python3 " + std::string(TONVALO_SOURCE_DIR) + "/tests/mido_survey.py";
    if (std::system("/usr/bin/python3 -c 'import mido' 2> /dev/null") != 0)
        GTEST_SKIP() << "python3-mido is not installed";
    const std::vector<std::string> paths = real_midi_files();
    if (paths.empty()) GTEST_SKIP() << "none of planetblupi-music-midi, openttd-openmsx and abcmidi is installed";
    int rows = 0;
    for (const std::string& path : paths) {
        const RunResult info = run_in_process(info_program, "tonvalo-info", {path});
        ASSERT_EQ(info.status, 0) << path;
        const std::vector<std::string> shown = lines_of(info.out), mido_lines = lines_of(output_of(mido + " " + path));
        ASSERT_FALSE(mido_lines.empty()) << path;
        // The figures and rows, then after an empty line the suggestion.
        const auto empty = std::find(mido_lines.begin(), mido_lines.end(), "");
        ASSERT_NE(empty, mido_lines.end()) << path;
        const std::vector<std::string> read(mido_lines.cbegin(), empty), suggested(empty + 1, mido_lines.cend());
        ASSERT_GE(shown.size(), 1 + read.size() + 2) << info.out;
        EXPECT_EQ(shown[1], read[0]) << path;
        // The table: its head stands behind the figures, the reasons and an empty line.
        const auto head =
            std::find(shown.begin(), shown.end(), "Spur  Kanal   Noten  Umfang    Zugleich  Zeit         Name");
        ASSERT_NE(head, shown.end()) << info.out;
        ASSERT_GE(shown.end() - head, static_cast<std::ptrdiff_t>(read.size())) << info.out;
        for (std::size_t i = 1; i < read.size(); ++i, ++rows)
            EXPECT_EQ(head[static_cast<std::ptrdiff_t>(i)], row_from(read[i])) << path;
        EXPECT_EQ(head[static_cast<std::ptrdiff_t>(read.size())], "") << path << ": a row more than mido reads";
        EXPECT_EQ(up_to_commands(shown, head + static_cast<std::ptrdiff_t>(read.size()) + 1), suggested) << path;
        // And the chunks of the copy are as long as the survey computed them.
        ASSERT_EQ(run_in_process(expand_program, "tonvalo-expand", {path, "copy.mid"}).status, 0) << path;
        std::vector<std::uint64_t> lengths;
        for (const ChunkSummary& chunk : survey_of(path).chunks) lengths.push_back(chunk.copy_length);
        EXPECT_EQ(lengths, chunk_lengths(read_file("copy.mid"))) << path;
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
