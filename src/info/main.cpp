/*
 * Passes stdout and stderr on; info_program's result becomes the exit status.
 */
#include <cstdio>

#include "info/info_run.h"

int main(int argc, char** argv) { return info_program(argc, argv, {stdout, stderr}); }
