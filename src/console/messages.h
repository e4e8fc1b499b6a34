// The console texts that every program shares.
//
// Every text of the programs is written in code page 437, as a DOS console
// shows it: umlauts as its bytes ("\x81" for ü, "\x94" for ö, "\x84" for ä,
// "\xe1" for ß), never as UTF-8; console.h converts them for a UTF-8 terminal.
#pragma once

inline constexpr const char msg_unknown_option[] = "Fehler: unbekannte Option '%s'\n\n";
inline constexpr const char msg_cannot_open[] = "Fehler: kann '%s' nicht \x94" "ffnen.\n";
inline constexpr const char msg_cannot_read[] = "Fehler: kann '%s' nicht lesen.\n";
inline constexpr const char msg_cannot_write[] = "Fehler: kann '%s' nicht schreiben.\n";
inline constexpr const char msg_no_memory_for[] = "Fehler: kein Speicher f\x81r '%s'.\n";
// The file, the byte offset and the reason, an own text.
inline constexpr const char msg_error_at[] = "Fehler: '%s', Byte %zu: %s.\n";
inline constexpr const char msg_console_lost[] = "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n";
