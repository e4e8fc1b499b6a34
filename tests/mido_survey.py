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
notes play, the bytes of its name in hexadecimal, and its first program
change not on channel 10 (-1 for none).

Times are worked out here from lists, apart from tonvalo-info's one pass:
every Set Tempo of every track, each at its tick in its own track; of
several at one tick the one met last; before the first, the first met."""
import sys

import mido

NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
DRUMS = 9  # MIDI channel 10
DEFAULT_TEMPO = 500_000


def snd_note(note):
    return f"O{note // 12 - 1}{NOTE_NAMES[note % 12]}"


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

    def __init__(self, name=None):
        self.name = name
        self.channels = set()
        self.notes = []
        self.sounding = {}  # (channel, note) -> how many sound
        self.at_once = 0
        self.most = 0
        self.program = -1
        self.first = None  # the tick of the first note-on
        self.last_end = None  # the tick where the note that ends last ends

    def take(self, msg, now):
        if not hasattr(msg, "channel"):
            if msg.type == "track_name" and self.name is None:
                self.name = msg.name.encode("latin1")
            return
        self.channels.add(msg.channel)
        if msg.type == "note_on" and msg.velocity > 0:
            if msg.channel != DRUMS:
                key = (msg.channel, msg.note)
                self.notes.append(msg.note)
                self.sounding[key] = self.sounding.get(key, 0) + 1
                self.at_once += 1
                self.most = max(self.most, self.at_once)
                if self.first is None:
                    self.first = now
        elif msg.type in ("note_on", "note_off"):
            key = (msg.channel, msg.note)
            if self.sounding.get(key, 0) > 0:
                self.sounding[key] -= 1
                self.at_once -= 1
                self.last_end = now
        elif msg.type == "program_change" and msg.channel != DRUMS and self.program < 0:
            self.program = msg.program

    def end(self, now):
        """The chunk ends at `now`: the notes still sounding end there."""
        if self.at_once > 0:
            self.last_end = now

    def line(self, index, clock):
        notes = f"{snd_note(min(self.notes))}-{snd_note(max(self.notes))}" if self.notes else "-"
        figures = f"{index:4}  {channels_text(self.channels):<6}  {len(self.notes):5}  {notes:<8}  {self.most:8}"
        time = f"{clock(self.first)}-{clock(self.last_end)}" if self.notes and clock else "-"
        return f"{figures}\t{time}\t{(self.name or b'').hex()}\t{self.program}"


def rows_of(track, split):
    rows = {None: Row()}
    now = 0
    for msg in track:
        now += msg.time
        channel = getattr(msg, "channel", None) if split else None
        if channel is not None and channel not in rows:
            rows[channel] = Row(f"Kanal {channel + 1}".encode())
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


def main():
    song = mido.MidiFile(sys.argv[1])
    rows = [row for track in song.tracks for row in rows_of(track, song.type == 0)]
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

    for index, row in enumerate(rows):
        print(row.line(index, clock if division and not smpte else None))


main()
