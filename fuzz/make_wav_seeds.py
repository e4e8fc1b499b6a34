#!/usr/bin/env python3
"""Writes the seed corpus of the tonvalo-wav fuzzer into the folder named on
the command line: SND files that together use every token, number form and
kind of whitespace, and one file for each kind of error."""
import os
import sys

GOOD = {
    "entchen": "K1MN O4L32CDEFL1GGL32AAAAL1GP0L32AAAAL1GL32FFFFL1EEL32DDDDL1C",
    "empty": "K1MN ",
    "every_name": "K1MN CC#DD#EFF#GG#AA#B",
    "octaves": "K1MN O-1CO0CO9BO10EO10FO20B",
    "lengths": "K1MN L1CL2DL32EL48FL63GL64A",
    "pauses": "K1MN P0P1P32P48P63P64C",
    "number_forms": "K1MN O-0L032P00C",
    "whitespace": "K1MN O4 L32\tC\r\nD \n",
    "converter_chords": "K1MN O4L1CEGL32CL32EO5L32CL32C",
}
BAD = {
    "no_header": "K1MN",
    "lower_case": "K1MN O4c",
    "digit_after_note": "K1MN C4",
    "e_sharp": "K1MN E#",
    "no_number": "K1MN O",
    "minus_alone": "K1MN L-C",
    "octave_range": "K1MN O21C",
    "length_range": "K1MN L65C",
    "pause_range": "K1MN P-1",
    "long_digits": "K1MN L99999999999999999999999999C",
    "form_feed": "K1MN C\fD",
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, text in {**GOOD, **BAD}.items():
        with open(os.path.join(folder, name + ".snd"), "wb") as f:
            f.write(text.encode("latin-1"))


main()
