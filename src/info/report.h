// The report of tonvalo-info: the file's figures, a row for every chunk of
// tonvalo-expand's copy, and the track that holds the melody with the
// commands that make a tune of it.
#pragma once

#include "console/console.h"
#include "info/survey.h"

// Prints the report of `survey`, the survey of the MIDI file `path` ("-" for
// standard input, which gets no commands).
void print_report(OutBuffer& console, const char* path, const FileSurvey& survey);
