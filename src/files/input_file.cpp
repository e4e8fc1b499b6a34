#include "files/input_file.h"

bool read_whole(std::FILE* stream, std::string& bytes) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, n);
    return std::ferror(stream) == 0;
}
