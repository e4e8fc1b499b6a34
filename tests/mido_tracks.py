#!/usr/bin/env python3
"""Every message of every track of the MIDI files named, as mido, another
MIDI reader, reads them, for the tests that compare a copy with the file:

    mido_tracks.py MIDI-FILE...

For each file a line "file" and its name, then for each track a line
"track" and a line for every message as mido writes it; a file that mido
cannot read gets the line "error" and the reason instead of its tracks."""
import sys

import mido


def main():
    for path in sys.argv[1:]:
        print(f"file {path}")
        try:
            tracks = mido.MidiFile(path).tracks
        except Exception as error:  # noqa: BLE001 - any failure to read is the finding
            print(f"error {type(error).__name__} {error}")
            continue
        for track in tracks:
            print("track")
            for message in track:
                print(message)


if __name__ == "__main__":
    main()
