// The report of tonvalo-info: the file's figures, a row for every chunk of
// tonvalo-expand's copy, and the track that holds the melody with the
// commands that make a tune of it; or those commands alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "info/commands.h"
#include "info/survey.h"

// Surveys the MIDI file `path` ("-" for standard input); none after saying
// on `console` why it cannot be read, as tonvalo-expand says it.
std::optional<FileSurvey> read_survey(const char* path, Console& console);

// Prints the report of `survey`, the survey of the MIDI file `path` ("-" for
// standard input, which gets no commands), by tonvalo-info run as `program`.
void print_info_report(Console& console, const char* program, const char* path, const FileSurvey& survey);

// Returns the lead of a line about the file `path` in the log of many files:
// its name, a colon and a blank.
std::string line_lead(const char* path);

// The way to a file's tune: the report's commands, or why there are none.
struct TunePlan {
    std::vector<Command> commands;   // to be run in this order; none where there are none
    std::vector<std::string> made;   // the files they write, in the order they write them
    const char* why_none = nullptr;  // an own line that says why there are none; null where there are
    bool noted = false;              // a line "Hinweis:" was said
};

// Says the report's suggestion on `console`, its lines of the melody, the
// notes on it and the next candidates, each behind `path` and ": ", so that
// a log of many files tells which tunes to check; returns the commands that
// make the tune, for tonvalo-info run as `program`.
TunePlan plan_tune(Console& console, const char* program, const char* path, const FileSurvey& survey);

// True when tonvalo-expand's copy differs from the file.
bool needs_expanding(const FileSurvey& survey);
