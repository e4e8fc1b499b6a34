// Why a call on a path failed, as the companions say it behind the path: in
// code page 437 like every text of the programs ("\x84" for ä).
#pragma once

#include <cerrno>
#include <cstring>

inline constexpr const char msg_system_missing[] = "Datei oder Ordner fehlt";
inline constexpr const char msg_system_no_permission[] = "keine Berechtigung";
inline constexpr const char msg_system_no_space[] = "kein Platz mehr auf dem Ger\x84t";
inline constexpr const char msg_system_is_folder[] = "ist ein Ordner";
inline constexpr const char msg_system_read_only[] = "nur lesbar";
inline constexpr const char msg_system_name_too_long[] = "Name zu lang";
inline constexpr const char msg_system_io[] = "Ein-/Ausgabefehler";

// Returns the reason for the errno value `error`, an own text: the common
// causes in German, any other as the system names it, which the programs
// read in the C locale's words, never setting the locale's messages.
inline const char* system_error_text(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return msg_system_missing;
    case EACCES:
    case EPERM: return msg_system_no_permission;
    case ENOSPC:
    case EDQUOT: return msg_system_no_space;
    case EISDIR: return msg_system_is_folder;
    case EROFS: return msg_system_read_only;
    case ENAMETOOLONG: return msg_system_name_too_long;
    case EIO: return msg_system_io;
    default: return std::strerror(error);
    }
}
