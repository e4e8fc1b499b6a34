#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into the folder named on the command line:
small valid MIDI files that together use every feature the program reads, and
cut-off copies of each of them."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
from midi_bytes import chunk, meta, varlen  # noqa: E402


def event(delta, *data):
    return varlen(delta) + bytes(data)


def sysex(data, status=0xF0, delta=0):
    return varlen(delta) + bytes([status]) + varlen(len(data)) + data


def song(chunks, fmt=1, division=96, count=None):
    count = len(chunks) if count is None else count
    return struct.pack(">4sIHHH", b"MThd", 6, fmt, count, division) + b"".join(chunks)


END = meta(0x2F, b"")


def tune(channel, notes, length=96, rest=0):
    """One voice: each note starts `rest` ticks after the last one ended."""
    out = b""
    for note in notes:
        out += event(rest, 0x90 | channel, note, 0x60) + event(length, 0x80 | channel, note, 0x40)
    return out


def chord(channel, notes, length):
    out = b"".join(event(0, 0x90 | channel, n, 0x50) for n in notes)
    return out + b"".join(event(length if i == 0 else 0, 0x80 | channel, n, 0) for i, n in enumerate(notes))


def every_meta():
    return (meta(0x00, b"\x00\x01") + meta(0x01, b"Text") + meta(0x02, b"(c) Seed")
            + meta(0x03, b"Track") + meta(0x04, b"Fl\x94te") + meta(0x05, b"la")
            + meta(0x06, b"Marker") + meta(0x07, b"Cue") + meta(0x20, b"\x00")
            + meta(0x21, b"\x00") + meta(0x51, b"\x07\xa1\x20") + meta(0x51, b"\x00\x00\x00")
            + meta(0x54, b"\x60\x00\x00\x00\x00") + meta(0x58, b"\x04\x02\x18\x08")
            + meta(0x58, b"\x03\x1f\x18\x08") + meta(0x59, b"\x00\x00") + meta(0x59, b"\xfd\x01")
            + meta(0x7F, b"\x00\x20\x29") + meta(0x09, b"odd") + meta(0x60, b"") + END)


def every_channel_event():
    events = b""
    for ch in (0, 9, 15):
        events += (event(0, 0x90 | ch, 60, 100) + event(48, 0x80 | ch, 60, 64)
                   + event(0, 0xA0 | ch, 60, 10) + event(0, 0xB0 | ch, 7, 100)
                   + event(0, 0xC0 | ch, 5) + event(0, 0xD0 | ch, 20)
                   + event(0, 0xE0 | ch, 0x00, 0x40))
    events += event(0, 0xF2, 0x10, 0x20) + event(0, 0xF3, 3)
    events += b"".join(event(0, s) for s in (0xF1, 0xF4, 0xF5, 0xF6, 0xF8, 0xFA, 0xFC, 0xFE))
    events += event(0, 0x3C, 0x40)  # data bytes where a status byte belongs
    events += sysex(b"\x7e\x7f\x09\x01\xf7") + sysex(b"\x43\x12", status=0xF7)
    return events + END


def seeds():
    melody = meta(0x03, b"Melodie") + tune(0, [60, 62, 64, 65, 67, 67, 48, 84], 48, 0) + END
    rests = tune(0, [60, 72, 36, 127, 0], 96, 24) + tune(1, [61, 70], 200, 500) + END
    chords = (chord(1, [48, 52, 55], 192) + chord(1, [53, 57, 60, 64], 96)
              + event(0, 0x90, 60, 90) + event(24, 0x90, 64, 90) + event(24, 0x80, 60, 0)
              + event(24, 0x80, 64, 0) + chord(2, list(range(40, 60)), 48) + END)
    tempo = meta(0x02, b"Seed") + meta(0x51, b"\x07\xa1\x20") + meta(0x58, b"\x04\x02\x18\x08") + END
    yield "every_feature", song([chunk(b"MTrk", tempo), chunk(b"MTrk", melody),
                                  chunk(b"MTrk", chords), chunk(b"XFIH", b"\x01\x02\x03"),
                                  chunk(b"MTrk", rests), chunk(b"MTrk", every_meta()),
                                  chunk(b"MTrk", every_channel_event())])
    yield "notes", song([chunk(b"MTrk", tempo), chunk(b"MTrk", melody)])
    yield "chords", song([chunk(b"MTrk", END), chunk(b"MTrk", chords), chunk(b"MTrk", chords)])
    yield "rests", song([chunk(b"MTrk", rests), chunk(b"MTrk", rests)], division=480)
    yield "meta", song([chunk(b"MTrk", every_meta()), chunk(b"MTrk", every_meta())])
    yield "channel_events", song([chunk(b"MTrk", END), chunk(b"MTrk", every_channel_event())])
    yield "other_chunks", song([chunk(b"MTrk", END), chunk(b"abcd", b""), chunk(b"MTrk", melody),
                                 chunk(b"MThd", b"\x00\x01\x00\x01\x00\x60")])
    yield "long_deltas", song([chunk(b"MTrk", tune(0, [60, 64], 0x0FFFFFFF, 0x7FFFFFF)
                                      + event(0, 0x90, 60, 1) + b"\x8f\xff\xff\xff\x7f\x80\x3c\x00"
                                      + END)] * 2)
    # Melody mode: tempo changes in several chunks, two at one time and one of
    # 0; a converted chunk whose first tempo comes after its first notes, with
    # chords, drums and a note left sounding.
    tempo_map = (meta(0x51, b"\x07\xa1\x20") + event(96, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90)
                 + meta(0x51, b"\x0f\x42\x40") + meta(0x51, b"\x00\x00\x00") + END)
    late_tempo = (chord(0, [60, 64, 67], 48) + event(0, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90) + chord(9, [36, 81], 24)
                  + tune(1, [72, 48], 60, 12) + event(0, 0x90, 84, 80) + END)
    yield "tempo_map", song([chunk(b"MTrk", tempo_map), chunk(b"MTrk", late_tempo), chunk(b"MTrk", late_tempo)])
    yield "late_tempo", song([chunk(b"MTrk", END), chunk(b"MTrk", late_tempo)])
    # Melody mode: a bass under a line that moves on, a key struck again, and
    # a grace note written as a note-off and a note-on of its key.
    grace = event(0, 0x80, 81, 0) + event(0, 0x90, 81, 90)
    line = (event(0, 0x90, 48, 70) + tune(1, [76, 62, 74], 96, 0) + event(0, 0x80, 48, 0)
            + tune(1, [67, 67, 67], 96, 0) + grace + tune(1, [79, 77], 96, 0) + END)
    yield "line_and_grace", song([chunk(b"MTrk", END), chunk(b"MTrk", line)])
    yield "division_0", song([chunk(b"MTrk", END), chunk(b"MTrk", melody)], division=0)
    yield "division_smpte", song([chunk(b"MTrk", END), chunk(b"MTrk", chords)], division=0xE728)
    yield "no_chunks", song([], count=0)
    yield "more_announced", song([chunk(b"MTrk", melody)], count=5)
    yield "format_0", song([chunk(b"MTrk", melody)], fmt=0)
    yield "format_2", song([chunk(b"MTrk", melody)], fmt=2)
    yield "long_header", (struct.pack(">4sIHHH", b"MThd", 8, 1, 2, 96) + b"\x00\x00"
                          + chunk(b"MTrk", melody))
    yield "too_long_chunk", song([b"MTrk" + struct.pack(">I", 0x7FFFFFFF) + melody])
    yield "empty_chunks", song([chunk(b"MTrk", b""), chunk(b"MTrk", b""), chunk(b"\0\0\0\0", b"")])
    yield "not_midi", b"RIFF\x00\x00\x00\x04WAVE"
    # What sequencers write, for the expander: running status, note-ons of
    # velocity 0 as note-offs, format 0 with several channels, 0xF7 packets.
    running = (event(0, 0x90, 60, 100) + event(48, 60, 0) + event(0, 62, 100) + event(48, 62, 0)
               + event(0, 0xB0, 7, 100) + event(0, 10, 64) + meta(0x01, b"x") + event(0, 64, 90)
               + sysex(b"\x43\x12", status=0xF7) + event(24, 64, 0) + END)
    yield "running_status", song([chunk(b"MTrk", tempo), chunk(b"MTrk", running)])
    mixed = (meta(0x03, b"Typ 0") + event(0, 0x90, 60, 90) + event(0, 0x99, 36, 90) + event(0, 0xC2, 5)
             + event(24, 0x92, 64, 80) + event(24, 0x99, 36, 0) + event(0, 0x80, 60, 0) + event(0, 64, 0)
             + sysex(b"\x7e\x00", status=0xF7) + END)
    yield "format_0_channels", song([chunk(b"MTrk", mixed)], fmt=0)
    yield "long_header_running", (struct.pack(">4sIHHH", b"MThd", 10, 0, 1, 96) + b"\x00\x01\x02\x03"
                                  + chunk(b"MTrk", running))
    # tonvalo-info's choice: name tiers, lines of several spans, a line of
    # sound effects by a later track's program change, a repeated note,
    # chords; without the names; and in one track of format 0.
    named = meta(0x03, b"Lead Vocal") + tune(0, [60, 62, 64], 48)
    support = meta(0x03, b"Solo") + tune(1, [64, 65, 67, 69], 96, 96)
    voices = [tune(2, [72, 74, 76], 24), tune(3, [115, 118, 121, 124], 48), tune(4, [50] * 8, 48),
              chord(5, [48, 52, 55], 192) + chord(5, [50, 53, 57], 192)]
    programs = event(0, 0xC3, 125) + event(48, 0xC4, 14) + event(0, 0xC3, 1)
    yield "candidates", song([chunk(b"MTrk", t + END) for t in [named, support] + voices + [programs]])
    yield "unnamed_candidates", song([chunk(b"MTrk", t + END) for t in [tune(0, [60, 62, 64], 48)] + voices
                                      + [programs]])
    yield "candidates_format_0", song([chunk(b"MTrk", programs + named + support + b"".join(voices) + END)], fmt=0)


def cut_points(data):
    """Ends inside the header, inside the id, the length and the first bytes
    of every chunk's data, and spread over the rest."""
    size = len(data)
    points = {3, 10, 14, 17, 21, 22, 23, 25}
    points.update(range(26, size, max(1, size // 12)))
    at = 8 + struct.unpack(">I", data[4:8])[0] if size >= 8 else size
    while at + 8 <= size:
        points.update({at + 2, at + 6, at + 8, at + 9})
        at += 8 + struct.unpack(">I", data[at + 4:at + 8])[0]
    return sorted(p for p in points if p < size)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name + ".mid"), "wb") as f:
            f.write(data)
        for point in cut_points(data):
            with open(os.path.join(folder, "%s_cut%d.mid" % (name, point)), "wb") as f:
                f.write(data[:point])


main()
