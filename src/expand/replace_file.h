// Replacing a file whole, so that a failed write never leaves a half-written file.
#pragma once

#include <string>

// Writes `bytes` to a new temporary file in the folder of `path`, flushes it to
// the disk, closes it and only then renames it to `path`, replacing any file
// there. The file gets the mode a newly created file would (0666 less the umask).
// Returns false, having removed the temporary file, when any step fails.
bool replace_file(const char* path, const std::string& bytes);
