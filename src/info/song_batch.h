// tonvalo-info -x: the report's commands of every song run as programs,
// several songs at once, and one block of lines a song that says how it went.
#pragma once

#include <cstdio>
#include <vector>

#include "console/console.h"

// The exit status of tonvalo-info -x when the tune of a song was not made.
inline constexpr int info_tunes_failed = 4;

// The most songs at once: far more than a machine has cores, and within the
// files that a process may hold open, one for each song at work.
inline constexpr unsigned most_jobs = 1000;

// What tonvalo-info -x is asked to do.
struct TuneBatch {
    std::vector<const char*> songs;  // the MIDI files, in the order of the command line
    unsigned jobs;                   // how many songs at once, 1 to most_jobs
    const char* program;             // the name tonvalo-info was run by, argv[0]
};

// Makes the tune of every song of `batch` in the current folder: runs the
// commands that -c prints for it, one after another while each succeeds,
// each as a program with its arguments (no shell between), `batch.jobs`
// songs at once. Says on `console` one block for each song, in the order
// of the command line: the lines that -c says on standard error, then what
// it made or the failing step's "Fehler:" lines, each behind the song's
// name; at the end a line that counts them. Shows which song it is at on
// `progress`, in one line rewritten in place, when that is a terminal.
// Returns companion_ok when every tune was made, else info_tunes_failed.
int make_tunes(const TuneBatch& batch, Console& console, std::FILE* progress);

// Returns how many cores this process may run on, at least 1.
unsigned cores_at_hand();
