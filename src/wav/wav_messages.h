// The console texts of tonvalo-wav. The console speaks code page 437, like the
// converter's: umlauts are written as its bytes ("\x81" for ü, "\x84" for ä,
// "\x94" for ö, "\xe1" for ß), never as UTF-8.
#pragma once

inline constexpr const char msg_wav_usage[] =
    "Syntax: tonvalo-wav [-b TEMPO] SND-DATEI WAV-DATEI\n\n"
    "Spielt die Melodie der SND-DATEI als Rechteckton und schreibt sie als\n"
    "WAV-DATEI (16 Bit, mono, 44100 Hz).\n"
    "  -b TEMPO  Viertelnoten pro Minute, 4 bis 1000 (ohne -b: 120)\n"
    "Ein Pfad - steht f\x81r die Standardeingabe oder -ausgabe.\n";
// The slowest and the fastest tempo.
inline constexpr const char msg_wav_bad_tempo[] = "Fehler: Tempo fehlt oder ist ung\x81ltig. G\x81ltige Werte %u-%u\n\n";
inline constexpr const char msg_wav_too_long[] = "Fehler: '%s' dauert bei Tempo %u zu lange f\x81r eine WAV-Datei.\n";
// The reasons of a damaged file, behind its name and the byte offset.
inline constexpr const char msg_wav_not_snd[] = "keine SND-Datei, sie beginnt nicht mit 'K1MN '";
inline constexpr const char msg_wav_unknown_character[] = "unbekanntes Zeichen";
inline constexpr const char msg_wav_no_number[] = "O, L oder P ohne Zahl";
inline constexpr const char msg_wav_octave_out_of_range[] = "Oktave au\xe1" "erhalb von -1 bis 20";
inline constexpr const char msg_wav_length_out_of_range[] = "L\x84nge au\xe1" "erhalb von 1 bis 64";
inline constexpr const char msg_wav_pause_out_of_range[] = "Pause au\xe1" "erhalb von 0 bis 64";
// The input, the output, the notes and the length in seconds with one decimal: "12,5 s".
inline constexpr const char msg_wav_done[] = "%s -> %s: %zu Noten, %llu,%llu s.\n";
