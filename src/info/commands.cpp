#include "info/commands.h"

#include <algorithm>
#include <cstring>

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
    return std::equal(name.end() - static_cast<std::ptrdiff_t>(n), name.end(), suffix, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// Returns `input` without a ".mid" or ".midi" at its end.
std::string base_name(const std::string& input) {
    for (const char* suffix : {".mid", ".midi"})
        if (ends_with_folded(input, suffix)) return input.substr(0, input.size() - std::strlen(suffix));
    return input;
}

}  // namespace

CommandNames command_names(const std::string& input) {
    const std::string base = base_name(input);
    return {shell_word(input), shell_word(base + "-full.mid"), shell_word(base + ".snd"), shell_word(base + ".wav")};
}

std::string shell_word(const std::string& name) {
    const std::string word = name.starts_with('-') ? "./" + name : name;
    if (!word.empty() && std::all_of(word.begin(), word.end(), is_plain)) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
