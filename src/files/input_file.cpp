#include "files/input_file.h"

#include <cerrno>
#include <cstring>

std::FILE* open_input(const char* path, int& error) {
    if (std::strcmp(path, "-") == 0) return stdin;
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) error = errno;
    return stream;
}

void close_input(std::FILE* stream) {
    if (stream != stdin) std::fclose(stream);
}

bool read_whole(std::FILE* stream, std::string& bytes, int& error) {
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) == sizeof buffer) bytes.append(buffer, n);
    if (std::ferror(stream) != 0) {
        error = errno;  // of the read that came short, before anything else can change it
        return false;
    }
    bytes.append(buffer, n);
    return true;
}
