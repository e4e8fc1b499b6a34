// The console texts of tonvalo-expand, in code page 437 like the converter's
// ("\x81" for ü, "\x84" for ä).
#pragma once

inline constexpr const char msg_expand_usage[] =
    "Syntax: tonvalo-expand EINGABE AUSGABE\n\n"
    "Schreibt die MIDI-Datei EINGABE als AUSGABE neu, so wie TONVALO sie liest:\n"
    "jedes Ereignis mit seinem Statusbyte (running status ausgeschrieben),\n"
    "Note-ons mit Anschlag 0 als Note-offs, F7-Pakete als SysEx, eine Datei vom\n"
    "Typ 0 als Typ 1 mit einer Spur je Kanal. Alles andere wird unver\x84ndert kopiert.\n"
    "Ein Pfad - steht f\x81r die Standardeingabe oder -ausgabe.\n";
// The report of a copy: the status bytes always, then what else was done, then ".\n".
inline constexpr const char msg_expand_done[] = "%s -> %s: %llu Statusbytes erg\x84nzt";
inline constexpr const char msg_expand_note_offs[] = ", %llu Note-ons mit Anschlag 0 als Note-offs";
inline constexpr const char msg_expand_packets[] = ", %llu F7-Pakete als SysEx";
inline constexpr const char msg_expand_split[] = ", Typ 0 in %u Spuren aufgeteilt";
inline constexpr const char msg_expand_header_trimmed[] = ", Kopfchunk auf 6 Bytes gek\x81rzt";
// The chunk count of the file's header, and the chunks the file holds.
inline constexpr const char msg_expand_count_mended[] = ", Spurenzahl im Kopf %u statt %llu berichtigt";
inline constexpr const char msg_expand_cut[] = ", nur die ersten 65535 Spuren kopiert";
// The line behind the report of a file that ends inside a chunk: where it ends (read_errors.h).
inline constexpr const char msg_expand_file_ends[] = "Hinweis: %s; die Kopie endet mit dem letzten ganzen Ereignis.\n";
