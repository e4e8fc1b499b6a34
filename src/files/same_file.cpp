#include "files/same_file.h"

#include <sys/stat.h>

bool is_same_file(std::FILE* stream, const char* path) {
    struct stat open_file, named_file;
    return fstat(fileno(stream), &open_file) == 0 && stat(path, &named_file) == 0 &&
           open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}
