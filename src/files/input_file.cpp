/*
 * Opens, drains and closes input streams, stdin among them.
 */
#include "files/input_file.h"

#include <cstring>

std::FILE* open_input(const char* path) { return std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb"); }

void close_input(std::FILE* stream) {
    if (stream != stdin) std::fclose(stream);
}

bool read_whole(std::FILE* stream, std::string& bytes) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, n);
    // fread returns 0 at the end and on an error alike; ferror decides.
    return std::ferror(stream) == 0;
}
