// The names of the files that the suggested commands read and write, made
// from the input's name and written so that a POSIX shell runs the commands
// as printed.
#pragma once

#include <string>

// The input and the three files made from it, each as a shell word.
struct CommandNames {
    std::string input;  // the MIDI file
    std::string full;   // its copy by tonvalo-expand: "song-full.mid"
    std::string snd;    // the tune: "song.snd"
    std::string wav;    // the tune to hear: "song.wav"
};

// Returns the names for the input `input`, "song.mid" or "song.midi" in any
// case, in any folder, giving song-full.mid, song.snd and song.wav in the
// current folder.
CommandNames command_names(const std::string& input);

// Returns `name` as one word that a POSIX shell passes on unchanged and that
// no program takes for an option: in single quotes when it holds anything
// but letters, digits and ._/+,:@%=- (a ' as '\''), behind "./" when it
// begins with "-".
std::string shell_word(const std::string& name);
