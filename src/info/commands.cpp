#include "info/commands.h"

#include <algorithm>
#include <cstring>

#include "console/console_text.h"

namespace {

// True for the characters that a shell takes as they are, in any place of a word.
bool is_plain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("._/+,:@%=-", c) != nullptr);
}

// True when `name` ends in `suffix`, ASCII letters of any case.
bool ends_with_folded(const std::string& name, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    return std::equal(name.end() - static_cast<std::ptrdiff_t>(n), name.end(), suffix,
                      [](char a, char b) { return ascii_lower(a) == b; });
}

// Returns the file name of `input`, without its folder and without a
// ".mid" or ".midi" at its end. The files made from it go into the current
// folder: the input's own folder may be one the user cannot write to (a
// package's, a CD's), and the commands must run as printed.
std::string base_name(const std::string& input) {
    const std::string name = input.substr(input.find_last_of('/') + 1);
    for (const char* suffix : {".mid", ".midi"})
        if (ends_with_folded(name, suffix)) return name.substr(0, name.size() - std::strlen(suffix));
    return name;
}

// Returns `name` behind "./" when it begins with "-": a path still, and no option.
std::string not_an_option(const std::string& name) { return name.starts_with('-') ? "./" + name : name; }

}  // namespace

CommandNames command_names(const std::string& program, const std::string& input) {
    const std::string folder = program.substr(0, program.find_last_of('/') + 1);  // with its "/"; empty for none
    const std::string base = base_name(input);
    return {not_an_option(folder + "tonvalo"), not_an_option(folder + "tonvalo-expand"),
            not_an_option(folder + "tonvalo-wav"), not_an_option(input), not_an_option(base + "-full.mid"),
            not_an_option(base + ".snd"), not_an_option(base + ".wav")};
}

std::string shell_word(const std::string& name) {
    if (!name.empty() && std::all_of(name.begin(), name.end(), is_plain)) return name;
    std::string quoted = "'";
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string shell_line(const Command& command) {
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + shell_word(word);
    return line;
}
