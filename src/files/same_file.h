// Telling whether a path names a file that is already open.
#pragma once

#include <cstdio>

#include "files/dash_path.h"

// True when `path` names the file open as `stream`, under any name or link.
bool is_same_file(std::FILE* stream, const char* path);

// True when the file descriptor `fd` is open on the file open as `stream`.
bool is_same_open_file(std::FILE* stream, int fd);

// True when writing the output path `output` (null for none), "-" read as
// `dash` says, would write over the file open as `input`.
bool writes_over(std::FILE* input, const char* output, DashPath dash);
