#include "files/chunk_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// Asks the kernel to back the pages inside `size` bytes at `buffer` with huge
// pages where it can: a chunk of megabytes then costs a handful of page
// faults instead of one for every 4 KiB, a sixth of the time of a listing.
void prefer_huge_pages(std::uint8_t* buffer, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t huge_page = 2 << 20;  // the smallest on common machines
    const long page_size = sysconf(_SC_PAGESIZE);
    if (size < huge_page || page_size <= 0) return;
    // madvise takes whole pages: those that lie inside the buffer.
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t start = (address + page - 1) / page * page, end = (address + size) / page * page;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // advice only: failure changes nothing
#else
    (void)buffer;
    (void)size;
#endif
}

// Makes room for `size` bytes, keeping those held; false if out of memory.
// The new buffer is not cleared: only what is read into it is ever read.
bool reserve(ChunkReader& reader, std::size_t size) {
    if (size <= reader.capacity) return true;
    if (reader.held == 0) {  // free first: peak memory stays one chunk
        reader.data.reset();
        reader.capacity = 0;
    }
    std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[size]);
    if (!bigger) return false;
    prefer_huge_pages(bigger.get(), size);
    if (reader.held > 0) std::memcpy(bigger.get(), reader.data.get(), reader.held);
    reader.data = std::move(bigger);
    reader.capacity = size;
    return true;
}

// Reads up to `n` bytes into `to`, recording the cause of a read that came
// short because it failed, at once, before anything can change errno.
std::size_t read_stream(ChunkReader& reader, void* to, std::size_t n) {
    const std::size_t got = std::fread(to, 1, n, reader.stream);
    if (got < n && std::ferror(reader.stream) != 0 && reader.read_error == 0) reader.read_error = errno;
    reader.offset += got;
    return got;
}

// Returns how many bytes to expect first: all that is left in a stream of
// known size, else a first portion that grows while data keeps arriving.
std::size_t first_portion(const ChunkReader& reader, std::uint64_t length) {
    constexpr std::size_t unknown_stream_portion = 1 << 20;
    if (reader.start < 0) return static_cast<std::size_t>(std::min<std::uint64_t>(length, unknown_stream_portion));
    const std::uint64_t left = reader.offset <= reader.size ? reader.size - reader.offset : 0;
    return static_cast<std::size_t>(std::min(length, left));
}

// Reads the chunk's data into the buffer, as read_chunk_data does.
bool fill_buffer(ChunkReader& reader, std::uint64_t length) {
    reader.held = 0;
    std::size_t expected = first_portion(reader, length);
    if (expected == 0) return true;
    if (!reserve(reader, expected)) return false;
    for (;;) {
        reader.held += read_stream(reader, reader.data.get() + reader.held, expected - reader.held);
        if (reader.held < expected || expected == length || reader.start >= 0) return true;
        expected = static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{expected} * 2));
        if (!reserve(reader, expected)) return false;
    }
}

}  // namespace

void chunk_reader_open(ChunkReader& reader, std::FILE* stream) {
    reader.stream = stream;
    struct stat info;
    const off_t start = ftello(stream);
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode) || start < 0) return;
    reader.start = start;
    reader.size = info.st_size > start ? static_cast<std::uint64_t>(info.st_size - start) : 0;
}

std::size_t read_fields(ChunkReader& reader, void* to, std::size_t n) { return read_stream(reader, to, n); }

bool read_chunk_data(ChunkReader& reader, std::uint64_t length) {
    ASAN_UNPOISON_MEMORY_REGION(reader.data.get(), reader.capacity);
    const bool ok = fill_buffer(reader, length);
    // The reused buffer is often larger than the chunk: under AddressSanitizer
    // its bytes behind what was read are unreadable, so a read past them is caught.
    ASAN_POISON_MEMORY_REGION(reader.data.get() + reader.held, reader.capacity - reader.held);
    return ok;
}

bool append_chunk_data(ChunkReader& reader, const void* bytes, std::size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(reader.data.get(), reader.capacity);
    const bool room = reserve(reader, reader.held + n);
    if (room) {
        std::memcpy(reader.data.get() + reader.held, bytes, n);
        reader.held += n;
    }
    ASAN_POISON_MEMORY_REGION(reader.data.get() + reader.held, reader.capacity - reader.held);
    return room;
}

bool input_goes_on(ChunkReader& reader) {
    std::uint8_t byte;
    return read_stream(reader, &byte, 1) == 1;
}

std::optional<std::size_t> read_ahead(const ChunkReader& reader, std::uint64_t offset, void* to, std::size_t n) {
    if (reader.start < 0) return std::nullopt;
    const ssize_t got = pread(fileno(reader.stream), to, n, static_cast<off_t>(reader.start + static_cast<std::int64_t>(offset)));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}
