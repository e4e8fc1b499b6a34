/*
 * Opens, reads and closes an input as a stdio stream, with pread on its descriptor where the
 * stream's position must not move.
 */
#include "files/input_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::FILE* open_input(const char* path, int& error) {
    if (std::strcmp(path, "-") == 0) return stdin;
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) error = errno;
    return stream;
}

void close_input(std::FILE* stream) {
    if (stream != stdin) std::fclose(stream);
}

bool read_at(std::FILE* stream, std::uint64_t offset, std::size_t n, std::string& bytes) {
    bytes.resize(n);
    for (std::size_t done = 0; done < n;) {
        const ssize_t got = pread(fileno(stream), bytes.data() + done, n - done, static_cast<off_t>(offset + done));
        // A result of 0 means the file ends before `n` bytes, so it fails like an error; only an
        // interrupted call is repeated.
        if (got <= 0 && !(got < 0 && errno == EINTR)) return false;
        if (got > 0) done += static_cast<std::size_t>(got);
    }
    return true;
}

bool read_whole(std::FILE* stream, std::string& bytes, int& error) {
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) == sizeof buffer) bytes.append(buffer, n);
    // On an error the full blocks appended so far stay in `bytes`.
    if (std::ferror(stream) != 0) {
        error = errno;  // of the read that came short, before anything else can change it
        return false;
    }
    // An input of 65536 bytes fills one block, then appends 0 here.
    bytes.append(buffer, n);
    return true;
}
