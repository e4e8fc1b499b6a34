/*
 * Compares files by what fstat and stat report rather than by path text, so hard and symbolic
 * links to one file match. A call that fails, as for an output that does not exist yet, counts as
 * a different file.
 */
#include "files/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Inode numbers are unique only within one device, so both must agree.
bool same_id(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool is_same_file(std::FILE* stream, const char* path) {
    struct stat open_file, named_file;
    return fstat(fileno(stream), &open_file) == 0 && stat(path, &named_file) == 0 && same_id(open_file, named_file);
}

bool is_same_open_file(std::FILE* stream, int fd) {
    struct stat open_file, other;
    return fstat(fileno(stream), &open_file) == 0 && fstat(fd, &other) == 0 && same_id(open_file, other);
}

bool writes_over(std::FILE* input, const char* output, DashPath dash) {
    if (output == nullptr) return false;
    if (is_dash(output) && dash == DashPath::standard_stream) return is_same_open_file(input, STDOUT_FILENO);
    return is_same_file(input, output);
}
