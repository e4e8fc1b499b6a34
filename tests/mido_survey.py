#!/usr/bin/env python3
"""What mido, another MIDI reader, reads from a MIDI file, laid out as
tonvalo-info lays it out, for the test that compares the two:

    mido_survey.py MIDI-FILE

The first line is the report's line of figures (format, chunks, division,
the tempo at the song's first note, tempo changes). Then comes a line for
every chunk of tonvalo-expand's copy (a format-0 track split by channel: its
events on no channel first, then a chunk per channel used, ascending), with
four fields separated by tabs: the row up to the most at once (index,
channels, notes, range, the most at once), the time in the song that its
notes play, the bytes of its name in hexadecimal as the report writes
them into a pipe (see shown), and its first program change not on channel
10 (-1 for none). After an empty line come the lines
of the suggestion, in code page 437: the melody's track, the notes on it
and the next candidates.

Times are worked out here from lists, apart from tonvalo-info's one pass:
every Set Tempo of every track, each at its tick in its own track; of
several at one tick the one met last; before the first, the first met.
So are the suggestion's figures: every note as its start and end, every
program change of every track; and the tune that melody mode keeps of a
track, its top voice by melody mode's rules, worked out on lists, for the
note that it sounds like an accompaniment and the track that fills its
silences."""
import sys
from fractions import Fraction

import mido

NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
DRUMS = 9  # MIDI channel 10
DEFAULT_TEMPO = 500_000


def snd_note(note):
    return f"O{note // 12 - 1}{NOTE_NAMES[note % 12]}"


def shown(text):
    """A file's text as the report writes it into a pipe: read as UTF-8 where
    it is well-formed, else as Latin-1, in code page 437, with a control
    character (0x00 to 0x1F, 0x7F to 0x9F) or one that code page 437 lacks
    as '?'."""
    try:
        characters = text.decode("utf-8")
    except UnicodeDecodeError:
        characters = text.decode("latin-1")
    kept = "".join("?" if ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 else c for c in characters)
    return kept.encode("cp437", errors="replace")


def channels_text(channels):
    """Channels 1 to 16, a run of three or more as its first and last."""
    runs = []
    for channel in sorted(channels):
        if runs and channel == runs[-1][-1] + 1:
            runs[-1].append(channel)
        else:
            runs.append([channel])
    parts = [f"{run[0] + 1}-{run[-1] + 1}" if len(run) >= 3 else ",".join(str(c + 1) for c in run) for run in runs]
    return ",".join(parts) or "-"


class Row:
    """One chunk of the copy, message by message."""

    def __init__(self, track, name=None):
        self.track = track  # the index of the file's track it comes from
        self.name = name
        self.channels = set()
        self.notes = []
        self.sounding = {}  # (channel, note) -> the starts of those that sound, earliest first
        self.at_once = 0
        self.most = 0
        self.program = -1
        self.first = None  # the tick of the first note-on
        self.first_channel = None
        self.last_end = None  # the tick where the note that ends last ends
        self.spans = []  # (start, end, note) of every note
        self.key_events = {}  # (channel, note) -> (tick, on, order) of its note events, drums left out
        self.note_ons = 0

    def take(self, msg, now):
        if not hasattr(msg, "channel"):
            if msg.type == "track_name" and self.name is None:
                self.name = msg.name.encode("latin1")
            return
        self.channels.add(msg.channel)
        if msg.type in ("note_on", "note_off") and msg.channel != DRUMS:
            on = msg.type == "note_on" and msg.velocity > 0
            self.key_events.setdefault((msg.channel, msg.note), []).append((now, on, self.note_ons))
            self.note_ons += on
        if msg.type == "note_on" and msg.velocity > 0:
            if msg.channel != DRUMS:
                key = (msg.channel, msg.note)
                self.notes.append(msg.note)
                self.sounding.setdefault(key, []).append(now)
                self.at_once += 1
                self.most = max(self.most, self.at_once)
                if self.first is None:
                    self.first = now
                    self.first_channel = msg.channel
        elif msg.type in ("note_on", "note_off"):
            key = (msg.channel, msg.note)
            if self.sounding.get(key):
                self.spans.append((self.sounding[key].pop(0), now, msg.note))
                self.at_once -= 1
                self.last_end = now
        elif msg.type == "program_change" and msg.channel != DRUMS and self.program < 0:
            self.program = msg.program

    def end(self, now):
        """The chunk ends at `now`: the notes still sounding end there."""
        if self.at_once > 0:
            self.last_end = now
        for (_, note), starts in self.sounding.items():
            self.spans += [(start, now, note) for start in starts]
        self.chunk_end = now

    def line(self, index, clock):
        notes = f"{snd_note(min(self.notes))}-{snd_note(max(self.notes))}" if self.notes else "-"
        figures = f"{index:4}  {channels_text(self.channels):<6}  {len(self.notes):5}  {notes:<8}  {self.most:8}"
        time = f"{clock(self.first)}-{clock(self.last_end)}" if self.notes and clock else "-"
        return f"{figures}\t{time}\t{shown(self.name or b'').hex()}\t{self.program}"


def rows_of(track, index, split):
    rows = {None: Row(index)}
    now = 0
    for msg in track:
        now += msg.time
        channel = getattr(msg, "channel", None) if split else None
        if channel is not None and channel not in rows:
            rows[channel] = Row(index, f"Kanal {channel + 1}".encode())
        rows[channel].take(msg, now)
    for row in rows.values():
        row.end(now)
    return [rows[None]] + [rows[c] for c in sorted(c for c in rows if c is not None)]


def tempo_changes(song):
    """Every Set Tempo of every track: (tick, order met, tempo)."""
    changes = []
    for track in song.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == "set_tempo" and msg.tempo > 0:
                changes.append((now, len(changes), msg.tempo))
    return changes


def tempo_at(changes, tick):
    before = [change for change in changes if change[0] <= tick]
    if before:
        return max(before)[2]
    return changes[0][2] if changes else DEFAULT_TEMPO


def song_time(changes, tick):
    """The sum, over the ticks before `tick`, of the tempo in force at each."""
    tempo = changes[0][2] if changes else DEFAULT_TEMPO
    total = at = 0
    for time, _, new_tempo in sorted(changes):
        if time >= tick:
            break
        total += (time - at) * tempo
        at, tempo = time, new_tempo
    return total + (tick - at) * tempo


MELODY_WORDS = [("melod", 1, False), ("lead", 2, False), ("vocal", 2, False), ("sing", 2, True),
                ("gesang", 2, False), ("stimme", 2, False), ("solo", 3, False), ("voice", 3, False),
                ("right", 3, True)]
ACCOMPANIMENT_WORDS = [("backup", False), ("harmony", False), ("oohs", False), ("aahs", False), ("echo", False),
                       ("doubl", False), ("string", False), ("chord", False), ("pad", True), ("accomp", False)]


def holds(name, word, word_start):
    """Whether `name` holds `word`, where it counts: anywhere, or with no letter before it."""
    at = name.find(word)
    while at >= 0:
        if not word_start or at == 0 or not (ord("a") <= name[at - 1] <= ord("z")):
            return True
        at = name.find(word, at + 1)
    return False


def name_tier(name):
    folded = bytes(c + 32 if ord("A") <= c <= ord("Z") else c for c in (name or b""))
    if any(holds(folded, word.encode(), start) for word, start in ACCOMPANIMENT_WORDS):
        return 0
    return next((tier for word, tier, start in MELODY_WORDS if holds(folded, word.encode(), start)), 0)


class Figures:
    """What the suggestion weighs of one row with notes."""

    def __init__(self, index, row, changes):
        self.index = index
        self.row = row
        self.notes = len(row.notes)
        self.mean = Fraction(sum(row.notes), self.notes)
        self.span = row.last_end - row.first
        self.tier = name_tier(row.name)
        ticks = [0, 0, 0]  # during which none, one, more notes sound
        edges = sorted([(start, 1) for start, _, _ in row.spans] + [(end, -1) for _, end, _ in row.spans])
        sounding, at = 0, 0
        for tick, step in edges:
            ticks[min(sounding, 2)] += tick - at
            sounding, at = sounding + step, tick
        self.sounding, self.single = ticks[1] + ticks[2], ticks[1]
        starts = {}
        for start, _, _ in row.spans:
            starts[start] = starts.get(start, 0) + 1
        self.onsets, self.chords = len(starts), sum(1 for n in starts.values() if n > 1)
        program = program_at(changes.get(row.first_channel, []), row.first, row.track) & 0x7F
        self.left_out = 120 <= program <= 127 or len(set(row.notes)) < 3

    def line(self, most):
        return (10 * self.single >= 9 * self.sounding and 10 * self.chords < self.onsets and self.mean >= 55
                and 16 * self.notes >= most)


def program_changes(song):
    """Every program change not on channel 10, by channel: (tick, track, program) in file order."""
    changes = {}
    for index, track in enumerate(song.tracks):
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == "program_change" and msg.channel != DRUMS:
                changes.setdefault(msg.channel, []).append((now, index, msg.program))
    return changes


def program_at(changes, tick, track):
    """The latest at or before `tick`; of several at its tick the last of `track`, else the last; 0 for none."""
    before = [change for change in changes if change[0] <= tick]
    if not before:
        return 0
    latest = max(change[0] for change in before)
    at_latest = [change for change in before if change[0] == latest]
    own = [change for change in at_latest if change[1] == track]
    return (own or at_latest)[-1][2]


def melody_notes(row):
    """The row's notes as melody mode counts them, (start, end, note, order):
    a note-off ends the earliest sounding note of its key; a note-on right
    after a note-off of its key at its tick that ended no note, or only a
    grace note left out, is off-first, and makes no note when its key's next
    event is a note-on, a note-off with a note-on right after it at its
    tick, or none; else it lasts to that note-off. Notes that end where
    they start are none."""
    notes = []
    for (_, number), events in row.key_events.items():
        sounding = []
        ended_a_note = [False] * len(events)
        taken = [False] * len(events)
        for i, (tick, on, order) in enumerate(events):
            if not on:
                if taken[i] or not sounding:
                    continue
                note = sounding.pop(0)
                note[1] = tick
                ended_a_note[i] = True
                continue
            off_first = i > 0 and not events[i - 1][1] and events[i - 1][0] == tick and not ended_a_note[i - 1]
            if not off_first:
                note = [tick, row.chunk_end, number, order]
                sounding.append(note)
                notes.append(note)
                continue
            following = events[i + 1] if i + 1 < len(events) else None
            after = events[i + 2] if i + 2 < len(events) else None
            if following is not None and not following[1]:
                taken[i + 1] = True
            if following is None or following[1] or (after is not None and after[1] and after[0] == following[0]):
                continue
            ended_a_note[i + 1] = True
            notes.append([tick, following[0], number, order])
    return sorted((n for n in notes if n[1] > n[0]), key=lambda n: (n[0], n[3]))


def top_voice(notes, division):
    """Melody mode's tune of `notes`, (start, end, note) each to its end in the tune."""
    d = division or 1
    starting = {}
    for n in notes:
        starting[n[0]] = starting.get(n[0], 0) + 1
    candidates = []
    for start, end, number, _ in notes:
        if not candidates or candidates[-1][0] != start:
            candidates.append([start, end, number])
        elif number > candidates[-1][2]:
            candidates[-1] = [start, end, number]
        elif number == candidates[-1][2]:
            candidates[-1][1] = max(candidates[-1][1], end)
    kept, held_end = [], 0
    for i, (start, end, number) in enumerate(candidates):
        if kept:
            held = kept[-1]
            inside = held_end > start and held[2] > number and start - held[0] < 4 * d
            chord = starting[held[0]] >= 2 or starting[start] >= 2
            strummed = 32 * (start - held[0]) < d
            a_little = held_end < end <= held_end + 2 * d
            if inside and (end <= held_end or (chord and not strummed and a_little)):
                continue
            line = held[2] - 12
            sounding = sum(1 for n in notes if n[0] <= start < n[1])
            if number < line and sounding >= 2:
                if any(later[0] <= start + 4 * d and later[2] >= line for later in candidates[i + 1:]):
                    continue
            held[1] = min(held_end, start)
        kept.append([start, end, number])
        held_end = end
    return kept


def accompaniment(tune, spans):
    """Why the tune sounds like an accompaniment over the chunk's notes `spans`; None when it does not."""
    numbers = [n[2] for n in tune]
    if not numbers:
        return "h\x94chstens 2 T\x94ne"
    if sum(numbers) < 55 * len(numbers):
        return "tiefe Lage"
    if len(set(numbers)) < 3:
        return "h\x94chstens 2 T\x94ne"
    fifths = 0
    for start, _, number in tune:
        under = [note for s, e, note in spans if s <= start < e and note < number]
        fifths += bool(under) and max(under) == number - 7
    if 2 * fifths >= len(tune):
        return "Quintgriffe"
    moves = [abs(b - a) for a, b in zip(numbers, numbers[1:]) if b != a]
    steps = sum(1 for move in moves if move <= 2)
    repeats = sum(1 for i in range(3, len(numbers)) if numbers[i] == numbers[i - 3])
    if len(numbers) > 3 and 10 * steps < len(moves) and 10 * repeats >= 7 * (len(numbers) - 3):
        return "gebrochene Akkorde"
    return None


def silences(tune, song, shortest):
    """The stretches of at least `shortest` ticks of `song` (from, to) where no note of `tune` sounds."""
    if not tune:
        return [song]
    found, quiet = [], song[0]
    for start, end, _ in sorted(tune):
        if start - quiet >= shortest:
            found.append((quiet, start))
        quiet = max(quiet, end)
    if song[1] - quiet >= shortest:
        found.append((quiet, song[1]))
    return found


def fill_chunk(figures, ranked, tunes, song, changes, division):
    """The track that fills the suggested tune's silences, or None."""
    melody = tunes[ranked[0].index]
    share = sum(song_time(changes, end) - song_time(changes, start) for start, end, _ in melody)
    if 2 * share >= song_time(changes, song[1]) - song_time(changes, song[0]):
        return None
    quiet = silences(melody, song, 8 * (division or 1))
    for candidate in ranked[1:]:
        tune = tunes[candidate.index]
        if accompaniment(tune, candidate.row.spans):
            continue
        inside = [n for n in tune if any(start <= n[0] < end for start, end in quiet)]
        if not inside:
            continue
        name = bytes(c + 32 if ord("A") <= c <= ord("Z") else c for c in (candidate.row.name or b""))
        named = any(holds(name, word.encode(), start) for word, start in ACCOMPANIMENT_WORDS) or b"rhythm" in name
        return candidate if len({n[2] for n in inside}) >= 8 and not named else None
    return None


def ranking(figures):
    """Every row with notes, the melody first; and whether it came from neither a name nor a line."""
    ranked = []

    def place(rows, key):
        ranked.extend(sorted((f for f in rows if f not in ranked), key=key))

    by_span = lambda f: (-f.span, -f.mean, f.index)
    by_mean = lambda f: (-f.mean, f.index)
    for tier in (1, 2, 3):
        named = [f for f in figures if f.tier == tier]
        most = max((f.notes for f in named), default=0)
        place([f for f in named if 4 * f.notes >= most], by_span)
        place(named, by_span)
    counted = [f for f in figures if not f.left_out] or figures
    most = max((f.notes for f in counted), default=0)
    lines = [f for f in counted if f not in ranked and f.line(most)]
    longest = max((f.span for f in lines), default=0)
    place([f for f in lines if 2 * f.span >= longest], by_mean)
    place(lines, by_mean)
    by_quarter = not ranked
    place([f for f in counted if 4 * f.notes >= most], by_mean)
    place(figures, by_mean)
    return ranked, by_quarter


def suggestion(rows, programs, changes, clock, timing, division):
    """The lines under the table, up to the commands; `changes` are the tempo changes."""
    figures = [Figures(index, row, programs) for index, row in enumerate(rows) if row.notes]
    ranked, _ = ranking(figures)
    if not ranked:
        return [b"Melodie: keine Spur mit Noten."]
    melody = ranked[0]
    lines = [f"Melodie: Spur {melody.index}".encode()]
    if timing:
        song_time, first, last = timing
        part = song_time(melody.row.last_end) - song_time(melody.row.first)
        if 2 * part < song_time(last) - song_time(first):
            lines.append(f"Hinweis: Spur {melody.index} spielt nur {clock(melody.row.first)}-"
                         f"{clock(melody.row.last_end)} von {clock(first)}-{clock(last)}.".encode())
    tunes = {f.index: top_voice(melody_notes(f.row), division) for f in ranked}
    why = accompaniment(tunes[melody.index], melody.row.spans)
    if why:
        lines.append(f"Hinweis: Spur {melody.index} klingt nach Begleitung (".encode() + why.encode("latin-1") + b").")
    if len(ranked) > 1:
        lines.append(b"Auch m\x94glich: " + ", ".join(f"Spur {f.index}" for f in ranked[1:3]).encode())
    song = (min(f.row.first for f in figures), max(f.row.last_end for f in figures))
    fill = fill_chunk(figures, ranked, tunes, song, changes, division)
    if fill:
        lines.append(f"L\x81cken f\x81llt: Spur {fill.index}".encode("latin-1"))
    return lines


def main():
    song = mido.MidiFile(sys.argv[1])
    rows = [row for index, track in enumerate(song.tracks) for row in rows_of(track, index, song.type == 0)]
    changes = tempo_changes(song)
    tempos = [tempo for _, _, tempo in changes]
    count = sum(1 for before, after in zip(tempos, tempos[1:]) if after != before)
    firsts = [row.first for row in rows if row.notes]
    tempo = tempo_at(changes, min(firsts)) if firsts else (tempos[0] if tempos else DEFAULT_TEMPO)
    bpm = (120_000_000 + tempo) // (2 * tempo)
    chunks = "1 Spur" if len(rows) == 1 else f"{len(rows)} Spuren"
    division = song.ticks_per_beat
    smpte = division & 0x8000
    print(f"Typ {song.type}, {chunks}, {'SMPTE' if smpte else f'{division} Ticks je Viertel'}, Tempo {bpm} bpm"
          + (f", {count} Tempowechsel" if count else ""))

    def clock(tick):
        seconds = song_time(changes, tick) // (division * 1_000_000)
        return f"{seconds // 60}:{seconds % 60:02}"

    timed = division and not smpte
    for index, row in enumerate(rows):
        print(row.line(index, clock if timed else None))
    print()
    sys.stdout.flush()
    ends = [(row.first, row.last_end) for row in rows if row.notes]
    # The song's first note and the end of its last, by their times: a later
    # tick is never an earlier time.
    timing = (lambda tick: song_time(changes, tick), min(e[0] for e in ends), max(e[1] for e in ends)) \
        if timed and ends else None
    for line in suggestion(rows, program_changes(song), changes, clock, timing, division):
        sys.stdout.buffer.write(line + b"\n")


main()
