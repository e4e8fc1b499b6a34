// libFuzzer entry for tonvalo-info: whole in-process runs on the input bytes
// as the MIDI file, written in a temporary folder of its own.
//
// Besides the sanitizers' own findings, a run ends with status 0 exactly when
// tonvalo-expand accepts the same bytes; otherwise with status 2 and the
// expander's error line, its reason and offset. For a file it accepts, the
// survey must be that of the copy, row for row, figure for figure (and so
// every chunk's length in the copy right), and say that the file needs
// expanding exactly when the copy differs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "console/companion.h"
#include "expand/expand_messages.h"
#include "fuzz_support.h"
#include "info/info_run.h"
#include "info/survey.h"

namespace {

// Runs tonvalo-info on the file `path`; returns its status and stores its console in `said`.
int run_info(const std::string& path, std::string& said) {
    const char* argv[] = {"tonvalo-info", path.c_str()};
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    require(console != nullptr, "the console opens");
    const int status = info_program(2, argv, {console, console});
    std::fclose(console);
    said.assign(text, size);
    std::free(text);
    return status;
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
    require(survey.error == ExpandError::none && of_copy.error == ExpandError::none,
            "the survey accepts what the expander accepts");
    require(survey.chunks == of_copy.chunks, "the rows of the copy, their figures and lengths");
    require(survey.tempo == of_copy.tempo && survey.tempo_changes == of_copy.tempo_changes, "the copy's tempo");
    require(needs_expanding(survey) == (copy != input), "the file needs expanding when the copy differs");
    require(!needs_expanding(of_copy), "the copy needs no expanding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = (run_folder() / "in.mid").string();
    std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(size));
    std::string said, copy;
    const int status = run_info(path, said);
    const ExpandResult expanded = expand_bytes(input, copy);
    if (expanded.error != ExpandError::none) {
        require(status == companion_failed, "status 2 where the expander fails");
        const std::string line = "Fehler: '" + path + "', Byte " + std::to_string(expanded.offset) + ": " +
                                 expand_error_text(expanded.error) + ".\n";
        require(said == line, "the expander's error line");
        return 0;
    }
    require(status == companion_ok, "status 0 where the expander accepts the file");
    require(std::string_view(said).starts_with("MIDI-Datei: " + path + "\nTyp "), "the report");
    check_survey(input, copy);
    return 0;
}
