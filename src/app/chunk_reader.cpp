#include "app/chunk_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/types.h>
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

void chunk_reader_open(ChunkReader& reader, std::FILE* stream) {
    reader.stream = stream;
    reader.size_known = false;
    off_t start = ftello(stream);
    if (start >= 0 && fseeko(stream, 0, SEEK_END) == 0) {
        off_t end = ftello(stream);
        reader.size_known = end >= start && fseeko(stream, start, SEEK_SET) == 0;
        reader.size = static_cast<std::uint64_t>(end);
    }
}

// Asks the kernel to back the pages inside `size` bytes at `buffer` with huge
// pages where it can: a chunk of megabytes then costs a handful of page
// faults instead of one for every 4 KiB, a sixth of the time of a listing.
static void prefer_huge_pages(std::uint8_t* buffer, std::size_t size) {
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

// Makes room for `size` bytes, keeping the first `keep` bytes; false if out of memory.
static bool reserve(ChunkReader& reader, std::size_t size, std::size_t keep) {
    if (size <= reader.capacity) return true;
    if (keep == 0) {  // free first: peak memory stays one chunk
        reader.data.reset();
        reader.capacity = 0;
    }
    std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[size]);
    if (!bigger) return false;
    prefer_huge_pages(bigger.get(), size);
    if (keep > 0) std::memcpy(bigger.get(), reader.data.get(), keep);
    reader.data = std::move(bigger);
    reader.capacity = size;
    return true;
}

// Returns how many bytes to expect first: all that is left in a stream of
// known size, else a first portion that grows while data keeps arriving.
static std::size_t first_portion(const ChunkReader& reader, std::uint32_t length) {
    constexpr std::size_t unknown_stream_portion = 1 << 20;
    if (!reader.size_known) return std::min<std::size_t>(length, unknown_stream_portion);
    off_t position = ftello(reader.stream);
    std::uint64_t left = position >= 0 && static_cast<std::uint64_t>(position) <= reader.size
                             ? reader.size - static_cast<std::uint64_t>(position)
                             : 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
}

// Reads the chunk's data into the buffer, as read_chunk_data does.
static bool fill_buffer(ChunkReader& reader, std::uint32_t length, std::size_t& got) {
    got = 0;
    std::size_t expected = first_portion(reader, length);
    if (expected == 0) return true;
    if (!reserve(reader, expected, 0)) return false;
    for (;;) {
        got += std::fread(reader.data.get() + got, 1, expected - got, reader.stream);
        if (got < expected || expected == length || reader.size_known) return true;
        expected = std::min<std::size_t>(length, expected * 2);
        if (!reserve(reader, expected, got)) return false;
    }
}

bool read_chunk_data(ChunkReader& reader, std::uint32_t length, std::size_t& got) {
    ASAN_UNPOISON_MEMORY_REGION(reader.data.get(), reader.capacity);
    bool ok = fill_buffer(reader, length, got);
    // The reused buffer is often larger than the chunk: under AddressSanitizer
    // its bytes behind what was read are unreadable, so a read past them is caught.
    ASAN_POISON_MEMORY_REGION(reader.data.get() + got, reader.capacity - got);
    return ok;
}
