// libFuzzer entry for tonvalo-info: whole in-process runs on the input bytes
// as the MIDI file, written in a temporary folder of its own.
//
// Besides the sanitizers' own findings, a run ends with status 0 exactly when
// tonvalo-expand accepts the same bytes; otherwise with status 2 and the
// expander's error line, its reason and offset. For a file it accepts, the
// survey must be that of the copy, row for row, figure for figure (and so
// every chunk's length in the copy right), with the same tempo map, and say
// that the file needs expanding exactly when the copy differs; a file that
// ends inside a chunk, as the expander says, is named so among the reasons,
// with the same chunk and size. The line of
// the next candidates names the next two chunks with notes but the melody,
// or the one, and is there when another chunk has notes. With -c, the
// standard output holds the report's commands alone and nothing else, the
// standard error the report's suggestion, each line behind the file's name,
// and where the report has no commands, the run ends with status 3 and
// says why in one more line there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/companion.h"
#include "console/read_errors.h"
#include "fuzz_support.h"
#include "info/info_run.h"
#include "info/report.h"
#include "info/survey.h"

namespace {

// What a run printed on its two streams, and its status.
struct InfoRun {
    int status = 0;
    std::string out, err;
};

// Returns what `stream`, a memory stream of `text`, holds, and frees it.
std::string taken(std::FILE* stream, char*& text, std::size_t& size) {
    std::fclose(stream);
    std::string bytes(text, size);
    std::free(text);
    return bytes;
}

// Runs tonvalo-info on `args` (behind its name); with `apart`, its standard
// output and error apart, else both into `out`.
InfoRun run_info(std::initializer_list<const char*> args, bool apart) {
    std::vector<const char*> argv{"tonvalo-info"};
    argv.insert(argv.end(), args);
    char *out_text = nullptr, *err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = apart ? open_memstream(&err_text, &err_size) : out;
    require(out != nullptr && err != nullptr, "the console opens");
    InfoRun run;
    run.status = info_program(static_cast<int>(argv.size()), argv.data(), {out, err});
    if (apart) run.err = taken(err, err_text, err_size);
    run.out = taken(out, out_text, out_size);
    return run;
}

// Returns the survey of `bytes`.
FileSurvey survey_bytes(const std::string& bytes) {
    std::FILE* in = open_bytes(bytes);
    FileSurvey survey = survey_stream(in);
    std::fclose(in);
    return survey;
}

// Checks the survey of `input` against that of the expander's copy of it,
// which has every chunk of the copy with its true length.
void check_survey(const std::string& input, const std::string& copy) {
    const FileSurvey survey = survey_bytes(input), of_copy = survey_bytes(copy);
    require(survey.error == ReadError::none && of_copy.error == ReadError::none,
            "the survey accepts what the expander accepts");
    require(survey.chunks == of_copy.chunks && survey.tempo_map == of_copy.tempo_map,
            "the rows of the copy, their figures, lengths and times, and its tempo map");
    require(survey.tempo_changes == of_copy.tempo_changes, "the copy's tempo changes");
    require(needs_expanding(survey) == (copy != input), "the file needs expanding when the copy differs");
    require(!needs_expanding(of_copy), "the copy needs no expanding");
}

// The suggestion of a report and its commands.
struct Suggestion {
    std::string lines;     // from "Melodie: " on, each behind a lead given
    std::string commands;  // one a line, without their indent
};

// Returns where the suggestion of the report `report` begins, behind the
// last of the table's rows, whose names may hold any text; npos for none.
std::size_t suggestion_at(const std::string& report) {
    const std::size_t at = report.rfind("\nMelodie: ");
    return at == std::string::npos ? at : at + 1;
}

// Returns the suggestion of the report `report`, each line behind `lead`.
Suggestion suggestion_in(const std::string& report, const std::string& lead) {
    const std::size_t from = suggestion_at(report);
    std::istringstream lines(from == std::string::npos ? "" : report.substr(from));
    Suggestion suggestion;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  "))
            suggestion.commands += line.substr(2) + "\n";
        else if (!line.starts_with("Keine Befehle: "))
            suggestion.lines += lead + line + "\n";
    }
    return suggestion;
}

// Checks the run with -c against the report of the same file, which was
// shown with status `status`.
void check_commands_alone(const std::string& path, const std::string& report, int status) {
    const InfoRun run = run_info({"-c", path.c_str()}, true);
    if (status != companion_ok) {
        require(run.status == status && run.out.empty() && run.err == report, "-c: the error on standard error");
        return;
    }
    const Suggestion suggestion = suggestion_in(report, path + ": ");
    require(run.err.starts_with(suggestion.lines), "-c: the suggestion behind the file's name on standard error");
    const std::string why = run.err.substr(suggestion.lines.size());
    if (!suggestion.commands.empty()) {
        require(run.status == companion_ok && run.out == suggestion.commands && why.empty(), "-c: the commands alone");
        return;
    }
    require(run.status == info_no_commands && run.out.empty(), "-c: status 3 and nothing where there are no commands");
    require(why.starts_with("Keine Befehle: ") && why.find('\n') == why.size() - 1, "-c: one line that says why");
}

// Returns the chunk indices that the line of the suggestion beginning with
// `head` of the report `report` names ("Spur 3, Spur 5"); none without that line.
std::vector<std::size_t> chunks_named(const std::string& report, const std::string& head) {
    const std::size_t from = suggestion_at(report);
    std::vector<std::size_t> chunks;
    if (from == std::string::npos) return chunks;
    const std::size_t at = report.find("\n" + head, from - 1);  // the suggestion's lines each behind a newline
    if (at == std::string::npos) return chunks;
    const std::size_t begin = at + 1 + head.size();
    std::istringstream line(report.substr(begin, report.find('\n', begin) - begin));
    for (std::string name; std::getline(line, name, ',');)
        chunks.push_back(std::stoul(name.substr(name.find("Spur ") + 5)));
    return chunks;
}

// Checks the line of the next candidates of the report `report` of the file surveyed as `survey`.
void check_next_candidates(const std::string& report, const FileSurvey& survey) {
    const std::vector<ChunkSummary>& chunks = survey.chunks;
    const auto with_notes = static_cast<std::size_t>(
        std::count_if(chunks.begin(), chunks.end(), [](const ChunkSummary& c) { return c.notes > 0; }));
    const std::vector<std::size_t> next = chunks_named(report, "Auch m\x94glich: ");
    require(next.size() == std::min<std::size_t>(2, with_notes == 0 ? 0 : with_notes - 1),
            "the next two candidates, or as many as the other chunks with notes");
    if (next.empty()) return;
    const std::size_t melody = chunks_named(report, "Melodie: ").at(0);
    for (std::size_t i = 0; i < next.size(); ++i)
        require(next[i] < chunks.size() && chunks[next[i]].notes > 0 && next[i] != melody &&
                    (i == 0 || next[i] != next[0]),
                "a next candidate is another chunk with notes");
}

// Checks the reasons of the report `report` against the expander's `result`
// on the same bytes: where the file ends inside a chunk is the last of them
// exactly when the expander says so.
void check_cut_reason(const std::string& report, const ExpandResult& result) {
    const std::size_t second_line = report.find('\n') + 1, third_line = report.find('\n', second_line) + 1;
    const std::string line = report.substr(third_line, report.find('\n', third_line) - third_line);
    const bool reasons = line.starts_with("Braucht tonvalo-expand: ");
    if (result.cut) {
        require(reasons && line.ends_with(" " + file_cut_text(*result.cut)), "the cut-off, the last of the reasons");
        return;
    }
    const std::string cut_words(msg_read_file_ends, std::strchr(msg_read_file_ends, '%'));
    require(!reasons || line.find(cut_words) == std::string::npos, "no cut-off where the expander says none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = (run_folder() / "in.mid").string();
    std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(size));
    std::string copy;
    const InfoRun report = run_info({path.c_str()}, false);
    const ExpandResult expanded = expand_bytes(input, copy);
    check_commands_alone(path, report.out, report.status);
    if (expanded.error != ReadError::none) {
        require(report.status == companion_failed, "status 2 where the expander fails");
        const std::string line = "Fehler: '" + path + "', Byte " + std::to_string(expanded.offset) + ": " +
                                 read_error_text(expanded.error) + ".\n";
        require(report.out == line, "the expander's error line");
        return 0;
    }
    require(report.status == companion_ok, "status 0 where the expander accepts the file");
    require(std::string_view(report.out).starts_with("MIDI-Datei: " + path + "\nTyp "), "the report");
    check_survey(input, copy);
    check_next_candidates(report.out, survey_bytes(input));
    check_cut_reason(report.out, expanded);
    return 0;
}
