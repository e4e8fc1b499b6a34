#include "expand/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the mkstemp template of a hidden temporary file beside `path`.
std::string temporary_template(const char* path) {
    std::filesystem::path temporary(path);
    std::string name = ".";
    name += temporary.filename().string();
    name += ".XXXXXX";
    return temporary.replace_filename(name).string();
}

// Returns the mode that creating a file with 0666 would give under the current umask.
mode_t created_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes all of `bytes` to `fd`; false when a write fails.
bool write_all(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) return false;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool replace_file(const char* path, const std::string& bytes) {
    std::string temporary = temporary_template(path);
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = write_all(fd, bytes) && fchmod(fd, created_file_mode()) == 0 && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (written && std::rename(temporary.c_str(), path) == 0) return true;
    unlink(temporary.c_str());
    return false;
}
