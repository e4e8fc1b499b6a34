/*
 * Hands the command line and both console streams to expand_program.
 */
#include <cstdio>

#include "expand/expand_run.h"

int main(int argc, char** argv) { return expand_program(argc, argv, {stdout, stderr}); }
