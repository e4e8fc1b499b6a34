#!/usr/bin/env python3
"""Writes the bundled example: a format-1 MIDI file with a tempo track, a
melody (the children's song "Alle meine Entchen") and a chord track whose
chords are played as arpeggios, so that chord mode (-d) shows its difference."""
import struct
import sys

from midi_bytes import chunk, meta, varlen

DIVISION = 96  # ticks per quarter note


def notes(channel, melody):
    """melody: (note or None for a rest, length in ticks) pairs, one voice."""
    out, wait = b"", 0
    for note, length in melody:
        if note is None:
            wait += length
            continue
        out += varlen(wait) + bytes([0x90 | channel, note, 0x60])
        out += varlen(length) + bytes([0x80 | channel, note, 0x40])
        wait = 0
    return out


def chords(channel, chord_list, step):
    """chord_list: (notes, length) pairs; the notes of a chord come in one
    after another, `step` ticks apart, as in an arpeggio, and end together."""
    out = b""
    for chord, length in chord_list:
        for i, note in enumerate(chord):
            out += varlen(0 if i == 0 else step) + bytes([0x90 | channel, note, 0x50])
        for i, note in enumerate(chord):
            out += varlen(length - step * (len(chord) - 1) if i == 0 else 0) + bytes([0x80 | channel, note, 0x40])
    return out


END = meta(0x2F, b"")
q, e, h = DIVISION, DIVISION // 2, DIVISION * 2
C4, D4, E4, F4, G4, A4 = 60, 62, 64, 65, 67, 69

tempo = (meta(0x02, b"Beispiel des TONVALO-Projekts")
         + meta(0x03, b"Tempo")
         + meta(0x58, bytes([4, 2, 24, 8]))
         + meta(0x59, bytes([0, 0]))
         + meta(0x51, struct.pack(">I", 500000)[1:])
         + END)

melody = (meta(0x03, b"Alle meine Entchen")
          + meta(0x04, "Flöte".encode("utf-8"))  # as a UTF-8 terminal shows it
          + bytes([0x00, 0xC0, 73])
          + notes(0, [(C4, e), (D4, e), (E4, e), (F4, e), (G4, q), (G4, q),
                      (A4, e), (A4, e), (A4, e), (A4, e), (G4, h),
                      (None, q),
                      (A4, e), (A4, e), (A4, e), (A4, e), (G4, h),
                      (F4, e), (F4, e), (F4, e), (F4, e), (E4, q), (E4, q),
                      (D4, e), (D4, e), (D4, e), (D4, e), (C4, h)])
          + END)

accompaniment = (meta(0x03, b"Begleitung")
                 + bytes([0x00, 0xC1, 0])
                 + chords(1, [((48, 52, 55), h), ((48, 52, 55), h), ((53, 57, 60), h),
                              ((48, 52, 55), h), ((53, 57, 60), h), ((48, 52, 55), h),
                              ((43, 47, 50), h), ((48, 52, 55), h)], e // 2)
                 + END)

tracks = [tempo, melody, accompaniment]
song = struct.pack(">4sIHHH", b"MThd", 6, 1, len(tracks), DIVISION)
song += b"".join(chunk(b"MTrk", t) for t in tracks)
with open(sys.argv[1] if len(sys.argv) > 1 else "entchen.mid", "wb") as f:
    f.write(song)
