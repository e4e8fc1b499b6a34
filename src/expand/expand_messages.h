// The console texts of tonvalo-expand, in code page 437 like the converter's
// ("\x81" for ü, "\x84" for ä, "\xe1" for ß).
#pragma once

#include "expand/expand_reading.h"

inline constexpr const char msg_expand_usage[] =
    "Syntax: tonvalo-expand EINGABE AUSGABE\n\n"
    "Schreibt die MIDI-Datei EINGABE als AUSGABE neu, so wie TONVALO sie liest:\n"
    "jedes Ereignis mit seinem Statusbyte (running status ausgeschrieben),\n"
    "Note-ons mit Anschlag 0 als Note-offs, F7-Pakete als SysEx, eine Datei vom\n"
    "Typ 0 als Typ 1 mit einer Spur je Kanal. Alles andere wird unver\x84ndert kopiert.\n"
    "Ein Pfad - steht f\x81r die Standardeingabe oder -ausgabe.\n";
inline constexpr const char msg_expand_same_file[] = "Fehler: '%s' ist zugleich die Eingabedatei.\n";
// The reasons of a damaged file, behind its name and the byte offset.
inline constexpr const char msg_expand_not_midi[] = "keine MIDI-Datei";
inline constexpr const char msg_expand_short_header[] = "der Kopfchunk ist k\x81rzer als 6 Bytes";
inline constexpr const char msg_expand_chunk_past_end[] = "der Chunk reicht \x81" "ber das Dateiende hinaus";
inline constexpr const char msg_expand_no_status[] = "Datenbyte ohne laufenden Status";
inline constexpr const char msg_expand_cut_off[] = "das Ereignis reicht \x81" "ber das Ende des Chunks hinaus";
inline constexpr const char msg_expand_chunk_too_large[] = "der Chunk wird f\x81r sein L\x84ngenfeld zu gro\xe1";
inline constexpr const char msg_expand_too_many_chunks[] = "die Spuren werden f\x81r den Kopfchunk zu viele";
// The report of a copy: the status bytes always, then what else was done, then ".\n".
inline constexpr const char msg_expand_done[] = "%s -> %s: %llu Statusbytes erg\x84nzt";
inline constexpr const char msg_expand_note_offs[] = ", %llu Note-ons mit Anschlag 0 als Note-offs";
inline constexpr const char msg_expand_packets[] = ", %llu F7-Pakete als SysEx";
inline constexpr const char msg_expand_split[] = ", Typ 0 in %u Spuren aufgeteilt";
inline constexpr const char msg_expand_header_trimmed[] = ", Kopfchunk auf 6 Bytes gek\x81rzt";

// Returns the reason that names `error`, as the expander and tonvalo-info say it.
inline const char* expand_error_text(ExpandError error) {
    switch (error) {
    case ExpandError::not_midi: return msg_expand_not_midi;
    case ExpandError::short_header: return msg_expand_short_header;
    case ExpandError::chunk_past_end: return msg_expand_chunk_past_end;
    case ExpandError::no_status: return msg_expand_no_status;
    case ExpandError::cut_off: return msg_expand_cut_off;
    case ExpandError::chunk_too_large: return msg_expand_chunk_too_large;
    case ExpandError::too_many_chunks: return msg_expand_too_many_chunks;
    case ExpandError::none: break;
    }
    return "";
}
