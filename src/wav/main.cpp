/*
 * Runs wav_program on the process's own stdout and stderr; its result becomes the exit status.
 */
#include <cstdio>

#include "wav/wav_run.h"

int main(int argc, char** argv) { return wav_program(argc, argv, {stdout, stderr}); }
