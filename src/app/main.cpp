/*
 * Runs the program on the process's own standard output and error.
 */
#include <cstdio>

#include "app/run.h"

int main(int argc, char** argv) { return run_program(argc, argv, {stdout, stderr}); }
