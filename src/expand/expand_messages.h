// The console texts of tonvalo-expand, in code page 437 like the converter's.
#pragma once

inline constexpr const char msg_expand_usage[] =
    "Syntax: tonvalo-expand EINGABE AUSGABE\n\n"
    "Schreibt die MIDI-Datei EINGABE als AUSGABE neu, jedes Ereignis mit seinem\n"
    "Statusbyte: Ereignisse mit laufendem Status (running status) erhalten das\n"
    "Statusbyte, das f\x81r sie gilt. Alles andere wird unver\x84ndert kopiert.\n";
inline constexpr const char msg_expand_cannot_read[] = "Fehler: kann '%s' nicht lesen.\n";
inline constexpr const char msg_expand_same_file[] = "Fehler: '%s' ist zugleich die Eingabedatei.\n";
inline constexpr const char msg_expand_no_memory[] = "Fehler: kein Speicher f\x81r '%s'.\n";
// The file, the byte offset and one of the reasons below.
inline constexpr const char msg_expand_at[] = "Fehler: '%s', Byte %zu: %s.\n";
inline constexpr const char msg_expand_not_midi[] = "keine MIDI-Datei";
inline constexpr const char msg_expand_chunk_past_end[] = "der Chunk reicht \x81" "ber das Dateiende hinaus";
inline constexpr const char msg_expand_no_status[] = "Datenbyte ohne laufenden Status";
inline constexpr const char msg_expand_cut_off[] = "das Ereignis reicht \x81" "ber das Ende des Chunks hinaus";
inline constexpr const char msg_expand_chunk_too_large[] = "der Chunk wird f\x81r sein L\x84ngenfeld zu gro\xe1";
inline constexpr const char msg_expand_done[] = "%s -> %s: %llu Statusbytes erg\x84nzt.\n";
