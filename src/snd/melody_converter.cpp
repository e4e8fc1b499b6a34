#include "snd/melody_converter.h"

#include <algorithm>
#include <array>

#include "midi/event_reader.h"
#include "midi/music_events.h"

namespace {

constexpr std::uint64_t held_quarters = 4;  // how long a held note wins over the notes inside it
constexpr std::uint64_t chord_overhang_quarters = 2;  // how long a note under a chord may outlast the held one
constexpr std::uint64_t line_quarters = 4;  // how long a note far below waits for the line to come back
constexpr int line_range = 12;              // semitones below the last kept note that still belong to the line

// --- Followed notes and candidates -------------------------------------------

// Returns a slot of `slots`, a free one, chained through `link` from
// `first_free`, where there is one; else a new one at the end.
template <class Slot>
std::uint32_t take_slot(std::vector<Slot>& slots, std::uint32_t& first_free, std::uint32_t Slot::*link) {
    const std::uint32_t index = first_free;
    if (index == no_note) {
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size() - 1);
    }
    first_free = slots[index].*link;
    return index;
}

// Puts slot `index` of `slots` at the head of the free ones.
template <class Slot>
void free_slot(std::vector<Slot>& slots, std::uint32_t& first_free, std::uint32_t Slot::*link, std::uint32_t index) {
    slots[index].*link = first_free;
    first_free = index;
}

void free_note_slot(MelodyState& m, std::uint32_t index) {
    free_slot(m.followed, m.first_free, &FollowedNote::next_on_key, index);
}

// Takes followed note `index` off its key's list of sounding notes, where it
// is the first.
void unlink_first(MelodyState& m, std::uint32_t index) {
    FollowedNote& note = m.followed[index];
    KeyNotes& k = m.keys[note.key];
    k.first_followed = note.next_on_key;
    if (k.first_followed == no_note) k.last_followed = no_note;
    note.sounding = false;
}

// Lets the notes of candidate `c` go: what they do from now on decides
// nothing. One still sounding is forgotten at once where it comes first on
// its key, as it mostly does, so that its note-off is not looked at.
void let_notes_go(MelodyState& m, Candidate& c) {
    for (std::uint32_t part = c.first_note; part != no_note;) {
        FollowedNote& note = m.followed[part];
        const std::uint32_t next = note.next_in_unison;
        note.candidate = no_note;
        if (note.sounding && m.keys[note.key].first_followed == part) unlink_first(m, part);
        if (!note.sounding) free_note_slot(m, part);
        part = next;
    }
    c.first_note = no_note;
    c.open = 0;
}

// Lets candidate `index` go with its notes.
void let_go(MelodyState& m, std::uint32_t index) {
    Candidate& c = m.candidates[index];
    let_notes_go(m, c);
    free_slot(m.candidates, m.first_free_candidate, &Candidate::first_note, index);
}

// Follows the note of `key` that started last, at the pending tick, to its
// end, as one of candidate `candidate`'s notes.
void follow_key(MelodyState& m, std::uint32_t candidate, std::uint16_t key) {
    const std::uint32_t index = take_slot(m.followed, m.first_free, &FollowedNote::next_on_key);
    FollowedNote& note = m.followed[index];
    KeyNotes& k = m.keys[key];
    Candidate& c = m.candidates[candidate];
    note = FollowedNote{k.started - 1, candidate, no_note, c.first_note, key, true};
    c.first_note = index;
    ++c.open;
    if (k.last_followed == no_note)
        k.first_followed = index;
    else
        m.followed[k.last_followed].next_on_key = index;
    k.last_followed = index;
}

bool has_ended(const Candidate& c) { return c.open == 0; }

// --- The tune -----------------------------------------------------------------

// Writes the kept note up to `end` and lets it go.
void write_and_drop_kept(MelodyState& m, const TuneOutput& out, std::uint64_t end) {
    const Candidate& kept = m.candidates[m.kept];
    write_tune_note(m.tune, out, {static_cast<std::uint8_t>(kept.number), kept.start, end});
    let_go(m, m.kept);
    m.kept = no_note;
}

// Makes candidate `index` the kept note: the one before it ends at its own
// end or at the candidate's start, whichever comes first.
void keep(MelodyState& m, const TuneOutput& out, std::uint32_t index) {
    if (m.kept != no_note) {
        const Candidate& before = m.candidates[m.kept];
        const std::uint64_t start = m.candidates[index].start;
        write_and_drop_kept(m, out, has_ended(before) && before.end <= start ? before.end : start);
    }
    m.kept = index;
}

// --- The rules ------------------------------------------------------------------

enum class Verdict { keep, leave_out, undecided };

// Returns how long candidate `c`, which started fewer than four quarters
// after held note `held`, may outlast it and still be left out: two
// quarters where a chord starts with either of them, unless `c` starts less
// than a 32nd of a quarter after `held`, as a strummed chord's late notes
// do; else none.
std::uint64_t overhang(const MelodyState& m, const Candidate& held, const Candidate& c) {
    const bool chord = held.notes >= 2 || c.notes >= 2;
    const bool under_chord = chord && 32 * (c.start - held.start) >= m.ticks_per_quarter;
    return under_chord ? chord_overhang_quarters * m.ticks_per_quarter : 0;
}

// True when candidate `c` starts under the kept note: one that is higher,
// started fewer than four quarters before it and still sounds at its start.
bool under_kept(const MelodyState& m, const Candidate& c) {
    if (m.kept == no_note) return false;
    const Candidate& held = m.candidates[m.kept];
    if (has_ended(held) && held.end <= c.start) return false;
    if (held.number <= c.number) return false;
    return c.start - held.start < m.hold_ticks;
}

// Judges candidate `c` against the held note at the chunk's tick `now`,
// every event before it taken in: it is left out when it starts under the
// kept note, which sounds at least until its end less the overhang. That is
// known once the candidate has ended, or once the kept note has ended and
// the tick of its end plus the overhang has passed; `until` is then that
// tick.
Verdict judge_held(const MelodyState& m, const Candidate& c, std::uint64_t now, std::uint64_t& until) {
    if (!under_kept(m, c)) return Verdict::keep;
    const Candidate& held = m.candidates[m.kept];
    if (!has_ended(held)) return has_ended(c) ? Verdict::leave_out : Verdict::undecided;
    const std::uint64_t last_end = held.end + overhang(m, held, c);
    if (has_ended(c)) return c.end <= last_end ? Verdict::leave_out : Verdict::keep;
    if (now > last_end) return Verdict::keep;
    until = last_end;
    return Verdict::undecided;
}

// --- The queue of candidates ----------------------------------------------------

Candidate& item(MelodyState& m, std::size_t position) { return m.candidates[m.queue.items[position]]; }

// Returns the highest number of the candidates after the first that start
// no later than the chunk's tick `last`, as far as they are visible; -1 for none.
int line_after_head(MelodyState& m, std::uint64_t last) {
    CandidateQueue& q = m.queue;
    std::vector<std::size_t>& window = q.line_window;
    q.line_window_next = std::max(q.line_window_next, q.head + 1);
    for (; q.line_window_next < q.visible && item(m, q.line_window_next).start <= last; ++q.line_window_next) {
        const int number = item(m, q.line_window_next).number;
        if (number < 0) continue;  // no note started at its tick after all
        while (window.size() > q.line_window_first && item(m, window.back()).number <= number) window.pop_back();
        window.push_back(q.line_window_next);
    }
    while (q.line_window_first < window.size() && window[q.line_window_first] <= q.head) ++q.line_window_first;
    return q.line_window_first < window.size() ? item(m, window[q.line_window_first]).number : -1;
}

// True when every candidate that starts up to the chunk's tick `last` is
// visible in the queue, at the chunk's tick `now` or at the chunk's end.
bool line_known_to(const MelodyState& m, std::uint64_t last, std::uint64_t now, bool chunk_over) {
    const CandidateQueue& q = m.queue;
    if (q.visible < q.items.size()) return m.candidates[q.items[q.visible]].start > last;
    return chunk_over || now > last;
}

// True when candidate `c` lies more than 12 below the last kept note while
// another note sounds at its tick: a bass or an inner voice, if the line
// comes back.
bool far_below_line(const MelodyState& m, const Candidate& c) {
    return m.kept != no_note && c.number < m.candidates[m.kept].number - line_range && c.sounding >= 2;
}

// Judges candidate `c`, the first in the queue, against the rule of the
// line: left out when it lies more than 12 below the last kept note while
// another note sounds at its tick, and within four quarters after it a
// tick's highest note comes back to the line. `until` is then the tick
// past which time alone decides.
Verdict judge_line(MelodyState& m, const Candidate& c, std::uint64_t now, bool chunk_over, std::uint64_t& until) {
    m.head_waits_for_line = false;
    if (!far_below_line(m, c)) return Verdict::keep;
    const int line = m.candidates[m.kept].number - line_range;
    const std::uint64_t last = c.start + line_quarters * m.ticks_per_quarter;
    if (line_after_head(m, last) >= line) return Verdict::leave_out;
    if (line_known_to(m, last, now, chunk_over)) return Verdict::keep;
    m.head_waits_for_line = true;
    m.line = line;
    until = std::min(until, last);
    return Verdict::undecided;
}

// Judges the first candidate in the queue at the chunk's tick `now`.
Verdict judge(MelodyState& m, const Candidate& c, std::uint64_t now, bool chunk_over) {
    std::uint64_t until = no_tick;
    const Verdict held = judge_held(m, c, now, until);
    if (held == Verdict::leave_out) return held;
    const Verdict line = judge_line(m, c, now, chunk_over, until);
    if (line == Verdict::leave_out) return line;
    if (held == Verdict::keep && line == Verdict::keep) return Verdict::keep;
    m.decide_after = until;
    return Verdict::undecided;
}

void clear_queue(CandidateQueue& q) {
    q.dropped += q.items.size();
    q.items.clear();
    q.head = q.visible = 0;
    q.line_window.clear();
    q.line_window_first = q.line_window_next = 0;
}

// Decides the candidates in the queue in the order they start, as far as
// what is known at the chunk's tick `now` allows.
void settle(MelodyState& m, const TuneOutput& out, std::uint64_t now, bool chunk_over = false) {
    CandidateQueue& q = m.queue;
    m.decide_after = no_tick;
    m.head_waits_for_line = false;
    for (; q.head < q.visible; ++q.head) {
        const std::uint32_t index = q.items[q.head];
        Candidate& c = m.candidates[index];
        if (c.number < 0) {
            let_go(m, index);
            continue;
        }
        const Verdict verdict = judge(m, c, now, chunk_over);
        if (verdict == Verdict::undecided) return;
        if (verdict == Verdict::keep)
            keep(m, out, index);
        else
            let_go(m, index);
    }
    if (q.head == q.items.size()) clear_queue(q);
}

// Makes the candidates visible up to the first that waits for an off-first
// note-on, each with what the off-first notes found since add to the notes
// sounding at its tick.
void make_visible(MelodyState& m) {
    CandidateQueue& q = m.queue;
    for (; q.visible < q.items.size() && item(m, q.visible).off_first_waiting == 0; ++q.visible) {
        Candidate& c = item(m, q.visible);
        q.sounding_carry += c.sounding_change;
        c.sounding = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.sounding) + q.sounding_carry);
    }
}

// Puts candidate `index` at the end of the queue and decides what it can.
void enqueue(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    CandidateQueue& q = m.queue;
    Candidate& c = m.candidates[index];
    c.sounding_change += q.next_sounding_change;
    q.next_sounding_change = 0;
    const bool was_first = q.items.size() == q.head;
    q.items.push_back(index);
    make_visible(m);
    if (q.visible != q.items.size()) return;
    if (was_first || (m.head_waits_for_line && c.number >= m.line)) settle(m, out, now);
}

// --- Off-first note-ons -------------------------------------------------------

// Takes in that off-first note-on `index` makes no note.
void drop_off_first(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    OffFirst& o = m.off_firsts[index];
    o.waiting = false;
    m.keys[o.key].off_first = no_note;
    --m.off_firsts_waiting;
    if (o.candidate == no_note) return;
    --m.candidates[o.candidate].off_first_waiting;
    const std::size_t visible = m.queue.visible;
    make_visible(m);
    if (m.queue.visible != visible) settle(m, out, now);
}

// Returns the position in the queue of the first candidate, from
// `from` on, that starts at or after the chunk's tick `tick`; the queue's
// size for none.
std::size_t first_item_from(MelodyState& m, std::size_t from, std::uint64_t tick) {
    const auto begin = m.queue.items.begin();
    return static_cast<std::size_t>(
        std::partition_point(begin + static_cast<std::ptrdiff_t>(from), m.queue.items.end(),
                             [&](std::uint32_t index) { return m.candidates[index].start < tick; }) -
        begin);
}

// Takes in that off-first note-on `index` makes a note up to its note-off,
// past its tick: a note of its candidate's tick, sounding up to that note-off.
void off_first_note(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    OffFirst& o = m.off_firsts[index];
    if (o.off == o.start) return drop_off_first(m, out, index, now);
    Candidate& c = m.candidates[o.candidate];
    const int number = o.key & 0xFF;
    if (number > c.number) {
        let_notes_go(m, c);
        c.number = static_cast<std::int16_t>(number);
        c.end = o.off;
    } else if (number == c.number) {
        c.end = std::max(c.end, o.off);
    }
    c.notes = static_cast<std::uint16_t>(std::min(c.notes + 1, 2));
    ++c.sounding_change;
    CandidateQueue& q = m.queue;
    const std::size_t after = first_item_from(m, static_cast<std::size_t>(o.queued - q.dropped), o.off);
    if (after < q.items.size())
        --item(m, after).sounding_change;
    else
        --q.next_sounding_change;
    drop_off_first(m, out, index, now);
}

// Starts an off-first note-on of `key` at the chunk's tick `now`.
void start_off_first(MelodyState& m, std::uint16_t key, std::uint64_t now) {
    if (m.off_firsts_waiting == 0 && m.new_off_firsts.empty() && m.off_first_ends.empty()) m.off_firsts.clear();
    const auto index = static_cast<std::uint32_t>(m.off_firsts.size());
    m.off_firsts.push_back({.start = now, .key = key});
    ++m.off_firsts_waiting;
    m.keys[key].off_first = index;
    m.new_off_firsts.push_back(index);
    m.pending_tick = now;
    m.tick_open = true;
}

// --- Ticks ----------------------------------------------------------------------

// The keys of the highest note number among the notes that started at the
// pending tick and sound past it, one a channel.
struct Unison {
    std::array<std::uint16_t, 16> keys;
    unsigned count = 0;
};

// Finds the pending tick's candidate, once the chunk's time is past it: the
// notes of the highest number that did not end at it, or the off-first
// note-ons that wait there. A key's notes end in the order they start, so of
// those of the tick that sound on, the one started last ends last, and it
// is the one followed.
void find_candidate(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    Unison unison;
    int best = -1;
    std::uint16_t notes = 0;  // that sound past the tick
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
    std::uint16_t off_first_waiting = 0;
    for (const std::uint32_t index : m.new_off_firsts) off_first_waiting += m.off_firsts[index].waiting;
    if (best < 0 && off_first_waiting == 0) {
        m.new_off_firsts.clear();
        return;
    }
    const std::uint32_t index = take_slot(m.candidates, m.first_free_candidate, &Candidate::first_note);
    Candidate& c = m.candidates[index];
    c = Candidate{};
    c.start = m.pending_tick;
    c.number = static_cast<std::int16_t>(best);
    c.notes = std::min<std::uint16_t>(notes, 2);
    c.sounding = m.sounding;
    c.off_first_waiting = off_first_waiting;
    for (unsigned i = 0; i < unison.count; ++i) follow_key(m, index, unison.keys[i]);
    for (const std::uint32_t o : m.new_off_firsts)
        if (m.off_firsts[o].waiting) m.off_firsts[o].candidate = index;
    // Most candidates are decided at once, and never wait in the queue. At
    // its start neither it nor the kept note under which it starts has ended.
    const CandidateQueue& q = m.queue;
    if (q.head == q.items.size() && off_first_waiting == 0 && !under_kept(m, c) && !far_below_line(m, c))
        return keep(m, out, index);
    for (const std::uint32_t o : m.new_off_firsts)
        if (m.off_firsts[o].waiting) m.off_firsts[o].queued = q.dropped + q.items.size();
    m.new_off_firsts.clear();
    enqueue(m, out, index, now);
}

// Closes the pending tick, once the chunk's time is past it: its candidate
// joins the queue, then the off-first note-ons whose note-off came there,
// with no note-on right after it, make their notes.
void close_tick(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    m.tick_open = false;
    find_candidate(m, out, now);
    for (const std::uint32_t index : m.off_first_ends)
        if (m.off_firsts[index].waiting) off_first_note(m, out, index, now);
    m.off_first_ends.clear();
}

// Takes in that time has moved on to the chunk's tick `now`: the pending
// tick is over, and a candidate may outlast a held note that ended before,
// or wait no longer for the line.
void take_in_time(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    if (m.tick_open && now > m.pending_tick) close_tick(m, out, now);
    if (now > m.decide_after) settle(m, out, now);
}

// --- Note events ----------------------------------------------------------------

void start_note(MelodyState& m, const TuneOutput& out, std::uint16_t key, std::uint64_t now) {
    KeyNotes& k = m.keys[key];
    const std::uint64_t lone_off = k.lone_off;
    k.lone_off = no_tick;
    if (k.off_first != no_note) {
        // Its key's next event is a note-on: no note. After its note-off, at
        // that tick, this one is off-first too.
        const bool after_its_off = m.off_firsts[k.off_first].off != no_tick;
        drop_off_first(m, out, k.off_first, now);
        if (after_its_off) return start_off_first(m, key, now);
    } else if (lone_off == now) {
        return start_off_first(m, key, now);
    }
    if (!m.tick_open) m.pending_tick = now;
    m.tick_open = true;
    if (!k.at_tick) {
        k.at_tick = true;
        k.next_at_tick = k.started;
    }
    m.pending.push_back(key);
    ++k.started;
    ++m.sounding;
}

// Ends followed note `index` at the chunk's tick `now`, and decides what
// its end decides, once its candidate's notes have all ended: the kept note
// or the first waiting candidate.
void end_followed(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    unlink_first(m, index);
    const std::uint32_t candidate = m.followed[index].candidate;
    if (candidate == no_note) return free_note_slot(m, index);
    Candidate& c = m.candidates[candidate];
    c.end = std::max(c.end, now);
    if (--c.open != 0) return;
    const CandidateQueue& q = m.queue;
    if (q.head == q.items.size()) return;
    if (candidate == m.kept) {
        // The first waiting candidate may still end at this tick too: what
        // the held note's end decides is decided once time moves on, or,
        // under a chord, once it passes the overhang.
        m.decide_after = std::min(m.decide_after, now);
    } else if (q.head < q.visible && candidate == q.items[q.head]) {
        settle(m, out, now);
    }
}

// Ends the earliest sounding note of `key`, if one sounds; a note-off that
// comes after an off-first note-on tells what that one makes.
void end_note(MelodyState& m, const TuneOutput& out, std::uint16_t key, std::uint64_t now) {
    KeyNotes& k = m.keys[key];
    k.lone_off = no_tick;
    if (k.off_first != no_note) {
        OffFirst& o = m.off_firsts[k.off_first];
        if (o.off == no_tick) {
            o.off = now;
            m.off_first_ends.push_back(k.off_first);
            m.tick_open = true;
            m.pending_tick = now;
            return;
        }
        // A second note-off at the tick: the off-first note lasts to the first, and this one ends nothing.
        off_first_note(m, out, k.off_first, now);
        k.lone_off = now;
        return;
    }
    if (k.ended == k.started) {
        k.lone_off = now;
        return;
    }
    --m.sounding;
    const std::uint32_t ordinal = k.ended++;
    const std::uint32_t index = k.first_followed;
    if (index != no_note && m.followed[index].ordinal == ordinal) end_followed(m, out, index, now);
}

}  // namespace

void melody_earlier_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo) {
    tune_earlier_tempo(m.tune, now, tempo);
}

void melody_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo) { tune_own_tempo(m.tune, now, tempo); }

void melody_chunk_start(MelodyState& m, std::uint16_t division) {
    tune_chunk_start(m.tune, division);
    m.keys.assign(note_key_count, KeyNotes{});
    m.ticks_per_quarter = division != 0 ? division : 1u;
    m.hold_ticks = held_quarters * m.ticks_per_quarter;
}

void melody_note(MelodyState& m, const TuneOutput& out, std::uint64_t now, const MidiEvent& event) {
    if (on_drum_channel(event.status)) return;
    take_in_time(m, out, now);
    const std::uint16_t key = note_key(event.status, event.data);
    if (starts_note(event.status, event.data))
        start_note(m, out, key, now);
    else
        end_note(m, out, key, now);
}

void melody_chunk_end(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    // Notes still pending started at the last tick and end there: no notes.
    if (m.tick_open && now > m.pending_tick) close_tick(m, out, now);
    // An off-first note-on whose key has no later event makes no note; one
    // whose note-off came last lasts to it.
    for (std::uint32_t index = 0; index < m.off_firsts.size(); ++index) {
        const OffFirst& o = m.off_firsts[index];
        if (!o.waiting) continue;
        if (o.off != no_tick && o.candidate != no_note)
            off_first_note(m, out, index, now);
        else
            drop_off_first(m, out, index, now);
    }
    for (Candidate& c : m.candidates) {
        if (c.open == 0) continue;
        c.open = 0;
        c.end = now;
    }
    settle(m, out, now, true);
    if (m.kept != no_note) {
        const Candidate& kept = m.candidates[m.kept];
        write_and_drop_kept(m, out, kept.end);
    }
}
