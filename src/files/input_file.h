// Reading a program's input file.
#pragma once

#include <cstdio>
#include <string>

// Appends all that is left of `stream` to `bytes`; false on a read error.
bool read_whole(std::FILE* stream, std::string& bytes);
