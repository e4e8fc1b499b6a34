#include "snd/melody_converter.h"

#include <algorithm>
#include <array>

#include "midi/event_reader.h"
#include "midi/music_events.h"
#include "snd/snd_format.h"

namespace {

constexpr unsigned quarter = 64;            // 64ths of a quarter note
constexpr unsigned longest_written = 256;   // quarters: a longer rest or note is cut to this
constexpr std::uint64_t held_quarters = 4;  // how long a held note wins over the notes inside it
constexpr std::uint64_t chord_overhang_quarters = 2;  // how long a note under a chord may outlast the held one

// Moves `clock` on to the chunk's tick `x`, meeting the earlier chunks'
// changes at or before it on the way. Inline, as position() is: out of line,
// -m on the first chunk of the 16 MB file of four huge tracks took 3 per
// cent longer (g++ 12 -O2).
[[gnu::always_inline]] inline void run_clock_to(TempoClock& clock, const std::vector<TempoChange>& changes, std::uint64_t x) {
    for (; clock.next_change < changes.size() && changes[clock.next_change].time <= x; ++clock.next_change) {
        const TempoChange& change = changes[clock.next_change];
        clock.sum += Uint128{change.time - clock.at} * clock.tempo;
        clock.at = change.time;
        clock.tempo = change.tempo;
    }
    clock.sum += Uint128{x - clock.at} * clock.tempo;
    clock.at = x;
}

// Sets the reference tempo R, 0 while it is the first tempo, not met yet:
// until then N counts ticks, and R as 1 gives the same positions.
void set_reference(MelodyState& m, std::uint32_t reference) {
    m.reference = reference;
    const std::uint64_t r = reference != 0 ? reference : 1u;
    m.half_grid_step = m.ticks_per_quarter * r;
    m.grid_step = 2 * m.half_grid_step;
}

// Returns the position of the chunk's tick `x`, not before any asked for
// already: its time in the song in 64ths of a quarter note at the reference
// tempo, rounded half up.
[[gnu::always_inline]] inline Uint128 position(MelodyState& m, std::uint64_t x) {
    run_clock_to(m.clock, m.earlier_changes, x);
    const Uint128 numerator = 128 * m.clock.sum + m.half_grid_step;
    // A 64-bit division where the sum allows it, as in every song of normal
    // length (g++ 12 -O2, walk_bench melody on a 16 MB track: 83.6 ms with
    // the 128-bit division alone, 75.1 ms with this).
    if (numerator >> 64 == 0) return static_cast<std::uint64_t>(numerator) / m.grid_step;
    return numerator / m.grid_step;
}

// Returns the position where followed note `note` ended. Worked out only
// when it is asked for, which is at the tick it ended or, for a note still
// needed after that tick, was done then: a candidate left out at its own end
// never costs a division.
Uint128 end_position(MelodyState& m, FollowedNote& note) {
    if (note.end_position == not_placed) note.end_position = position(m, note.end);
    return note.end_position;
}

// Writes `count` times the name of `note` at length value `length` into
// `snd`, each with the octave and length tokens that are due.
void write_names(MelodyState& m, OutBuffer& snd, std::uint8_t note, unsigned count, int length) {
    const int octave = note_octave(note);
    for (; count != 0; --count) {
        snd_note_tokens(snd, octave != m.octave_in_file, octave_token(octave), length != m.length_in_file, length,
                        note_name(note % 12));
        m.octave_in_file = octave;
        m.length_in_file = length;
    }
}

// Writes note `note` into `snd` up to position `end`, from the tune's time
// on and at least a 64th: whole quarters, then the remainder.
void write_kept_note(MelodyState& m, OutBuffer& snd, std::uint8_t note, Uint128 end) {
    const Uint128 wide = end > m.tune_time ? end - m.tune_time : 1;
    if (wide > longest_written * quarter) {
        write_names(m, snd, note, longest_written, 1);
        m.tune_time = end;
        return;
    }
    const auto n = static_cast<unsigned>(wide);
    const unsigned remainder = n % quarter;
    write_names(m, snd, note, n / quarter, 1);
    if (remainder != 0) write_names(m, snd, note, 1, static_cast<int>(quarter - remainder));
    // A remainder of 63 is written as L1, a whole quarter: the 64th it runs
    // over is taken back from what follows.
    m.tune_time += remainder == quarter - 1 ? n + 1 : n;
}

// Writes a rest of `n` 64ths, n above 0, by the maximum pause: none at 65;
// a rest longer than a maximum pause from 1 to 64 allows as that one value;
// else whole, in quarters (P0) and a remainder.
void write_rest(const TuneOutput& out, Uint128 n) {
    const int max_pause = out.max_pause;
    if (max_pause == 65) return;
    if (max_pause > 0 && n > static_cast<unsigned>(quarter - max_pause)) return snd_pause(out.snd, max_pause);
    n = std::min<Uint128>(n, longest_written * quarter);
    for (Uint128 quarters = n / quarter; quarters != 0; --quarters) snd_pause(out.snd, 0);
    if (n % quarter != 0) snd_pause(out.snd, static_cast<int>(quarter - n % quarter));
}

void free_slot(MelodyState& m, std::uint32_t index) {
    m.followed[index].link = m.first_free;
    m.first_free = index;
}

// Takes followed note `index` off its key's list of sounding notes, where it
// is the first.
void unlink_first(MelodyState& m, std::uint32_t index) {
    FollowedNote& note = m.followed[index];
    KeyNotes& k = m.keys[note.key];
    k.first_followed = note.link;
    if (k.first_followed == no_note) k.last_followed = no_note;
    note.sounding = false;
}

// Lets followed note `index` go, with the rest of its ring: what they do
// from now on decides nothing. One still sounding is forgotten at once where
// it comes first on its key, as it mostly does, so that its note-off is not
// looked at (g++ 12 -O2, -m on the first chunk of the 16 MB file of four
// huge tracks: 3 per cent).
void no_longer_needed(MelodyState& m, std::uint32_t index) {
    std::uint32_t part = index;
    do {
        FollowedNote& note = m.followed[part];
        const std::uint32_t next = note.in_ring ? m.ring_next[part] : index;
        note.needed = false;
        if (note.sounding && m.keys[note.key].first_followed == part) unlink_first(m, part);
        if (!note.sounding) free_slot(m, part);
        part = next;
    } while (part != index);
}

// Writes the kept note up to `end` and lets it go.
void write_and_drop_kept(MelodyState& m, const TuneOutput& out, Uint128 end) {
    write_kept_note(m, out.snd, static_cast<std::uint8_t>(m.followed[m.kept].key), end);
    no_longer_needed(m, m.kept);
    m.kept = no_note;
}

// Makes candidate `index` the kept note: the one before it ends at its own
// end or at the candidate's start, whichever comes first, and the rest up
// to the candidate is written. The tune's time starts at the first kept note.
// Inline, like judge: out of line, -m on the first chunk of the 16 MB file of
// four huge tracks took 5 per cent longer (g++ 12 -O2).
[[gnu::always_inline]] inline void keep(MelodyState& m, const TuneOutput& out, std::uint32_t index) {
    const Uint128 start = m.followed[index].start_position;
    if (m.kept != no_note) {
        FollowedNote& before = m.followed[m.kept];
        const bool ended_first = has_ended(before) && before.end <= m.followed[index].start;
        write_and_drop_kept(m, out, ended_first ? end_position(m, before) : start);
    }
    if (!m.tune_started) {
        m.tune_started = true;
        m.tune_time = start;
    } else if (start > m.tune_time) {
        write_rest(out, start - m.tune_time);
        m.tune_time = start;
    }
    m.kept = index;
}

enum class Verdict { keep, leave_out, undecided };

// Returns how long candidate `c`, which started fewer than four quarters
// after held note `held`, may outlast it and still be left out: two
// quarters where a chord starts with either of them, unless `c` starts less
// than a 32nd of a quarter after `held`, as a strummed chord's late notes
// do; else none. Without a branch, as the music decides it (g++ 12 -O2, -m
// on the first chunk of the 16 MB file of four huge tracks: 1 per cent).
[[gnu::always_inline]] inline std::uint64_t overhang(const MelodyState& m, const FollowedNote& held,
                                                     const FollowedNote& c) {
    const bool under_chord = (held.chord | c.chord) & (32 * (c.start - held.start) >= m.ticks_per_quarter);
    return under_chord * (chord_overhang_quarters * m.ticks_per_quarter);
}

// True when candidate `c` starts under the kept note: one that is higher,
// started fewer than four quarters before it and still sounds at its start.
[[gnu::always_inline]] inline bool under_kept(const MelodyState& m, const FollowedNote& c) {
    if (m.kept == no_note) return false;
    const FollowedNote& held = m.followed[m.kept];
    if (has_ended(held) && held.end <= c.start) return false;
    if ((held.key & 0xFF) <= (c.key & 0xFF)) return false;
    return c.start - held.start < m.hold_ticks;
}

// Decides candidate `c` against the kept note at the chunk's tick `now`,
// every event before it taken in: it is left out when it starts under the
// kept note, which sounds at least until its end less the overhang. That is
// known once the candidate has ended, or once the kept note has ended and
// the tick of its end plus the overhang has passed.
[[gnu::always_inline]] inline Verdict judge(const MelodyState& m, const FollowedNote& c, std::uint64_t now) {
    if (!under_kept(m, c)) return Verdict::keep;
    const FollowedNote& held = m.followed[m.kept];
    if (!has_ended(held)) return has_ended(c) ? Verdict::leave_out : Verdict::undecided;
    const std::uint64_t last_end = held.end + overhang(m, held, c);
    if (has_ended(c)) return c.end <= last_end ? Verdict::leave_out : Verdict::keep;
    return now > last_end ? Verdict::keep : Verdict::undecided;
}

// Notes that the kept note has ended while candidates wait: past the tick
// of its end plus the first one's overhang, time alone decides that one.
void wait_from_kept_end(MelodyState& m) {
    const FollowedNote& held = m.followed[m.kept];
    m.decide_after = held.end + overhang(m, held, m.followed[m.candidates[m.candidates_done]]);
}

// Writes the kept note if it has ended while no candidate waits: no later
// note can cut it any more.
void write_kept_if_ended(MelodyState& m, const TuneOutput& out) {
    if (m.kept != no_note && has_ended(m.followed[m.kept]))
        write_and_drop_kept(m, out, end_position(m, m.followed[m.kept]));
}

bool candidates_wait(const MelodyState& m) { return m.candidates_done != m.candidates.size(); }

// Decides the waiting candidates in the order they started, as far as their
// ends are known at the chunk's tick `now`.
void settle(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    m.decide_after = no_tick;
    for (; candidates_wait(m); ++m.candidates_done) {
        const std::uint32_t index = m.candidates[m.candidates_done];
        const Verdict verdict = judge(m, m.followed[index], now);
        if (verdict == Verdict::undecided) {
            if (has_ended(m.followed[m.kept])) wait_from_kept_end(m);
            return;
        }
        if (verdict == Verdict::keep)
            keep(m, out, index);
        else
            no_longer_needed(m, index);
    }
    m.candidates.clear();
    m.candidates_done = 0;
    write_kept_if_ended(m, out);
}

// Decides the reference tempo at the first candidate, which is the first
// kept note: the tempo in force then, or the first tempo of the run, in
// force before any, when none was met yet.
void decide_reference(MelodyState& m) {
    m.reference_decided = true;
    run_clock_to(m.clock, m.earlier_changes, m.pending_tick);
    set_reference(m, m.first_tempo != 0 ? m.clock.tempo : 0);
}

// Returns a new slot for a followed note, at the end.
std::uint32_t new_slot(MelodyState& m) {
    m.followed.emplace_back();
    return static_cast<std::uint32_t>(m.followed.size() - 1);
}

// Returns a slot for a followed note, a free one where there is one.
// Inline, as follow_key: out of line, the two made -m on the first chunk of
// the 16 MB file of four huge tracks take 1.5 per cent longer (g++ 12 -O2).
[[gnu::always_inline]] inline std::uint32_t take_slot(MelodyState& m) {
    const std::uint32_t index = m.first_free;
    if (index == no_note) [[unlikely]]
        return new_slot(m);
    m.first_free = m.followed[index].link;
    return index;
}

// Follows the note of `key` that started last, at the pending tick, to its
// end, alone in its ring.
[[gnu::always_inline]] inline std::uint32_t follow_key(MelodyState& m, std::uint16_t key) {
    const std::uint32_t index = take_slot(m);
    FollowedNote& note = m.followed[index];
    KeyNotes& k = m.keys[key];
    note.ordinal = k.started - 1;
    note.link = no_note;
    note.key = key;
    note.unison_sounding = 0;
    note.sounding = true;
    note.needed = true;
    note.in_ring = false;
    if (k.last_followed == no_note)
        k.first_followed = index;
    else
        m.followed[k.last_followed].link = index;
    k.last_followed = index;
    return index;
}

// The keys of the highest note number among the notes that started at the
// pending tick and sound past it, one a channel.
struct Unison {
    std::array<std::uint16_t, 16> keys;
    unsigned count = 0;
};

// Follows the notes of `unison` after the first, followed as `leader`, and
// links them into a ring with it.
void follow_ring(MelodyState& m, std::uint32_t leader, const Unison& unison) {
    std::uint32_t last = leader;
    for (unsigned i = 1; i < unison.count; ++i) {
        const std::uint32_t part = follow_key(m, unison.keys[i]);
        if (m.ring_next.size() < m.followed.size()) m.ring_next.resize(m.followed.size());
        m.ring_next[last] = part;
        m.followed[part].in_ring = true;
        last = part;
    }
    m.ring_next[last] = leader;
    m.followed[leader].in_ring = true;
}

// Follows the notes of `unison`, which started at the pending tick, as a
// candidate that lasts to the last of their ends, `chord` when at least two
// notes started there; kept at once where it does not wait.
void follow_candidate(MelodyState& m, const TuneOutput& out, const Unison& unison, bool chord) {
    if (!m.reference_decided) decide_reference(m);
    const std::uint32_t index = follow_key(m, unison.keys[0]);
    if (unison.count > 1) [[unlikely]]
        follow_ring(m, index, unison);
    FollowedNote& note = m.followed[index];
    note.start_position = position(m, m.pending_tick);
    note.end_position = not_placed;
    note.start = m.pending_tick;
    note.unison_sounding = static_cast<std::uint8_t>(unison.count);
    note.chord = chord;
    // Most candidates are decided at once, and never wait in the list. At
    // its start neither it nor the kept note under which it starts has ended.
    if (!candidates_wait(m) && !under_kept(m, note)) return keep(m, out, index);
    m.candidates.push_back(index);
}

// Finds the pending tick's candidate, once the chunk's time is past it: the
// notes of the highest number that did not end at it. A key's notes end in
// the order they start, so of those of the tick that sound on, the one
// started last ends last, and it is the one followed.
void decide_pending(MelodyState& m, const TuneOutput& out) {
    Unison unison;
    int best = -1;
    std::uint32_t notes = 0;  // that sound past the tick
    for (const std::uint16_t key : m.pending) {
        KeyNotes& k = m.keys[key];
        k.at_tick = false;
        if (k.next_at_tick++ < k.ended) continue;  // it ended at the tick
        ++notes;
        const int number = key & 0xFF;
        if (number < best) continue;
        if (number > best) {
            best = number;
            unison.count = 0;
        } else if (std::find(unison.keys.begin(), unison.keys.begin() + unison.count, key) !=
                   unison.keys.begin() + unison.count) {
            continue;  // struck again on its key
        }
        unison.keys[unison.count++] = key;
    }
    m.pending.clear();
    if (best >= 0) follow_candidate(m, out, unison, notes >= 2);
}

// Takes in that time has moved on to the chunk's tick `now`: the pending
// tick is over, and a candidate may outlast a held note that ended before.
// Else only an end decides a candidate: settling at every event while one
// waits made melody mode a third slower on a 16 MB file of four voices
// (g++ 12 -O2).
void take_in_time(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    if (!m.pending.empty() && now > m.pending_tick) decide_pending(m, out);
    if (now > m.decide_after) settle(m, out, now);
}

void start_note(MelodyState& m, std::uint16_t key, std::uint64_t now) {
    KeyNotes& k = m.keys[key];
    if (m.pending.empty()) m.pending_tick = now;
    if (!k.at_tick) {
        k.at_tick = true;
        k.next_at_tick = k.started;
    }
    m.pending.push_back(key);
    ++k.started;
}

// Takes in that followed note `index`, still needed, has ended; returns the
// leader of its ring once the last of the ring has, else no_note.
std::uint32_t ring_ended(MelodyState& m, std::uint32_t index) {
    std::uint32_t leader = index;
    while (m.followed[leader].unison_sounding == 0) leader = m.ring_next[leader];
    return --m.followed[leader].unison_sounding == 0 ? leader : no_note;
}

// Ends followed note `index` at the chunk's tick `now`, and decides what
// its end decides, once its ring has ended: the kept note or the first
// waiting candidate.
void end_followed(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    unlink_first(m, index);
    if (!m.followed[index].needed) return free_slot(m, index);
    index = ring_ended(m, index);
    if (index == no_note) return;
    m.followed[index].end = now;
    if (!candidates_wait(m)) {
        if (index == m.kept) write_kept_if_ended(m, out);
    } else if (index == m.kept) {
        // The first waiting candidate may still end at this tick too: what
        // the held note's end decides is decided once time moves on, or,
        // under a chord, once it passes the overhang.
        m.decide_after = now;
    } else if (index == m.candidates[m.candidates_done]) {
        settle(m, out, now);
    }
    if (m.followed[index].needed) end_position(m, m.followed[index]);  // while the clock is at its end
}

// Ends the earliest sounding note of `key`, if one sounds.
void end_note(MelodyState& m, const TuneOutput& out, std::uint16_t key, std::uint64_t now) {
    KeyNotes& k = m.keys[key];
    if (k.ended == k.started) return;
    const std::uint32_t ordinal = k.ended++;
    const std::uint32_t index = k.first_followed;
    if (index != no_note && m.followed[index].ordinal == ordinal) end_followed(m, out, index, now);
}

}  // namespace

void melody_earlier_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo) {
    if (m.first_tempo == 0) m.first_tempo = tempo;
    m.earlier_changes.push_back({now, tempo});
}

void melody_tempo(MelodyState& m, const TuneOutput& out, std::uint64_t now, std::uint32_t tempo) {
    // The converted chunk's own changes come at the time reached: the
    // earlier chunks' changes at the same time count as met before them.
    take_in_time(m, out, now);
    run_clock_to(m.clock, m.earlier_changes, now);
    if (m.first_tempo == 0) {
        m.first_tempo = tempo;
        m.clock.sum *= tempo;  // every tick so far went at the first tempo
        if (m.reference_decided) set_reference(m, tempo);
    }
    m.clock.tempo = tempo;
}

void melody_chunk_start(MelodyState& m, std::uint16_t division) {
    // Of changes at the same time, the one met last is in force.
    std::stable_sort(m.earlier_changes.begin(), m.earlier_changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.time < b.time; });
    m.clock = TempoClock{};
    if (m.first_tempo != 0) m.clock.tempo = m.first_tempo;
    m.keys.assign(note_key_count, KeyNotes{});
    m.ticks_per_quarter = division != 0 ? division : 1u;
    m.hold_ticks = held_quarters * m.ticks_per_quarter;
}

void melody_note(MelodyState& m, const TuneOutput& out, std::uint64_t now, const MidiEvent& event) {
    if (on_drum_channel(event.status)) return;
    take_in_time(m, out, now);
    const std::uint16_t key = note_key(event.status, event.data);
    if (starts_note(event.status, event.data))
        start_note(m, key, now);
    else
        end_note(m, out, key, now);
}

void melody_chunk_end(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    // Notes still pending started at the last tick and end there: no notes.
    if (!m.pending.empty() && now > m.pending_tick) decide_pending(m, out);
    for (FollowedNote& note : m.followed) {
        note.sounding = false;
        if (!note.needed || note.unison_sounding == 0) continue;  // free, of a ring or ended
        note.unison_sounding = 0;
        note.end = now;
    }
    settle(m, out, now);
}
