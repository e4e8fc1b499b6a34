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
constexpr std::uint64_t strum_parts = 32;   // of a quarter: a note within one part after the held one is strummed with it

// The steps that every tick and every judgment take are inlined: left to
// the compiler, -m on the first chunk of the 16 MB file of four huge tracks
// took 3.6 per cent longer (g++ 12 -O2, paired whole-process runs).

bool has_ended(const Candidate& c) { return c.open == 0; }

bool queue_empty(const CandidateQueue& q) { return q.first == q.end; }

Candidate& queued(CandidateQueue& q, std::uint32_t number) { return q.slots[number & q.mask]; }

bool has_kept(const CandidateQueue& q) { return q.kept != no_index; }

Candidate& kept_note(CandidateQueue& q) { return queued(q, q.kept); }
const Candidate& kept_note(const CandidateQueue& q) { return q.slots[q.kept & q.mask]; }

// Doubles the slots of the full queue `q`, its candidates in place.
void grow(CandidateQueue& q) {
    std::vector<Candidate> slots(std::max<std::size_t>(16, 2 * q.slots.size()));
    const auto mask = static_cast<std::uint32_t>(slots.size() - 1);
    for (std::uint32_t number = q.live; number != q.end; ++number) slots[number & mask] = queued(q, number);
    q.slots.swap(slots);
    q.mask = mask;
}

// Returns the slot of a new candidate at the end of the queue, for every
// field to be set.
Candidate& push(CandidateQueue& q) {
    if (q.end - q.live == q.slots.size()) [[unlikely]]
        grow(q);
    return queued(q, q.end++);
}

// Returns the slot of candidate number `number` while it is kept, from the
// kept note's on; else `none`, whose changes tell nothing.
[[gnu::always_inline]] inline Candidate& candidate_of(CandidateQueue& q, std::uint32_t number, Candidate& none) {
    return number - q.live < q.end - q.live ? queued(q, number) : none;
}

// Decides the first candidate in the queue: left out, or the kept note.
[[gnu::always_inline]] inline void decide_first(CandidateQueue& q, bool kept) {
    if (kept) q.kept = q.live = q.first;
    ++q.first;
    if (!has_kept(q)) q.live = q.first;
}

// Follows the note of `key` that started last, at the pending tick, to its
// end, for candidate number `candidate`.
[[gnu::always_inline]] inline void watch_key(MelodyState& m, std::uint32_t candidate, std::uint16_t key) {
    KeyNotes& k = m.keys[key];
    if (k.watched == no_index) {
        k.watched = k.started - 1;
        k.watched_for = candidate;
        return;
    }
    std::uint32_t index = m.first_free_watch;
    if (index == no_index) {
        index = static_cast<std::uint32_t>(m.watches.size());
        m.watches.emplace_back();
    } else {
        m.first_free_watch = m.watches[index].next;
    }
    m.watches[index] = {k.started - 1, candidate, no_index};
    if (k.last_watch == no_index)
        k.first_watch = index;
    else
        m.watches[k.last_watch].next = index;
    k.last_watch = index;
}

// Takes the first followed note of `k`, which has ended, off it, the next
// in its place. Returns the number of the candidate it was followed for.
std::uint32_t take_watched(MelodyState& m, KeyNotes& k) {
    const std::uint32_t candidate = k.watched_for;
    const std::uint32_t index = k.first_watch;
    if (index == no_index) {
        k.watched = no_index;
        return candidate;
    }
    Watch& w = m.watches[index];
    k.watched = w.ordinal;
    k.watched_for = w.candidate;
    k.first_watch = w.next;
    if (k.first_watch == no_index) k.last_watch = no_index;
    w.next = m.first_free_watch;
    m.first_free_watch = index;
    return candidate;
}

// Hands kept note `note` on to where the kept notes go.
void hand_on(MelodyState& m, const TuneOutput& out, const KeptNote& note) {
    if (m.collecting)
        m.kept_notes.push_back(note);
    else
        write_tune_note(m.tune, out, note);
}

// Makes the first candidate in the queue the kept note: the one before it
// ends at its own end or at the candidate's start, whichever comes first.
[[gnu::always_inline]] inline void keep_first(MelodyState& m, const TuneOutput& out) {
    CandidateQueue& q = m.queue;
    const Candidate& c = queued(q, q.first);
    if (has_kept(q)) {
        const Candidate& before = kept_note(q);
        const std::uint64_t end = has_ended(before) && before.end <= c.start ? before.end : c.start;
        hand_on(m, out, {static_cast<std::uint8_t>(before.number), before.start, end});
    }
    decide_first(q, true);
}

enum class Verdict { keep, leave_out, undecided };

// Returns how long candidate `c`, which started fewer than four quarters
// after held note `held`, may outlast it and still be left out: two
// quarters where a chord starts with either of them, unless `c` starts less
// than a 32nd of a quarter after `held`, as a strummed chord's late notes
// do; else none. Without a branch, as the music decides it.
[[gnu::always_inline]] inline std::uint64_t overhang(const MelodyState& m, const Candidate& held, const Candidate& c) {
    const bool under_chord = (held.chord | c.chord) & (strum_parts * (c.start - held.start) >= m.ticks_per_quarter);
    return under_chord * (chord_overhang_quarters * m.ticks_per_quarter);
}

// True when candidate `c` starts under the kept note: one that is higher,
// started fewer than four quarters before it and still sounds at its start.
[[gnu::always_inline]] inline bool under_kept(const MelodyState& m, const Candidate& c) {
    if (!has_kept(m.queue)) return false;
    const Candidate& held = kept_note(m.queue);
    if (has_ended(held) && held.end <= c.start) return false;
    if (held.number <= c.number) return false;
    return c.start - held.start < m.hold_ticks;
}

// True when candidate `c` lies more than 12 below the last kept note while
// another note sounds at its tick: a bass or an inner voice, if the line
// comes back.
[[gnu::always_inline]] inline bool far_below_line(const MelodyState& m, const Candidate& c) {
    return has_kept(m.queue) && c.number < kept_note(m.queue).number - line_range && c.sounding >= 2;
}

// Judges candidate `c` against the held note at the chunk's tick `now`,
// every event before it taken in: it is left out when it starts under the
// kept note, which sounds at least until its end less the overhang. That is
// known once the candidate has ended, or once the kept note has ended and
// the tick of its end plus the overhang has passed; `until` is then that
// tick.
[[gnu::always_inline]] inline Verdict judge_held(const MelodyState& m, const Candidate& c, std::uint64_t now,
                                                 std::uint64_t& until) {
    if (!under_kept(m, c)) return Verdict::keep;
    const Candidate& held = kept_note(m.queue);
    if (!has_ended(held)) return has_ended(c) ? Verdict::leave_out : Verdict::undecided;
    const std::uint64_t last_end = held.end + overhang(m, held, c);
    if (has_ended(c)) return c.end <= last_end ? Verdict::leave_out : Verdict::keep;
    if (now > last_end) return Verdict::keep;
    until = last_end;
    return Verdict::undecided;
}

// Returns the highest number of the candidates after the first in the
// queue that start no later than the chunk's tick `last`, as far as they
// are visible; -1 for none.
int line_after_first(CandidateQueue& q, std::uint64_t last) {
    std::vector<std::uint32_t>& window = q.line_window;
    std::size_t& front = q.line_window_first;
    while (front != window.size() && window[front] <= q.first) ++front;
    if (front == window.size()) {
        window.clear();
        front = 0;
    }
    for (q.line_next = std::max(q.line_next, q.first + 1); q.line_next < q.visible; ++q.line_next) {
        const Candidate& c = queued(q, q.line_next);
        if (c.start > last) break;
        if (c.number < 0) continue;  // no note started at its tick after all
        while (window.size() != front && queued(q, window.back()).number <= c.number) window.pop_back();
        window.push_back(q.line_next);
    }
    return front == window.size() ? -1 : queued(q, window[front]).number;
}

// True when every candidate that starts up to the chunk's tick `last` is
// visible in the queue, at the chunk's tick `now` or at the chunk's end: no
// later one waits for an off-first note-on, and the pending tick, if its
// candidate is not found yet, lies past it.
bool line_known_to(MelodyState& m, std::uint64_t last, std::uint64_t now, bool chunk_over) {
    CandidateQueue& q = m.queue;
    if (q.visible != q.end) return queued(q, q.visible).start > last;
    if (m.tick_open && m.pending_tick <= last) return false;
    return chunk_over || now > last;
}

// Judges candidate `c`, the first in the queue, against the rule of the
// line: left out when it lies far below the last kept note, and within four
// quarters after it a tick's highest note comes back to the line. `until`
// is then the tick past which time alone decides.
[[gnu::always_inline]] inline Verdict judge_line(MelodyState& m, const Candidate& c, std::uint64_t now, bool chunk_over,
                                                 std::uint64_t& until) {
    if (!far_below_line(m, c)) return Verdict::keep;
    const int line = kept_note(m.queue).number - line_range;
    const std::uint64_t last = c.start + line_quarters * m.ticks_per_quarter;
    if (line_after_first(m.queue, last) >= line) return Verdict::leave_out;
    if (line_known_to(m, last, now, chunk_over)) return Verdict::keep;
    m.line = line;
    until = std::min(until, last);
    return Verdict::undecided;
}

// Judges the first candidate in the queue at the chunk's tick `now`.
[[gnu::always_inline]] inline Verdict judge(MelodyState& m, const Candidate& c, std::uint64_t now, bool chunk_over) {
    std::uint64_t until = no_tick;
    const Verdict held = judge_held(m, c, now, until);
    if (held == Verdict::leave_out) return held;
    const Verdict line = judge_line(m, c, now, chunk_over, until);
    if (line == Verdict::leave_out) return line;
    if (held == Verdict::keep && line == Verdict::keep) return Verdict::keep;
    m.decide_after = until;
    return Verdict::undecided;
}

// Decides the candidates in the queue in the order they start, as far as
// what is known at the chunk's tick `now` allows.
void settle(MelodyState& m, const TuneOutput& out, std::uint64_t now, bool chunk_over = false) {
    CandidateQueue& q = m.queue;
    m.decide_after = no_tick;
    m.line = -1;
    while (q.first != q.visible) {
        const Candidate& c = queued(q, q.first);
        // Of a tick where only off-first note-ons, which made no note, started, nothing is left.
        const Verdict verdict = c.number < 0 ? Verdict::leave_out : judge(m, c, now, chunk_over);
        if (verdict == Verdict::undecided) return;
        if (verdict == Verdict::keep)
            keep_first(m, out);
        else
            decide_first(q, false);
    }
}

// Makes the candidates visible up to the first that waits for an off-first
// note-on, each with what the off-first notes found since add to the notes
// sounding at its tick.
[[gnu::always_inline]] inline void make_visible(CandidateQueue& q) {
    for (; q.visible != q.end; ++q.visible) {
        Candidate& c = queued(q, q.visible);
        if (c.off_first_waiting != 0) return;
        q.sounding_carry += c.sounding_change;
        c.sounding = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.sounding) + q.sounding_carry);
    }
}

// Decides what candidate `c`, which the queue has taken as its last, decides
// at once: all of it, where it comes first; else whether it brings the line
// back for the first one.
[[gnu::always_inline]] inline void take_in_last(MelodyState& m, const TuneOutput& out, const Candidate& c,
                                                std::uint64_t now) {
    CandidateQueue& q = m.queue;
    if (q.visible != q.end) return;
    if (q.end - q.first == 1 || (m.line >= 0 && c.number >= m.line)) settle(m, out, now);
}

// Takes in that off-first note-on `index` makes no note.
void drop_off_first(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    OffFirst& o = m.off_firsts[index];
    o.waiting = false;
    m.keys[o.key].off_first = no_index;
    --m.off_firsts_waiting;
    if (o.candidate == no_index) return;
    CandidateQueue& q = m.queue;
    --queued(q, o.candidate).off_first_waiting;
    const std::uint32_t visible = q.visible;
    make_visible(q);
    if (q.visible != visible) settle(m, out, now);
}

// Returns the number of the first candidate in the queue, from number
// `from` on, that starts at or after the chunk's tick `tick`; the next
// number for none.
std::uint32_t first_from(CandidateQueue& q, std::uint32_t from, std::uint64_t tick) {
    std::uint32_t count = q.end - from;
    while (count != 0) {
        const std::uint32_t half = count / 2;
        if (queued(q, from + half).start < tick) {
            from += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return from;
}

void close_tick(MelodyState& m, const TuneOutput& out, std::uint64_t now);

// Takes in that off-first note-on `index` makes a note up to the note-off
// that came next of its key: a note of its candidate's tick, sounding up to
// that note-off. The pending tick, if it lies before that note-off, is
// closed first, as the note sounds at it.
void off_first_note(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    OffFirst& o = m.off_firsts[index];
    if (o.off == o.start) return drop_off_first(m, out, index, now);
    m.first_start = std::min(m.first_start, o.start);
    m.last_end = std::max(m.last_end, o.off);
    if (m.tick_open && m.pending_tick < o.off) [[unlikely]] {
        close_tick(m, out, now);
        if (!o.waiting) return;
    }
    CandidateQueue& q = m.queue;
    Candidate& c = queued(q, o.candidate);
    const int number = o.key & 0xFF;
    c.chord = c.chord || c.number >= 0;  // another note starts at its tick
    if (number > c.number) {
        // Its notes' watches tell nothing any more: none is waited for.
        c.open = 0;
        c.number = static_cast<std::int16_t>(number);
        c.end = o.off;
    } else if (number == c.number) {
        c.end = std::max(c.end, o.off);
    }
    ++c.sounding_change;
    const std::uint32_t after = first_from(q, o.candidate, o.off);
    if (after != q.end)
        --queued(q, after).sounding_change;
    else
        --q.next_sounding_change;
    drop_off_first(m, out, index, now);
}

// Starts an off-first note-on of `key` at the chunk's tick `now`, the pending tick.
void start_off_first(MelodyState& m, std::uint16_t key, std::uint64_t now) {
    if (m.off_firsts_waiting == 0 && m.new_off_firsts.empty() && m.off_first_ends.empty()) m.off_firsts.clear();
    const auto index = static_cast<std::uint32_t>(m.off_firsts.size());
    m.off_firsts.push_back({.start = now, .key = key});
    ++m.off_firsts_waiting;
    m.keys[key].off_first = index;
    m.new_off_firsts.push_back(index);
}

// Takes in the note-off, at the chunk's tick `now`, that follows the
// off-first note-on `index` of its key: the off-first note-on waits for
// what follows that one at its tick; after a note-off at an earlier tick it
// makes its note, and so it does before a second note-off at the tick.
// Either way this one ends nothing.
void off_first_off(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    OffFirst& o = m.off_firsts[index];
    if (o.off == no_tick) {
        o.off = now;
        m.off_first_ends.push_back(index);
        return;
    }
    off_first_note(m, out, index, now);
    m.keys[o.key].lone_off = now;
}

// Takes in the note-on of `key`, at the chunk's tick `now`, that follows its
// off-first note-on `index`: that one makes no note, unless a note-off came
// between them at an earlier tick. Returns true when this one, right after
// that note-off at its tick, is off-first too.
bool off_first_on(MelodyState& m, const TuneOutput& out, std::uint32_t index, std::uint64_t now) {
    const OffFirst& o = m.off_firsts[index];
    if (o.off != no_tick && o.off < now) {
        off_first_note(m, out, index, now);
        return false;
    }
    const bool after_its_off = o.off == now;
    drop_off_first(m, out, index, now);
    return after_its_off;
}

// Makes the notes of the off-first note-ons whose note-off came before the
// chunk's tick `now`, with nothing of their key after it.
void settle_off_first_ends(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m.off_first_ends.size(); ++i) {
        const std::uint32_t index = m.off_first_ends[i];
        if (!m.off_firsts[index].waiting) continue;
        if (m.off_firsts[index].off < now)
            off_first_note(m, out, index, now);
        else
            m.off_first_ends[kept++] = index;
    }
    m.off_first_ends.resize(kept);
}

// The keys of the highest note number among the notes that started at the
// pending tick and sound past it, one a channel.
struct Unison {
    std::array<std::uint16_t, 16> keys;
    unsigned count = 0;
};

// Finds the notes of the highest number among those that started at the
// pending tick and did not end at it. A key's notes end in the order they
// start, so of those of the tick that sound on, the one started last ends
// last, and it is the one followed. Returns how many sound on.
[[gnu::always_inline]] inline unsigned find_top(MelodyState& m, Unison& unison, int& best) {
    unsigned notes = 0;
    for (const std::uint16_t key : m.pending) {
        KeyNotes& k = m.keys[key];
        k.at_tick = false;
        if (k.next_at_tick++ < k.ended_by_tick) continue;  // it ended at the tick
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
    return notes;
}

// Follows the notes of `unison` for candidate `c`, numbered `number`, to
// their ends: those that ended since their tick have their ends already.
[[gnu::always_inline]] inline void follow(MelodyState& m, Candidate& c, std::uint32_t number, const Unison& unison) {
    for (unsigned i = 0; i < unison.count; ++i) {
        const KeyNotes& k = m.keys[unison.keys[i]];
        if (k.ended == k.started) {
            c.end = std::max(c.end, k.last_end);
        } else {
            watch_key(m, number, unison.keys[i]);
            ++c.open;
        }
    }
}

// Finds the pending tick's candidate, once the chunk's time is past it: the
// notes of the top number that did not end at it, or the off-first note-ons
// that wait there; judged at once where nothing waits before it. A first
// test for a candidate to be kept at once, before it joins the queue, made
// -m on the 16 MB file of four huge tracks 1.5 to 2 per cent slower (g++ 12
// -O2, paired whole-process runs): most candidates there then wait, and
// were judged twice.
[[gnu::always_inline]] inline void find_candidate(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    Unison unison;
    int best = -1;
    const unsigned notes = find_top(m, unison, best);
    if (notes != 0) m.first_start = std::min(m.first_start, m.pending_tick);
    std::uint16_t off_first_waiting = 0;
    for (const std::uint32_t index : m.new_off_firsts) off_first_waiting += m.off_firsts[index].waiting;
    if (best < 0 && off_first_waiting == 0) {
        m.new_off_firsts.clear();
        return;
    }
    CandidateQueue& q = m.queue;
    const std::uint32_t number = q.end;
    // Field by field: a cleared copy put in place, stored in pieces and read
    // whole, made -m on the 16 MB file of four huge tracks wait on the store.
    Candidate& c = push(q);
    c.start = m.pending_tick;
    c.end = 0;
    c.sounding = m.sounding_by_tick;
    c.sounding_change = 0;
    c.off_first_waiting = off_first_waiting;
    c.number = static_cast<std::int16_t>(best);
    c.open = 0;
    c.chord = notes >= 2;
    follow(m, c, number, unison);
    for (const std::uint32_t index : m.new_off_firsts)
        if (m.off_firsts[index].waiting) m.off_firsts[index].candidate = number;
    m.new_off_firsts.clear();
    c.sounding_change = q.next_sounding_change;
    q.next_sounding_change = 0;
    make_visible(q);
    take_in_last(m, out, c, now);
}

// Closes the pending tick, once the chunk's time is past it: its candidate
// joins the queue, the off-first note-ons whose note-off came before, with
// nothing of their key after it, make their notes, and what time decides is
// decided.
void close_tick(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    m.tick_open = false;
    find_candidate(m, out, now);
    if (!m.off_first_ends.empty()) [[unlikely]]
        settle_off_first_ends(m, out, now);
    if (now > m.decide_after) settle(m, out, now);
}

// Starts a note of `key` at the chunk's tick `now`. The first note-on of a
// tick closes the tick before: note-offs alone leave it open, as they only
// say when notes end.
void start_note(MelodyState& m, const TuneOutput& out, std::uint16_t key, std::uint64_t now) {
    if (now != m.pending_tick) {
        if (m.tick_open)
            close_tick(m, out, now);
        else if (now > m.decide_after)
            settle(m, out, now);
        m.pending_tick = now;
        m.sounding_by_tick = m.sounding;
    }
    m.tick_open = true;
    KeyNotes& k = m.keys[key];
    const std::uint64_t lone_off = k.lone_off;
    k.lone_off = no_tick;
    if (k.off_first != no_index) [[unlikely]] {
        if (off_first_on(m, out, k.off_first, now)) return start_off_first(m, key, now);
    } else if (lone_off == now) [[unlikely]] {
        return start_off_first(m, key, now);
    }
    if (!k.at_tick) {
        k.at_tick = true;
        k.next_at_tick = k.started;
        k.ended_by_tick = k.ended;
    }
    m.pending.push_back(key);
    ++k.started;
    m.sounding_by_tick = ++m.sounding;
}

// Takes in that a note of candidate number `number`, the kept note, one
// waiting or one decided, has ended at the chunk's tick `now`: once all its
// notes have ended, what the end of the kept note or the first waiting one
// decides is decided when time moves on.
[[gnu::always_inline]] inline void end_of(MelodyState& m, std::uint32_t number, std::uint64_t now) {
    Candidate none;
    CandidateQueue& q = m.queue;
    Candidate& c = candidate_of(q, number, none);
    const bool open = c.open != 0;
    c.end = open ? now : c.end;
    c.open = static_cast<std::uint8_t>(c.open - open);
    const bool decides = open & (c.open == 0) & !queue_empty(q) & ((number == q.kept) | (number == q.first));
    m.decide_after = decides ? std::min(m.decide_after, now) : m.decide_after;
}

// Ends the earliest sounding note of `key`, if one sounds; a note-off that
// comes after an off-first note-on tells what that one makes.
void end_note(MelodyState& m, const TuneOutput& out, std::uint16_t key, std::uint64_t now) {
    KeyNotes& k = m.keys[key];
    k.lone_off = no_tick;
    if (k.off_first != no_index) [[unlikely]]
        return off_first_off(m, out, k.off_first, now);
    if (k.ended == k.started) {
        k.lone_off = now;
        return;
    }
    --m.sounding;
    const std::uint32_t ordinal = k.ended++;
    k.last_end = now;
    // A note that ends at the tick it started is no note.
    if (!(now == m.pending_tick && k.at_tick && ordinal >= k.next_at_tick)) m.last_end = now;
    if (now == m.pending_tick) {
        k.ended_by_tick = k.ended;
        m.sounding_by_tick = m.sounding;
    }
    if (k.watched == ordinal) end_of(m, take_watched(m, k), now);
}

}  // namespace

void melody_earlier_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo) {
    tune_earlier_tempo(m.tune, now, tempo);
}

void melody_tempo(MelodyState& m, std::uint64_t now, std::uint32_t tempo) {
    // The tune is written from the kept note on, or from the first candidate
    // or the pending tick: nothing before it is asked for any more.
    const CandidateQueue& q = m.queue;
    const std::uint64_t written_from = has_kept(q)      ? kept_note(q).start
                                       : !queue_empty(q) ? q.slots[q.first & q.mask].start
                                       : m.tick_open     ? m.pending_tick
                                                         : now;
    tune_pass(m.tune, written_from);
    tune_own_tempo(m.tune, now, tempo);
}

void melody_chunk_start(MelodyState& m, std::uint16_t division) {
    tune_chunk_start(m.tune, division);
    m.keys.assign(note_key_count, KeyNotes{});
    m.ticks_per_quarter = division != 0 ? division : 1u;
    m.hold_ticks = held_quarters * m.ticks_per_quarter;
}

void melody_note(MelodyState& m, const TuneOutput& out, std::uint64_t now, const MidiEvent& event) {
    if (on_drum_channel(event.status)) return;
    const std::uint16_t key = note_key(event.status, event.data);
    if (starts_note(event.status, event.data))
        start_note(m, out, key, now);
    else
        end_note(m, out, key, now);
}

void melody_chunk_end(MelodyState& m, const TuneOutput& out, std::uint64_t now) {
    // Notes still pending started at the last tick and end there: no notes.
    if (m.tick_open && now > m.pending_tick) close_tick(m, out, now);
    m.tick_open = false;
    // An off-first note-on whose key has no later event makes no note; one
    // whose note-off came last lasts to it.
    for (std::uint32_t index = 0; index < m.off_firsts.size(); ++index) {
        const OffFirst& o = m.off_firsts[index];
        if (!o.waiting) continue;
        if (o.off != no_tick && o.candidate != no_index)
            off_first_note(m, out, index, now);
        else
            drop_off_first(m, out, index, now);
    }
    // Every note still sounding ends here; one that started here is none.
    for (const KeyNotes& k : m.keys)
        if (k.ended < (k.at_tick && m.pending_tick == now ? k.next_at_tick : k.started)) m.last_end = now;
    CandidateQueue& q = m.queue;
    for (std::uint32_t number = q.live; number != q.end; ++number) {
        Candidate& c = queued(q, number);
        if (c.open != 0) c.open = 0, c.end = now;
    }
    settle(m, out, now, true);
    if (has_kept(q)) {
        const Candidate& kept = kept_note(q);
        hand_on(m, out, {static_cast<std::uint8_t>(kept.number), kept.start, kept.end});
    }
}
