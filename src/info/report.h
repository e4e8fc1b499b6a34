// The report of tonvalo-info: the file's figures, a row for every chunk of
// tonvalo-expand's copy, and the track that holds the melody with the
// commands that make a tune of it; or those commands alone.
#pragma once

#include "console/console.h"
#include "info/survey.h"

// Prints the report of `survey`, the survey of the MIDI file `path` ("-" for
// standard input, which gets no commands), by tonvalo-info run as `program`.
void print_info_report(OutBuffer& console, const char* program, const char* path, const FileSurvey& survey);

// Writes the report's commands alone into `out`, one a line, and returns
// true; where there are none, says why on `console` and returns false.
// Before, says the report's suggestion on `console`, its lines of the
// melody, the notes on it and the next candidates, each behind `path` and
// ": ", so that a log of many files tells which tunes to check.
bool print_commands_alone(OutBuffer& out, OutBuffer& console, const char* program, const char* path,
                          const FileSurvey& survey);

// True when tonvalo-expand's copy differs from the file.
bool needs_expanding(const FileSurvey& survey);
