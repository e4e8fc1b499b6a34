// The names of the files that the suggested commands read and write, made
// from the input's name and written so that a POSIX shell runs the commands
// as printed.
#pragma once

#include <string>
#include <vector>

// A command of the report: a program and its arguments, each as the program gets it.
using Command = std::vector<std::string>;

// The three programs, the input and the three files made from it, each
// behind "./" where it begins with "-", so that no program takes it for an
// option.
struct CommandNames {
    std::string tonvalo;         // the programs: "tonvalo", or "./build/tonvalo"
    std::string tonvalo_expand;
    std::string tonvalo_wav;
    std::string input;           // the MIDI file
    std::string full;            // its copy by tonvalo-expand: "song-full.mid"
    std::string snd;             // the tune: "song.snd"
    std::string wav;             // the tune to hear: "song.wav"
};

// Returns the names for tonvalo-info run as `program` (its argv[0]) on the
// input `input`. Run by a name with a folder in it ("./build/tonvalo-info"),
// the programs are those in that folder, else their bare names, found on the
// PATH as tonvalo-info was. "song.mid" or "song.midi" in any case, in any
// folder, gives song-full.mid, song.snd and song.wav in the current folder.
CommandNames command_names(const std::string& program, const std::string& input);

// Returns `name` as one word that a POSIX shell passes on unchanged: in
// single quotes when it holds anything but letters, digits and ._/+,:@%=-
// (a ' as '\'').
std::string shell_word(const std::string& name);

// Returns `command` as a line that a POSIX shell runs as it is: its words
// separated by blanks, without a line break.
std::string shell_line(const Command& command);
