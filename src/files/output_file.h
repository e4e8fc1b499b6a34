// Writing a program's output file without ever destroying what its path names.
//
// A device, a FIFO or a socket is written into directly, so that an output
// such as /dev/stdout reaches the pipe behind it and a device stays a device.
// A regular file, or a path where nothing is yet, gets its bytes through a
// temporary file in the same folder, which is renamed over it only once it
// is complete: a failed run leaves an old file as it was. A symbolic link,
// also a chain of them or one that dangles, is followed to the file it names,
// which is replaced while the link stays a link. For the companions the path
// "-" is standard output, written into directly.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "files/dash_path.h"

// An output being written: where the bytes go and how they get there.
struct OutputFile {
    int fd = -1;
    std::string path;       // the file that gets the bytes, its links followed
    std::string temporary;  // the temporary file being written; empty when written directly
    bool failed = false;    // a write went wrong
    int error = 0;          // the errno value of the first call that failed; 0 while none did
    bool replaces = false;  // a temporary file that replaces a file standing at the path
    std::size_t unsent = 0; // bytes written to a temporary file since its write-back was last started
};

// Opens the output at `path`, deciding from what is there how it is written,
// "-" being what `dash` says; false when it cannot be opened. Every
// function here that fails records the cause in out.error.
bool output_open(OutputFile& out, const char* path, DashPath dash);

// Writes `size` bytes; false, and every later write skipped, once one fails.
bool output_write(OutputFile& out, const void* bytes, std::size_t size);

// Returns a stream that writes through output_write into `out`, which
// outlives it; null when none can be made.
std::FILE* output_stream(OutputFile& out);

// Finishes the output: closes it and, for a temporary file, gives it the mode
// of a newly created file (0666 less the umask), flushes it to the disk and
// renames it into place. True when every byte reached the output; on a
// failure the temporary file is removed.
bool output_commit(OutputFile& out);

// Gives up the output: closes it and removes the temporary file, so that an
// old file at the path is left as it was.
void output_abort(OutputFile& out);
