// The console texts of a run, in code page 437 like every text of the
// programs ("\x81" for ü, "\x94" for ö, "\x84" for ä; see console/messages.h).
#pragma once

#include "console/messages.h"

inline constexpr const char msg_banner[] = "TONVALO Version 1.0 - Konverter MIDI nach SND\n\n";
// The usage text is split after \x81 in the last line because a hexadecimal escape takes in every
// hex digit behind it: unsplit, the "c" of "cken" would become part of the escape. "L\x84nge"
// needs no split, since "n" is no hex digit.
inline constexpr const char msg_usage[] =
    "Syntax: TONVALO -i midifile [options]\n\n"
    "Options:\n"
    "  -o sndfile\n"
    "  -t track    (auszulesende Spur)\n"
    "  -v          (Diagnose)\n"
    "  -p maxpause (Maximale Pausenl\x84nge)\n"
    "  -d          (bei Mehrfachnoten wird bei Note on geschrieben)\n"
    "  -m          (Melodie: Oberstimme in voller L\x84nge)\n"
    "  -f spuren   (mit -m: L\x81" "cken aus diesen Spuren f\x81llen)\n";
// Split after \x94 for the same reason: "ff" would otherwise be read as two more digits of the
// escape.
inline constexpr const char msg_cannot_open[] = "Fehler: kann '%s' nicht \x94" "ffnen.\n";
inline constexpr const char msg_cannot_write[] = "Fehler: kann '%s' nicht schreiben.\n";
// The range named here has to stay in step with the test of max_pause in parse_options.
inline constexpr const char msg_bad_max_pause[] =
    "Fehler: max. Pause ung\x81ltig. G\x81ltige Werte 0-64, 65=keine Pause\n";
inline constexpr const char msg_not_midi[] = "Fehler: '%s' ist keine MIDI-Datei.\n";
inline constexpr const char msg_only_format_1[] = "Fehler: nur Typ 1 MIDI-Dateien werden unterst\x81tzt.\n\n";
inline constexpr const char msg_incomplete[] = "Fehler: '%s' ist unvollst\x84ndig.\n";
// Takes an unsigned long first and the file name second, the reverse of the order a reader may
// expect from the other errors.
inline constexpr const char msg_no_memory[] = "Fehler: kein Speicher f\x81r %lu Bytes in '%s'.\n";

inline constexpr const char msg_input_line[] = "MIDI-File:     %s\n";
inline constexpr const char msg_output_line[] = "SND-File:      %s\n";
inline constexpr const char msg_track_line[] = "Convert Track: %d\n";
// The widths are minimums: a track above 99 or a length above 9999 makes the rule longer rather
// than being cut.
inline constexpr const char msg_chunk_rule[] = "--- (Track %2u: %4lu Bytes) ----------------------------------\n";
inline constexpr const char msg_chunk_line[] = "\nTrack %2u: %4lu Bytes\n";
inline constexpr const char msg_closing_rule[] = "-------------------------------------------------------------\n";
inline constexpr const char msg_finished[] = "\nProgramm beendet\n\n";
