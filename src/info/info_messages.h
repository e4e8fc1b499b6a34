// The console texts of tonvalo-info, in code page 437 like the other
// programs' ("\x84" for ä, "\x81" for ü).
#pragma once

inline constexpr const char msg_info_usage[] =
    "Syntax: tonvalo-info [-c] MIDI-DATEI\n"
    "        tonvalo-info -x [-j N] MIDI-DATEI...\n\n"
    "Zeigt, was die MIDI-DATEI (\"-\": die Standardeingabe) enth\x84lt: Typ, Tempo und\n"
    "je Spur die Kan\x84le, die Noten, ihren Umfang, wie viele zugleich klingen, wann\n"
    "sie spielen, und den Namen; dazu die Spur, die wohl die Melodie tr\x84gt, und die\n"
    "Befehle, die sie als SND-Datei und zum Anh\x94ren als WAV-Datei schreiben.\n"
    "  -c  nur die Befehle, einer je Zeile (tonvalo-info -c MIDI-DATEI | sh)\n"
    "  -x  f\x81hrt die Befehle jeder MIDI-DATEI aus, eine Datei je Kern zugleich\n"
    "  -j  mit -x: N Dateien zugleich\n";
// The most songs at once.
inline constexpr const char msg_info_bad_jobs[] = "Fehler: -j braucht eine Zahl von 1 bis %u.\n\n";
inline constexpr const char msg_info_file[] = "MIDI-Datei: %s\n";
// The second line: format and chunks, the division, the tempo, its changes.
inline constexpr const char msg_info_one_chunk[] = "Typ %u, 1 Spur, ";
inline constexpr const char msg_info_chunks[] = "Typ %u, %zu Spuren, ";
inline constexpr const char msg_info_division[] = "%u Ticks je Viertel";
inline constexpr const char msg_info_smpte[] = "SMPTE";
inline constexpr const char msg_info_tempo[] = ", Tempo %llu bpm";
inline constexpr const char msg_info_tempo_changes[] = ", %llu Tempowechsel";
// The third line: what tonvalo-expand's copy changes, the reasons separated by ", ".
inline constexpr const char msg_info_needs_expand[] = "Braucht tonvalo-expand: ";
inline constexpr const char msg_info_running_status[] = "running status";
inline constexpr const char msg_info_silent_note_ons[] = "Note-ons mit Anschlag 0";
inline constexpr const char msg_info_format_0[] = "Typ 0";
inline constexpr const char msg_info_packets[] = "F7-Pakete";
inline constexpr const char msg_info_long_header[] = "Kopfchunk l\x84nger als 6 Bytes";
// The chunk count of the file's header, its "Spur" or "Spuren", the chunks the file holds.
inline constexpr const char msg_info_count[] = "der Kopf nennt %u %s, die Datei hat %llu";
inline constexpr const char msg_info_more_chunks[] = "mehr als 65535 Spuren";
// And, last, where the file ends inside a chunk (read_errors.h).
// The table: index, channels, notes, range, the most at once, the time in
// the song (padded where a name follows); then the name, if any.
inline constexpr const char msg_info_table_head[] = "\nSpur  Kanal   Noten  Umfang    Zugleich  Zeit         Name\n";
inline constexpr const char msg_info_row[] = "%4zu  %-6s  %5llu  %-8s  %8llu  %-*s";
inline constexpr int msg_info_time_width = 11;
// The suggestion, its notes and the next candidates, each behind the lead
// of the first %s: in the report none, with -c the file's name and ": ".
inline constexpr const char msg_info_melody[] = "%sMelodie: Spur %zu\n";
inline constexpr const char msg_info_no_melody[] = "%sMelodie: keine Spur mit Noten.\n";
inline constexpr const char msg_info_part_of_song[] = "%sHinweis: Spur %zu spielt nur %s von %s.\n";
// Why the suggested chunk's tune sounds like an accompaniment, an own text.
inline constexpr const char msg_info_accompaniment[] = "%sHinweis: Spur %zu klingt nach Begleitung (%s).\n";
inline constexpr const char msg_info_low_register[] = "tiefe Lage";
inline constexpr const char msg_info_two_notes[] = "h\x94" "chstens 2 T\x94ne";
inline constexpr const char msg_info_fifths[] = "Quintgriffe";
inline constexpr const char msg_info_broken_chords[] = "gebrochene Akkorde";
// The chunk that fills the tune's silences, behind the next candidates.
inline constexpr const char msg_info_fill[] = "%sL\x81" "cken f\x81llt: Spur %zu\n";
// The tune's tempo, the slowest and the fastest that tonvalo-wav plays, the one it gets.
inline constexpr const char msg_info_tempo_outside[] =
    "%sHinweis: Tempo %llu bpm liegt au\xe1" "erhalb von %u-%u, die WAV-Datei spielt mit %u bpm.\n";
inline constexpr const char msg_info_next[] = "%sAuch m\x94glich: Spur %zu";
inline constexpr const char msg_info_next_more[] = ", Spur %zu";
// A command as a shell runs it: in the report indented by the two blanks of the first %s.
inline constexpr const char msg_info_command[] = "%s%s\n";
// Why there are no commands.
inline constexpr const char msg_info_only_format_1[] = "Keine Befehle: TONVALO liest nur MIDI-Dateien vom Typ 1.\n";
inline constexpr const char msg_info_no_file[] =
    "Keine Befehle: sie brauchen den Namen der MIDI-Datei, nicht die Standardeingabe.\n";
inline constexpr const char msg_info_no_notes[] = "Keine Befehle: keine Spur mit Noten.\n";
// With -x, the lines that end a song's block, behind its name: the files
// made, separated by ", ", or why not.
inline constexpr const char msg_info_made[] = "fertig: %s\n";
// How every program's line of a failure begins.
inline constexpr const char msg_info_error_lead[] = "Fehler: ";
// The line that says why there are no commands, an own text.
inline constexpr const char msg_info_no_tune[] = "Fehler: %s";
// A file of the song, and the earlier song it belongs to.
inline constexpr const char msg_info_taken[] = "Fehler: '%s' geh\x94rt schon zu '%s'.\n";
// The program of a command that failed, without a "Fehler:" line of its own.
inline constexpr const char msg_info_cannot_start[] = "Fehler: kann '%s' nicht starten.\n";
inline constexpr const char msg_info_step_status[] = "Fehler: '%s' endete mit Status %d.\n";
inline constexpr const char msg_info_step_signal[] = "Fehler: '%s' wurde durch Signal %d beendet.\n";
inline constexpr const char msg_info_step_unseen[] = "Fehler: das Ende von '%s' blieb unbekannt.\n";
// The songs, "Lied" or "Lieder", the tunes made, the songs that failed, the songs with a note.
inline constexpr const char msg_info_tunes_summary[] = "%zu %s: %zu fertig, %zu mit Fehler, %zu mit Hinweis\n";
