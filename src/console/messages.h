// The console texts that every program shares.
//
// Every text of the programs is written in code page 437, as a DOS console
// shows it: umlauts as its bytes ("\x81" for ü, "\x94" for ö, "\x84" for ä,
// "\xe1" for ß), never as UTF-8; console.h converts them for a UTF-8 terminal.
#pragma once

inline constexpr const char msg_unknown_option[] = "Fehler: unbekannte Option '%s'\n\n";
// A path and why the call on it failed, an own text (system_errors.h).
inline constexpr const char msg_open_failed[] = "Fehler: kann '%s' nicht \x94" "ffnen: %s.\n";
inline constexpr const char msg_read_failed[] = "Fehler: kann '%s' nicht lesen: %s.\n";
inline constexpr const char msg_write_failed[] = "Fehler: kann '%s' nicht schreiben: %s.\n";
inline constexpr const char msg_no_memory_for[] = "Fehler: kein Speicher f\x81r '%s'.\n";
// The file, the byte offset and the reason, an own text.
inline constexpr const char msg_error_at[] = "Fehler: '%s', Byte %zu: %s.\n";
// An output path that names the input, and what the input is, an own text.
inline constexpr const char msg_same_file[] = "Fehler: '%s' ist zugleich die %s.\n";
inline constexpr const char msg_input_midi[] = "MIDI-Datei";
inline constexpr const char msg_input_snd[] = "SND-Datei";
inline constexpr const char msg_input_file[] = "Eingabedatei";
inline constexpr const char msg_console_lost[] = "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n";
