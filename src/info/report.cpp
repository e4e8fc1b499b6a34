#include "info/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "frame/companion.h"
#include "console/messages.h"
#include "console/read_errors.h"
#include "files/input_file.h"
#include "info/commands.h"
#include "info/gm_names.h"
#include "info/info_messages.h"
#include "info/melody.h"
#include "info/timing.h"
#include "snd/play_tempo.h"
#include "snd/snd_format.h"

namespace {

// Returns a tempo in microseconds a quarter (above 0) as whole quarter notes a minute, rounded half up.
std::uint64_t quarters_a_minute(std::uint32_t tempo) { return (2 * 60'000'000ull + tempo) / (2ull * tempo); }

// Returns the tempo of the tune of the suggested chunk `index`, filled where
// its tune's facts say so, in quarter notes a minute.
std::uint64_t tune_quarters_a_minute(const FileSurvey& survey, std::size_t index) {
    const TuneFacts& tune = *survey.tune;
    return quarters_a_minute(tune_tempo(survey, tune.fill ? every_chunk : index, tune.first_note));
}

// Returns the own text that says why a tune sounds like an accompaniment.
const char* accompaniment_text(Accompaniment reason) {
    switch (reason) {
    case Accompaniment::low_register: return msg_info_low_register;
    case Accompaniment::two_notes: return msg_info_two_notes;
    case Accompaniment::fifths: return msg_info_fifths;
    case Accompaniment::broken_chords: return msg_info_broken_chords;
    case Accompaniment::none: break;
    }
    return "";
}

// Returns `tempo`, quarter notes a minute, held to the tempos that tonvalo-wav plays.
unsigned play_tempo(std::uint64_t tempo) {
    return static_cast<unsigned>(std::clamp<std::uint64_t>(tempo, slowest_play_tempo, fastest_play_tempo));
}

// A reason why the copy differs from the file, as the third line names it:
// an own text.
struct ExpandReason {
    bool applies;
    std::string text;
};

// Returns what the copy changes of the surveyed file.
CopyChanges changes_of(const FileSurvey& survey) {
    return copy_changes(survey.header, survey.loose_forms, survey.chunk_count, survey.cut);
}

// Returns the reason that the file holds other chunks than its header counts.
ExpandReason count_reason(const CopyChanges& changes) {
    if (changes.chunks_cut) return {true, msg_info_more_chunks};
    const unsigned announced = changes.announced;
    char text[96];
    std::snprintf(text, sizeof text, msg_info_count, announced, announced == 1 ? "Spur" : "Spuren",
                  static_cast<unsigned long long>(changes.in_file));
    return {changes.count_mended, text};
}

// Returns the reason that the file ends inside a chunk.
ExpandReason cut_reason(const CopyChanges& changes) {
    return changes.cut ? ExpandReason{true, file_cut_text(*changes.cut)} : ExpandReason{false, ""};
}

// Returns every reason, in the order the third line names them.
std::array<ExpandReason, 7> expand_reasons(const FileSurvey& survey) {
    const CopyChanges changes = changes_of(survey);
    const LooseForms& f = changes.forms;
    return {{{f.running_status > 0, msg_info_running_status},
             {f.silent_note_ons > 0, msg_info_silent_note_ons},
             {changes.format_0, msg_info_format_0},
             {f.f7_packets > 0, msg_info_packets},
             {f.long_header, msg_info_long_header},
             count_reason(changes),
             cut_reason(changes)}};
}

// Prints the second line: format, chunks, division, the tempo at the first note, the tempo's changes.
void print_figures(Console& console, const FileSurvey& survey) {
    const FileHeader& header = survey.header;
    if (survey.chunks.size() == 1)
        say(console, msg_info_one_chunk, unsigned{header.format});
    else
        say(console, msg_info_chunks, unsigned{header.format}, survey.chunks.size());
    if (is_smpte(header.division))
        say(console, msg_info_smpte);
    else
        say(console, msg_info_division, unsigned{header.division});
    say(console, msg_info_tempo, static_cast<unsigned long long>(quarters_a_minute(first_note_tempo(survey))));
    if (survey.tempo_changes > 0)
        say(console, msg_info_tempo_changes, static_cast<unsigned long long>(survey.tempo_changes));
    say(console, "\n");
}

// Prints the third line, when the file needs tonvalo-expand: every reason.
void print_reasons(Console& console, const FileSurvey& survey) {
    bool any = false;
    for (const ExpandReason& reason : expand_reasons(survey)) {
        if (!reason.applies) continue;
        say(console, any ? ", " : msg_info_needs_expand);
        say(console, reason.text.c_str());
        any = true;
    }
    if (any) say(console, "\n");
}

// Returns the channels of `chunk`, 1 to 16, ascending and comma-separated,
// a run of three or more as its first and last: "1-9,11,12"; "-" for none.
std::string channels_text(const ChunkSummary& chunk) {
    const auto has = [&](unsigned channel) { return channel < channel_count && (chunk.channels >> channel & 1) != 0; };
    std::string text;
    for (unsigned first = 0; first < channel_count; ++first) {
        if (!has(first)) continue;
        unsigned last = first;
        while (has(last + 1)) ++last;
        text += (text.empty() ? "" : ",") + std::to_string(first + 1);
        if (last > first) text += (last - first > 1 ? "-" : ",") + std::to_string(last + 1);
        first = last;
    }
    return text.empty() ? "-" : text;
}

// Returns a note as SND writes it: "O", the octave, the name.
std::string snd_note(std::uint8_t note) { return "O" + std::to_string(snd_octave(note)) + note_name(note % 12); }

// Returns the lowest and the highest note of `chunk`, "O3C-O5G"; "-" for none.
std::string range_text(const ChunkSummary& chunk) {
    return chunk.notes == 0 ? "-" : snd_note(chunk.lowest) + "-" + snd_note(chunk.highest);
}

// Returns the span `span` of the song at `division` ticks a quarter, "0:12-2:34"; "-" for none.
std::string span_text(const std::optional<SongSpan>& span, std::uint16_t division) {
    return span ? clock_text(span->from, division) + "-" + clock_text(span->to, division) : "-";
}

// Prints the row of chunk `index`, which plays `time` in the song.
void print_row(Console& console, std::size_t index, const ChunkSummary& chunk, const std::string& time) {
    const bool named = !chunk.name.empty() || chunk.program >= 0;
    say(console, msg_info_row, index, own(channels_text(chunk).c_str()), static_cast<unsigned long long>(chunk.notes),
        own(range_text(chunk).c_str()), static_cast<unsigned long long>(chunk.most_at_once),
        named ? msg_info_time_width : 0, own(time.c_str()));
    if (named) say(console, "  ");
    say_file_text(console, chunk.name.data(), chunk.name.size());
    if (chunk.program >= 0) {
        if (!chunk.name.empty()) say(console, " ");
        say(console, "(%s)", own(gm_program_name(static_cast<std::uint8_t>(chunk.program))));
    }
    say(console, "\n");
}

// Prints the note under the suggestion of chunk `index`, behind `lead`, when
// it plays less than half of the song; returns whether it did.
bool print_part_of_song(Console& console, const char* lead, const FileSurvey& survey, const SongTiming& timing,
                        std::size_t index) {
    const std::optional<SongSpan>& part = timing.chunks[index];
    if (!part || !timing.song || !lasts_less_than_half(*part, *timing.song)) return false;
    const std::uint16_t division = survey.header.division;
    say(console, msg_info_part_of_song, lead, index, own(span_text(part, division).c_str()),
        own(span_text(timing.song, division).c_str()));
    return true;
}

// Prints, behind `lead`, the line of the next two candidates of `ranking`, or of the one, when there are any.
void print_next_candidates(Console& console, const char* lead, const std::vector<std::size_t>& ranking) {
    if (ranking.size() < 2) return;
    say(console, msg_info_next, lead, ranking[1]);
    if (ranking.size() > 2) say(console, msg_info_next_more, ranking[2]);
    say(console, "\n");
}

// Returns why the file `path` gets no commands although it has a melody: a
// line of its own; null when it gets them.
const char* why_no_commands(const char* path, const FileSurvey& survey) {
    if (survey.header.format > 1) return msg_info_only_format_1;
    if (std::strcmp(path, "-") == 0) return msg_info_no_file;
    return nullptr;
}

// Returns the commands that make chunk `index` of the file `path` a tune to
// hear, for tonvalo-info run as `program`, with the files they write.
TunePlan tune_commands(const char* program, const char* path, const FileSurvey& survey, std::size_t index) {
    const CommandNames names = command_names(program, path);
    TunePlan plan;
    const std::string* converted = &names.input;
    if (needs_expanding(survey)) {
        plan.commands.push_back({names.tonvalo_expand, names.input, names.full});
        plan.made.push_back(names.full);
        converted = &names.full;
    }
    plan.commands.push_back({names.tonvalo, "-i", *converted, "-o", names.snd, "-t", std::to_string(index), "-m"});
    if (survey.tune->fill) plan.commands.back().insert(plan.commands.back().end(), {"-f", std::to_string(*survey.tune->fill)});
    plan.commands.push_back({names.tonvalo_wav, "-b", std::to_string(play_tempo(tune_quarters_a_minute(survey, index))),
                             names.snd, names.wav});
    plan.made.push_back(names.snd);
    plan.made.push_back(names.wav);
    return plan;
}

// Says so, behind `lead`, when the tune of chunk `index` goes faster or slower
// than tonvalo-wav plays: its WAV file then plays at the nearest tempo it
// takes. Returns whether it did.
bool print_tempo_outside(Console& console, const char* lead, const FileSurvey& survey, std::size_t index) {
    const std::uint64_t tempo = tune_quarters_a_minute(survey, index);
    if (tempo == play_tempo(tempo)) return false;
    say(console, msg_info_tempo_outside, lead, static_cast<unsigned long long>(tempo), slowest_play_tempo,
        fastest_play_tempo, play_tempo(tempo));
    return true;
}

// The suggestion that print_choice said: the melody's chunk, none without
// notes, and whether a note on it was said.
struct Choice {
    std::optional<std::size_t> melody;
    bool noted = false;
};

// Prints the suggestion for the file `path` surveyed as `survey`, whose
// chunks play at `timing`, each line behind `lead`: the melody's chunk, the
// notes on it (that on the tempo where there are commands) and the next
// candidates.
Choice print_choice(Console& console, const char* lead, const char* path, const FileSurvey& survey,
                    const SongTiming& timing) {
    const MelodyChoice choice = choose_melody(survey.chunks);
    if (choice.ranking.empty()) {
        say(console, msg_info_no_melody, lead);
        return {};
    }
    const std::size_t melody = choice.ranking.front();
    const TuneFacts& tune = *survey.tune;
    say(console, msg_info_melody, lead, melody);
    const bool part_of_song = print_part_of_song(console, lead, survey, timing, melody);
    const bool accompaniment = tune.accompaniment != Accompaniment::none;
    if (accompaniment) say(console, msg_info_accompaniment, lead, melody, own(accompaniment_text(tune.accompaniment)));
    const bool tempo_outside =
        why_no_commands(path, survey) == nullptr && print_tempo_outside(console, lead, survey, melody);
    print_next_candidates(console, lead, choice.ranking);
    if (tune.fill) say(console, msg_info_fill, lead, *tune.fill);
    return {melody, part_of_song || accompaniment || tempo_outside};
}

// Prints the suggestion and the commands or why there are none.
void print_suggestion(Console& console, const char* program, const char* path, const FileSurvey& survey,
                      const SongTiming& timing) {
    const std::optional<std::size_t> melody = print_choice(console, "", path, survey, timing).melody;
    if (!melody) return;
    if (const char* why = why_no_commands(path, survey)) return say(console, why);
    for (const Command& command : tune_commands(program, path, survey, *melody).commands)
        say(console, msg_info_command, "  ", shell_line(command).c_str());
}

}  // namespace

std::optional<FileSurvey> read_survey(const char* path, Console& console) {
    std::FILE* in = companion_open_input({path, nullptr}, nullptr, console);  // no output to be the input
    if (in == nullptr) return std::nullopt;
    FileSurvey survey = survey_stream(in);
    close_input(in);
    if (survey.read_error != 0) {
        say_path_failed(console, msg_read_failed, path, survey.read_error);
        return std::nullopt;
    }
    if (survey.error != ReadError::none) {
        say_error_at(console, path, survey.offset, read_error_text(survey.error));
        return std::nullopt;
    }
    return survey;
}

void print_info_report(Console& console, const char* program, const char* path, const FileSurvey& survey) {
    say(console, msg_info_file, path);
    print_figures(console, survey);
    print_reasons(console, survey);
    say(console, msg_info_table_head);
    const SongTiming timing = time_chunks(survey);
    for (std::size_t i = 0; i < survey.chunks.size(); ++i)
        print_row(console, i, survey.chunks[i], span_text(timing.chunks[i], survey.header.division));
    say(console, "\n");
    print_suggestion(console, program, path, survey, timing);
}

std::string line_lead(const char* path) { return std::string(path) + ": "; }

TunePlan plan_tune(Console& console, const char* program, const char* path, const FileSurvey& survey) {
    const std::string lead = line_lead(path);
    const Choice choice = print_choice(console, lead.c_str(), path, survey, time_chunks(survey));
    const char* why = choice.melody ? why_no_commands(path, survey) : msg_info_no_notes;
    TunePlan plan = why == nullptr ? tune_commands(program, path, survey, *choice.melody) : TunePlan{};
    plan.why_none = why;
    plan.noted = choice.noted;
    return plan;
}

bool needs_expanding(const FileSurvey& survey) { return changes_anything(changes_of(survey)); }
