// What the libFuzzer targets share: the check of a promise, a folder for the
// files of their runs, and the expander's copy of bytes in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "expand/expand.h"

// Stops the fuzzer with a finding when `holds` is false.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Returns the folder of every run, made once and removed when the fuzzer ends.
inline const std::filesystem::path& run_folder() {
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "tonvalo-fuzz-XXXXXX").string();
        require(mkdtemp(name.data()) != nullptr, "the run folder is made");
        std::atexit([] { std::filesystem::remove_all(run_folder()); });
        return std::filesystem::path(name);
    }();
    return folder;
}

// Opens `bytes` as a stream to read; an empty input too.
inline std::FILE* open_bytes(const std::string& bytes) {
    static char empty = 0;
    std::FILE* in = fmemopen(bytes.empty() ? &empty : const_cast<char*>(bytes.data()), bytes.size(), "rb");
    require(in != nullptr, "the input stream opens");
    return in;
}

// Expands the stream `in`, which it closes, into memory; stores the copy in `copy`.
inline ExpandResult expand_into(std::FILE* in, std::string& copy) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    require(out != nullptr, "the output stream opens");
    const ExpandResult result = expand_stream(in, out);
    std::fclose(in);
    std::fclose(out);
    copy.assign(text, size);
    std::free(text);
    return result;
}

// Expands `input` in memory; stores the copy in `copy`.
inline ExpandResult expand_bytes(const std::string& input, std::string& copy) {
    return expand_into(open_bytes(input), copy);
}
