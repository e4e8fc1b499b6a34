/*
 * Turns the command line into an Options and tells the caller how parsing ended. parse_options
 * walks the arguments from left to right, and option_value moves its index past each value taken.
 * Fields are overwritten as options are met, so a repeated option keeps its last value and an
 * early return leaves the earlier ones set.
 */
#include "app/options.h"

#include <cstring>

#include "app/messages.h"
#include "console/console.h"
#include "snd/snd_format.h"

std::int16_t parse_decimal(const char* text) {
    // An option given last without its value arrives here as null, so a closing "-t" selects chunk
    // 0, not the default 1.
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    // Only the low 16 bits count: "65537" gives 1 and "40000" gives -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::vector<std::int16_t> parse_track_list(const char* text) {
    std::vector<std::int16_t> tracks;
    // `item` stops on a comma and the loop's increment steps past it, so "7," yields 7 and 0.
    for (const char* item = text;; ++item) {
        tracks.push_back(parse_decimal(item));
        item = item != nullptr ? std::strchr(item, ',') : nullptr;
        if (item == nullptr) return tracks;
    }
}

// Returns the option letter of `arg` folded to lower case, or 0 when it has none.
static char option_letter(const char* arg) { return ascii_lower(arg[1]); }

// Returns the argument behind position `i`, or null when `i` is the last one.
static const char* option_value(int argc, const char* const* argv, int& i) {
    // The value is taken whatever it looks like: "-o -v" makes "-v" the output path.
    return i + 1 < argc ? argv[++i] : nullptr;
}

ParseResult parse_options(int argc, const char* const* argv, Options& options, Console& console) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') {
            say(console, msg_unknown_option, arg);
            return ParseResult::usage;
        }
        // Must precede the switch, where the second "-" would end in the default case.
        if (std::strcmp(arg, "--help") == 0) return ParseResult::help;
        switch (option_letter(arg)) {
        case 'h': return ParseResult::help;
        case 'i': options.input_path = option_value(argc, argv, i); break;
        case 'o': options.output_path = option_value(argc, argv, i); break;
        case 't': options.track_number = parse_decimal(option_value(argc, argv, i)); break;
        case 'p':
            options.max_pause = parse_decimal(option_value(argc, argv, i));
            if (options.max_pause < 0 || options.max_pause > no_pause) return ParseResult::bad_max_pause;
            break;
        case 'f': options.fill_tracks = parse_track_list(option_value(argc, argv, i)); break;
        case 'd': options.chord_mode = true; break;
        case 'm': options.melody_mode = true; break;
        case 'v': options.diagnostic_mode = true; break;
        default: return ParseResult::usage;
        }
    }
    // Tested after the loop, so -f may come before -m.
    return options.fill_tracks.empty() || options.melody_mode ? ParseResult::ok : ParseResult::usage;
}

void print_usage(Console& console) { say(console, msg_usage); }
