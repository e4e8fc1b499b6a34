#include "info/report.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "info/commands.h"
#include "info/gm_names.h"
#include "info/info_messages.h"
#include "info/melody.h"
#include "snd/snd_format.h"
#include "wav/wav_run.h"

namespace {

// A file without a Set Tempo event plays at 500,000 microseconds a quarter, as MIDI has it.
constexpr std::uint64_t default_tempo = 120;  // quarter notes a minute
constexpr std::uint16_t smpte_division = 0x8000;  // its top bit

// Returns a Set Tempo value (microseconds a quarter, 0 for none) as whole
// quarter notes a minute, rounded half up.
std::uint64_t quarters_a_minute(std::uint32_t tempo) {
    if (tempo == 0) return default_tempo;
    return (2 * 60'000'000ull + tempo) / (2ull * tempo);
}

// Prints the second line: format, chunks, division, tempo and its changes.
void print_figures(OutBuffer& console, const FileSurvey& survey) {
    const FileHeader& header = survey.header;
    if (survey.chunks.size() == 1)
        say(console, msg_info_one_chunk, unsigned{header.format});
    else
        say(console, msg_info_chunks, unsigned{header.format}, survey.chunks.size());
    if ((header.division & smpte_division) != 0)
        say(console, msg_info_smpte);
    else
        say(console, msg_info_division, unsigned{header.division});
    say(console, msg_info_tempo, static_cast<unsigned long long>(quarters_a_minute(survey.tempo)));
    if (survey.tempo_changes > 0)
        say(console, msg_info_tempo_changes, static_cast<unsigned long long>(survey.tempo_changes));
    say(console, "\n");
}

// Prints the third line, when the file needs tonvalo-expand: every reason.
void print_reasons(OutBuffer& console, const FileSurvey& survey) {
    const ExpandCounts& c = survey.changes;
    const struct {
        bool applies;
        const char* text;
    } reasons[] = {{c.statuses_added > 0, msg_info_running_status},
                   {c.note_offs > 0, msg_info_silent_note_ons},
                   {survey.header.format == 0, msg_info_format_0},
                   {c.packets > 0, msg_info_packets},
                   {c.header_trimmed, msg_info_long_header}};
    bool any = false;
    for (const auto& reason : reasons) {
        if (!reason.applies) continue;
        say(console, any ? ", " : msg_info_needs_expand);
        say(console, reason.text);
        any = true;
    }
    if (any) say(console, "\n");
}

// Returns the channels of `chunk`, 1 to 16, ascending and comma-separated; "-" for none.
std::string channels_text(const ChunkSummary& chunk) {
    std::string text;
    for (unsigned channel = 0; channel < channel_count; ++channel)
        if ((chunk.channels >> channel & 1) != 0) text += (text.empty() ? "" : ",") + std::to_string(channel + 1);
    return text.empty() ? "-" : text;
}

// Returns a note as SND writes it: "O", the octave, the name.
std::string snd_note(std::uint8_t note) { return "O" + std::to_string(snd_octave(note)) + note_name(note % 12); }

// Returns the lowest and the highest note of `chunk`, "O3C-O5G"; "-" for none.
std::string range_text(const ChunkSummary& chunk) {
    return chunk.notes == 0 ? "-" : snd_note(chunk.lowest) + "-" + snd_note(chunk.highest);
}

// Prints the row of chunk `index`.
void print_row(OutBuffer& console, std::size_t index, const ChunkSummary& chunk) {
    say(console, msg_info_row, index, own(channels_text(chunk).c_str()), static_cast<unsigned long long>(chunk.notes),
        own(range_text(chunk).c_str()), static_cast<unsigned long long>(chunk.most_at_once));
    if (!chunk.name.empty() || chunk.program >= 0) say(console, "  ");
    out_write(console, chunk.name.data(), chunk.name.size());  // the file's own bytes
    if (chunk.program >= 0) {
        if (!chunk.name.empty()) say(console, " ");
        say(console, "(%s)", own(gm_program_name(static_cast<std::uint8_t>(chunk.program))));
    }
    say(console, "\n");
}

// Prints the commands that make chunk `index` of the file `path` a tune to hear.
void print_commands(OutBuffer& console, const char* path, const FileSurvey& survey, std::size_t index) {
    const CommandNames names = command_names(path);
    const std::string* converted = &names.input;
    if (needs_expanding(survey)) {
        say(console, msg_info_expand_command, names.input.c_str(), names.full.c_str());
        converted = &names.full;
    }
    say(console, msg_info_convert_command, converted->c_str(), names.snd.c_str(), index);
    const std::uint64_t tempo =
        std::clamp<std::uint64_t>(quarters_a_minute(survey.tempo), wav_slowest_tempo, wav_fastest_tempo);
    say(console, msg_info_wav_command, static_cast<unsigned long long>(tempo), names.snd.c_str(), names.wav.c_str());
}

// Prints the suggestion: the melody's chunk, and the commands where they can be given.
void print_suggestion(OutBuffer& console, const char* path, const FileSurvey& survey) {
    const std::optional<std::size_t> melody = melody_chunk(survey.chunks);
    if (!melody) return say(console, msg_info_no_melody);
    say(console, msg_info_melody, *melody);
    if (survey.header.format > 1) return say(console, msg_info_only_format_1);
    if (std::strcmp(path, "-") != 0) print_commands(console, path, survey, *melody);
}

}  // namespace

void print_report(OutBuffer& console, const char* path, const FileSurvey& survey) {
    say(console, msg_info_file, path);
    print_figures(console, survey);
    print_reasons(console, survey);
    say(console, msg_info_table_head);
    for (std::size_t i = 0; i < survey.chunks.size(); ++i) print_row(console, i, survey.chunks[i]);
    print_suggestion(console, path, survey);
}
