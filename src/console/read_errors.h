// Why a MIDI file cannot be read, as tonvalo-expand and tonvalo-info say it
// behind the file's name and the byte offset: in code page 437 like every
// text of the programs ("\x81" for ü, "\x84" for ä, "\xe1" for ß).
#pragma once

#include <cstdio>
#include <string>

#include "midi/file_grammar.h"

inline constexpr const char msg_read_not_midi[] = "keine MIDI-Datei";
inline constexpr const char msg_read_short_header[] = "der Kopfchunk ist k\x81rzer als 6 Bytes";
inline constexpr const char msg_read_chunk_past_end[] = "der Chunk reicht \x81" "ber das Dateiende hinaus";
inline constexpr const char msg_read_no_status[] = "Datenbyte ohne laufenden Status";
inline constexpr const char msg_read_cut_off[] = "das Ereignis reicht \x81" "ber das Ende des Chunks hinaus";
inline constexpr const char msg_read_chunk_too_large[] = "der Chunk wird f\x81r sein L\x84ngenfeld zu gro\xe1";

// Where a file ends inside a chunk: the chunk's index and the bytes the file holds.
inline constexpr const char msg_read_file_ends[] = "die Datei endet in Spur %llu nach %zu Bytes";

// Returns where the file ends as `cut` says, an own text.
inline std::string file_cut_text(const FileCut& cut) {
    char text[80];
    std::snprintf(text, sizeof text, msg_read_file_ends, static_cast<unsigned long long>(cut.chunk), cut.size);
    return text;
}

// Returns the reason that names `error`, an own text.
inline const char* read_error_text(ReadError error) {
    switch (error) {
    case ReadError::not_midi: return msg_read_not_midi;
    case ReadError::short_header: return msg_read_short_header;
    case ReadError::chunk_past_end: return msg_read_chunk_past_end;
    case ReadError::no_status: return msg_read_no_status;
    case ReadError::cut_off: return msg_read_cut_off;
    case ReadError::chunk_too_large: return msg_read_chunk_too_large;
    case ReadError::none: break;
    }
    return "";
}
