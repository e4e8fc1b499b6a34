#include "files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A chain of more links than this is taken for a loop, as the kernel takes it.
constexpr int max_links = 40;

// How many bytes of a temporary file may wait in memory before the disk is
// asked to write them. output_commit syncs the file before it puts it in
// place; asked as the bytes come, the disk writes while the program works,
// and the sync waits for the last of them only (tonvalo-expand of the 16 MB
// file of 64 KiB tracks into a folder on ext4, whole process: 40 ms asked at
// the end alone, 36 ms asked as the bytes come).
constexpr std::size_t write_back_bytes = 1 << 20;

// Records `error`, the errno value of a call that failed, as the cause of
// the output's failure, unless an earlier failure is recorded; returns false.
bool failed_with(OutputFile& out, int error) {
    if (out.error == 0) out.error = error;
    return false;
}

// Sets `followed` to what `path` names once every symbolic link on the way is
// followed, a relative target read from the folder of its link; false for a
// loop. The file at the end need not exist.
bool follow_links(const char* path, std::string& followed) {
    std::filesystem::path at(path);
    for (int links = 0; links <= max_links; ++links) {
        std::error_code not_a_link;
        const std::filesystem::path target = std::filesystem::read_symlink(at, not_a_link);
        if (not_a_link) {
            followed = at.string();
            return true;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return false;
}

// Returns the mkstemp template of a hidden temporary file beside `path`. Its
// name is short and fixed but for the random part, so that it is valid
// wherever the output's own name is, however long that is.
std::string temporary_template(const std::string& path) {
    return std::filesystem::path(path).replace_filename(".tonvalo-XXXXXX").string();
}

// Returns the mode that creating a file with 0666 would give under the current umask.
mode_t created_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Connects to the stream socket bound at `path`; returns the socket, or -1
// with errno saying why.
int connect_socket(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int cause = errno;
    close(fd);
    errno = cause;
    return -1;
}

// Opens the device, FIFO or socket at `path`, of the file type in `mode`, to be written into.
bool open_direct(OutputFile& out, const char* path, mode_t mode) {
    out.path = path;
    out.fd = S_ISSOCK(mode) ? connect_socket(path) : open(path, O_WRONLY);
    return out.fd >= 0 || failed_with(out, errno);
}

// Opens a new temporary file beside the file that `path` names; a path that
// ends in no file name ("", "folder/") names no file to put there, as
// opening it would say.
bool open_temporary(OutputFile& out, const char* path) {
    if (!follow_links(path, out.path)) return failed_with(out, ELOOP);
    if (std::filesystem::path(out.path).filename().empty()) return failed_with(out, *path == '\0' ? ENOENT : EISDIR);
    out.temporary = temporary_template(out.path);
    out.fd = mkstemp(out.temporary.data());
    if (out.fd >= 0) return true;
    failed_with(out, errno);
    out.temporary.clear();
    return false;
}

// Closes the output's file; false when closing reports an error.
bool close_output(OutputFile& out) {
    const bool closed = close(out.fd) == 0;
    out.fd = -1;
    return closed;
}

// Removes the temporary file, if there is one, and forgets it.
void remove_temporary(OutputFile& out) {
    if (!out.temporary.empty()) unlink(out.temporary.c_str());
    out.temporary.clear();
}

// Opens the output at `path` as a file, whatever its name.
bool output_open_file(OutputFile& out, const char* path) {
    out = OutputFile{};
    struct stat info;
    // stat, not lstat: a link such as /dev/stdout leads to the pipe behind it.
    const bool exists = stat(path, &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return open_direct(out, path, info.st_mode);
    out.replaces = exists;
    return open_temporary(out, path);
}

}  // namespace

bool output_open(OutputFile& out, const char* path, DashPath dash) {
    if (!is_dash(path) || dash == DashPath::file_name) return output_open_file(out, path);
    out = OutputFile{};
    out.path = path;
    out.fd = dup(STDOUT_FILENO);
    return out.fd >= 0 || failed_with(out, errno);
}

bool output_write(OutputFile& out, const void* bytes, std::size_t size) {
    const char* from = static_cast<const char*>(bytes);
    for (std::size_t done = 0; !out.failed && done < size;) {
        const ssize_t n = write(out.fd, from + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            failed_with(out, n < 0 ? errno : EIO);  // a write that takes nothing has no errno of its own
            out.failed = true;
        }
    }
    if (!out.temporary.empty() && (out.unsent += size) >= write_back_bytes) {
        sync_file_range(out.fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: the sync at the end makes sure
        out.unsent = 0;
    }
    return !out.failed;
}

std::FILE* output_stream(OutputFile& out) {
    cookie_write_function_t* const write_through = [](void* cookie, const char* bytes, std::size_t size) {
        return output_write(*static_cast<OutputFile*>(cookie), bytes, size) ? static_cast<ssize_t>(size) : 0;
    };
    std::FILE* stream = fopencookie(&out, "wb", {nullptr, write_through, nullptr, nullptr});
    if (stream == nullptr) failed_with(out, errno);
    return stream;
}

bool output_commit(OutputFile& out) {
    if (out.temporary.empty()) return (close_output(out) || failed_with(out, errno)) && !out.failed;
    bool written = !out.failed && (fchmod(out.fd, created_file_mode()) == 0 || failed_with(out, errno)) &&
                   (fsync(out.fd) == 0 || failed_with(out, errno));
    written = (close_output(out) || failed_with(out, errno)) && written;
    if (written && (std::rename(out.temporary.c_str(), out.path.c_str()) == 0 || failed_with(out, errno))) {
        out.temporary.clear();
        return true;
    }
    remove_temporary(out);
    return false;
}

void output_abort(OutputFile& out) {
    if (out.fd >= 0) close_output(out);
    remove_temporary(out);
}
