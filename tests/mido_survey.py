#!/usr/bin/env python3
"""What mido, another MIDI reader, reads from a MIDI file, laid out as
tonvalo-info lays it out, for the test that compares the two:

    mido_survey.py MIDI-FILE

The first line is the report's line of figures (format, chunks, division,
tempo, tempo changes). Then comes a line for every chunk of tonvalo-expand's
copy (a format-0 track split by channel: its events on no channel first,
then a chunk per channel used, ascending), with three fields separated by
tabs: the row up to its name (index, channels, notes, range, the most at
once), the bytes of its name in hexadecimal, and its first program change
not on channel 10 (-1 for none)."""
import sys

import mido

NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
DRUMS = 9  # MIDI channel 10


def snd_note(note):
    return f"O{note // 12 - 1}{NOTE_NAMES[note % 12]}"


class Row:
    """One chunk of the copy, message by message."""

    def __init__(self, name=None):
        self.name = name
        self.channels = set()
        self.notes = []
        self.sounding = {}  # (channel, note) -> how many sound
        self.now = 0
        self.most = 0
        self.program = -1

    def take(self, msg):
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
                self.now += 1
                self.most = max(self.most, self.now)
        elif msg.type in ("note_on", "note_off"):
            key = (msg.channel, msg.note)
            if self.sounding.get(key, 0) > 0:
                self.sounding[key] -= 1
                self.now -= 1
        elif msg.type == "program_change" and msg.channel != DRUMS and self.program < 0:
            self.program = msg.program

    def line(self, index):
        channels = ",".join(str(c + 1) for c in sorted(self.channels)) or "-"
        notes = f"{snd_note(min(self.notes))}-{snd_note(max(self.notes))}" if self.notes else "-"
        figures = f"{index:4}  {channels:<6}  {len(self.notes):5}  {notes:<8}  {self.most:8}"
        return f"{figures}\t{(self.name or b'').hex()}\t{self.program}"


def rows_of(track, split):
    if not split:
        row = Row()
        for msg in track:
            row.take(msg)
        return [row]
    rows = {None: Row()}
    for msg in track:
        channel = getattr(msg, "channel", None)
        if channel is not None and channel not in rows:
            rows[channel] = Row(f"Kanal {channel + 1}".encode())
        rows[channel].take(msg)
    return [rows[None]] + [rows[c] for c in sorted(c for c in rows if c is not None)]


def main():
    song = mido.MidiFile(sys.argv[1])
    rows = [row for track in song.tracks for row in rows_of(track, song.type == 0)]
    tempos = [msg.tempo for track in song.tracks for msg in track if msg.type == "set_tempo" and msg.tempo > 0]
    changes = sum(1 for before, after in zip(tempos, tempos[1:]) if after != before)
    bpm = (120_000_000 + tempos[0]) // (2 * tempos[0]) if tempos else 120
    chunks = "1 Spur" if len(rows) == 1 else f"{len(rows)} Spuren"
    division = "SMPTE" if song.ticks_per_beat & 0x8000 else f"{song.ticks_per_beat} Ticks je Viertel"
    print(f"Typ {song.type}, {chunks}, {division}, Tempo {bpm} bpm" + (f", {changes} Tempowechsel" if changes else ""))
    for index, row in enumerate(rows):
        print(row.line(index))


main()
