#include "app/run.h"

#include "app/messages.h"
#include "app/run_state.h"
#include "files/output_file.h"
#include "files/same_file.h"
#include "app/track_walker.h"
#include "midi/chunk_headers.h"
#include "snd/melody_converter.h"
#include "snd/snd_format.h"

namespace {

// The SND file is a short line; a small buffer holds most tunes whole.
constexpr std::size_t snd_buffer_size = 1 << 16;

// Parses the command line into run.options; on anything but ParseResult::ok,
// prints why and the usage text.
ParseResult parse_command_line(RunState& run, int argc, const char* const* argv) {
    Options& options = run.options;
    ParseResult result = argc < 2 ? ParseResult::usage : parse_options(argc, argv, options, run.console);
    if (result == ParseResult::ok && options.input_path == nullptr) result = ParseResult::usage;
    if (result == ParseResult::bad_max_pause) console_str(run, msg_bad_max_pause);
    if (result != ParseResult::ok) print_usage(run.console);
    return result;
}

// Returns the stream for the run's console: standard error when the SND
// file the command line names is standard output, where the console would
// be mixed into the tune. Read before anything is shown, as the banner
// already goes there.
std::FILE* console_of_run(int argc, const char* const* argv, const ConsoleStreams& streams) {
    Options options;
    Console unseen;  // what the parser would say goes nowhere: it says it again later
    out_open(unseen.out, nullptr, 256);
    parse_options(argc, argv, options, unseen);
    return is_console_output(options.output_path, streams.out) ? streams.err : streams.out;
}

// Opens the SND file at `path` as `out`, written through the stream `snd`;
// false when it cannot be opened.
bool open_snd(OutputFile& out, const char* path, std::FILE*& snd) {
    if (!output_open(out, path, DashPath::file_name)) return false;
    snd = output_stream(out);
    if (snd == nullptr) output_abort(out);
    return snd != nullptr;
}

// Closes the SND file `snd` of `out` after a run that ended with `status`,
// and returns the run's status. Its bytes take the place of what stood at
// the path only after a run that did its work, or after a run that found no
// MIDI file of format 1 where nothing stood: that leaves the header, on
// which a caller may rely. Any other failure leaves the old file as it was,
// or no file.
int close_snd(RunState& run, OutputFile& out, std::FILE* snd, int status) {
    std::fclose(snd);  // a write that fails here fails the commit
    const bool refused_input = status == status_not_midi || status == status_not_format_1;
    if (status != status_ok && !(refused_input && !out.replaces)) {
        output_abort(out);
        return status;
    }
    if (output_commit(out) || status != status_ok) return status;
    console_printf(run, msg_cannot_write, run.options.output_path);
    return status_output;
}

// Opens the files the options name, runs on them and closes them.
int open_and_run(RunState& run) {
    const Options& options = run.options;
    std::FILE* midi = std::fopen(options.input_path, "rb");
    if (midi == nullptr) {
        console_printf(run, msg_cannot_open, options.input_path);
        return status_input;
    }
    OutputFile out;
    std::FILE* snd = nullptr;
    if (options.output_path != nullptr) {
        const bool over_input = writes_over(midi, options.output_path, DashPath::file_name);
        if (over_input)
            say(run.console, msg_same_file, options.output_path, own(msg_input_midi));
        else if (!open_snd(out, options.output_path, snd))
            console_printf(run, msg_cannot_open, options.output_path);
        if (snd == nullptr) {
            std::fclose(midi);
            return status_output;
        }
    }
    int status = run_on_files(run, midi, snd);
    std::fclose(midi);
    if (snd != nullptr) status = close_snd(run, out, snd, status);
    return status;
}

// Ends the run because the file stops before what it announced.
int fail_incomplete(RunState& run) {
    diag_end_open_line(run);
    console_printf(run, msg_incomplete, run.options.input_path);
    return status_not_midi;
}

void print_header_lines(RunState& run) {
    const Options& options = run.options;
    console_printf(run, msg_input_line, options.input_path);
    if (options.output_path != nullptr) {
        console_printf(run, msg_output_line, options.output_path);
        console_printf(run, msg_track_line, options.track_number);
    }
    console_str(run, "\n");
}

// Walks track `index`; in melody mode the converted chunk's tune, or with
// -f every chunk's top voice, is readied before and finished after the
// walk, wherever the walk ends.
void walk_chunk(RunState& run, std::uint16_t index, const std::uint8_t* data, std::uint32_t length) {
    const NotePath path = run.note_path;
    if (path == NotePath::melody) melody_chunk_start(run.melody, run.conversion.division);
    if (path == NotePath::fill) fill_chunk_start(run.fill, run.conversion.division);
    walk_track(run, data, length);
    if (path == NotePath::melody) melody_chunk_end(run.melody, tune_output(run), chunk_time(run));
    if (path == NotePath::fill)
        fill_chunk_end(run.fill, tune_output(run), chunk_time(run), index, run.options.track_number,
                       run.options.fill_tracks);
}

// Sets what the walk of chunk `index` does with its events.
void begin_chunk(RunState& run, std::uint16_t index) {
    const bool melody = run.options.melody_mode;
    const bool converting = index == run.options.track_number && run.snd.sink != nullptr;
    // Without an SND file, and past the chunk to convert, what the converter
    // would follow can reach no file any more: its steps are left out. In
    // melody mode they are left out everywhere: only the converted chunk's
    // notes count, timed by the tempo of every chunk up to it.
    const bool up_to_converted = run.snd.sink != nullptr && index <= run.options.track_number;
    run.conversion.converting = converting;
    run.note_path = fills_tune(run)  ? NotePath::fill
                    : !up_to_converted ? NotePath::none
                    : !melody        ? NotePath::converter
                    : converting     ? NotePath::melody
                                     : NotePath::none;
    // With -f every chunk's tempo times the tune, written after the last.
    run.following_tempo = (up_to_converted && melody) || fills_tune(run);
    run.chunk_start = run.ticks;
}

// Reads chunk `index` and walks it if it is a track; returns status_ok to go on.
int process_chunk(RunState& run, std::uint16_t index) {
    begin_chunk(run, index);
    std::uint8_t bytes[chunk_header_size];
    if (read_fields(run.midi, bytes, sizeof bytes) != sizeof bytes) return fail_incomplete(run);
    const ChunkHeader header = parse_chunk_header(bytes);
    const std::uint32_t length = header.length;
    if (!read_chunk_data(run.midi, length)) {
        console_printf(run, msg_no_memory, static_cast<unsigned long>(length), run.options.input_path);
        return status_input;
    }
    diag_printf(run, msg_chunk_rule, index, static_cast<unsigned long>(length));
    if (listing_mode(run.options)) console_printf(run, msg_chunk_line, index, static_cast<unsigned long>(length));
    const std::size_t got = run.midi.held;
    if (header.is_track) walk_chunk(run, index, run.midi.data.get(), static_cast<std::uint32_t>(got));
    return got < length ? fail_incomplete(run) : status_ok;
}

// The run from the header chunk to the closing lines.
int run_midi(RunState& run) {
    std::uint8_t bytes[file_header_size] = {};  // a short file leaves no byte undefined
    const bool read = read_fields(run.midi, bytes, sizeof bytes) == sizeof bytes;
    const FileHeader header = parse_file_header(bytes);
    if (!read || !header.is_midi) {
        console_printf(run, msg_not_midi, run.options.input_path);
        return status_not_midi;
    }
    print_header_lines(run);
    run.conversion.division = header.division;
    run.ticks = 0;
    if (header.format != 1) {
        console_str(run, msg_only_format_1);
        return status_not_format_1;
    }
    int status = status_ok;
    for (std::uint16_t index = 0; status == status_ok && index < header.chunk_count; ++index)
        status = process_chunk(run, index);
    // With -f the tune is written once every chunk is walked, or as far as
    // they were where the file ends early.
    if (fills_tune(run)) fill_write(run.fill, tune_output(run), run.conversion.division);
    if (status != status_ok) return status;
    if (run.snd.sink != nullptr && !out_flush(run.snd)) {
        diag_end_open_line(run);
        console_printf(run, msg_cannot_write, run.options.output_path);
        return status_output;
    }
    diag_printf(run, msg_closing_rule);
    console_str(run, msg_finished);
    return status_ok;
}

}  // namespace

int run_on_files(RunState& run, std::FILE* midi, std::FILE* snd) {
    const Options& options = run.options;
    run.conversion.chord_mode = options.chord_mode;
    run.conversion.max_pause = options.max_pause;
    chunk_reader_open(run.midi, midi);
    fill_open(run.fill, options.fill_tracks.size());
    if (snd != nullptr) {
        out_open(run.snd, snd, snd_buffer_size);
        out_str(run.snd, snd_header);
    }
    int status = run_midi(run);
    if (snd != nullptr) out_flush(run.snd);
    out_flush(run.console.out);
    return status;
}

int run_on_streams(const Options& options, std::FILE* midi, std::FILE* snd, std::FILE* console) {
    RunState run;
    open_run_state(run, console);
    run.options = options;
    return run_on_files(run, midi, snd);
}

int run_program(int argc, const char* const* argv, const ConsoleStreams& streams) {
    RunState run;
    open_run_state(run, console_of_run(argc, argv, streams));
    console_str(run, msg_banner);
    const ParseResult parsed = parse_command_line(run, argc, argv);
    int status = parsed == ParseResult::ok     ? open_and_run(run)
                 : parsed == ParseResult::help ? status_ok
                                               : status_usage;
    // A console that could not be written lost the run's report: the run
    // says so on standard error instead of ending as if all went well.
    if (!console_close(run.console, streams.err) && status == status_ok) status = status_output;
    return status;
}
