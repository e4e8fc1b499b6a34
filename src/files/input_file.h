// Reading a program's input file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens the input `path` for reading, "-" being standard input; null when it
// cannot be opened, with `error` set to the errno value of the failed open.
std::FILE* open_input(const char* path, int& error);

// Closes an input that open_input opened; standard input is left open.
void close_input(std::FILE* stream);

// Reads the `n` bytes at `offset` of the regular file open as `stream` into
// `bytes`, beside the stream, whose place stays; false when fewer arrive.
bool read_at(std::FILE* stream, std::uint64_t offset, std::size_t n, std::string& bytes);

// Appends all that is left of `stream` to `bytes`; false on a read error,
// with `error` set to the errno value of the failed read.
bool read_whole(std::FILE* stream, std::string& bytes, int& error);
