// Micro-benchmarks of the walk of one track: listing, dump and conversion.
//
// The console text collects in the run's console buffer, as in a real run,
// and is drained to /dev/null, so what is timed is the walk and the
// formatting, not a terminal.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/run_state.h"
#include "app/track_walker.h"
#include "midi_gen.h"

namespace {

// What a run does with the chunk walked: lists it (a run without an SND
// file), follows its notes while listing (a chunk before the one to convert),
// dumps it (-v), or converts it; following and converting also in chord
// mode, converting also in melody mode.
enum Mode { listing, following, following_chords, diagnostic, converting, converting_chords, melody };

// Sets up the fresh run `run` in `mode`, its console and SND file drained to `null_sink`.
void start_run(RunState& run, Mode mode, std::FILE* null_sink) {
    open_run_state(run, null_sink);
    run.conversion.division = 96;
    run.options.diagnostic_mode = mode == diagnostic;
    run.conversion.chord_mode = mode == following_chords || mode == converting_chords;
    run.note_path = mode == melody                          ? NotePath::melody
                    : mode != listing && mode != diagnostic ? NotePath::converter
                                                            : NotePath::none;
    run.options.melody_mode = mode == melody;
    if (mode == converting || mode == converting_chords || mode == melody) {
        out_open(run.snd, null_sink, 1 << 16);
        run.conversion.converting = true;
    }
}

// Walks a generated note track of state.range(0) bytes over and over in `mode`.
void walk(benchmark::State& state, Mode mode) {
    const GeneratedTrack track = make_note_track(static_cast<std::size_t>(state.range(0)), 1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(track.data.data());
    const auto length = static_cast<std::uint32_t>(track.data.size());
    std::FILE* null_sink = std::fopen("/dev/null", "w");
    {
        RunState run;
        start_run(run, mode, null_sink);
        for (auto _ : state) {
            // Melody mode converts one chunk a run: each walk is that chunk, afresh.
            if (mode == melody) {
                run.melody = MelodyState{};
                run.chunk_start = run.ticks;
                melody_chunk_start(run.melody, run.conversion.division);
            }
            walk_track(run, data, length);
            if (mode == melody) melody_chunk_end(run.melody, tune_output(run), chunk_time(run));
            benchmark::ClobberMemory();
        }
        out_flush(run.console.out);
        out_flush(run.snd);
    }
    std::fclose(null_sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * track.events));
}

void track_sizes(benchmark::internal::Benchmark* b) { b->Arg(64 << 10)->Arg(16 << 20); }

}  // namespace

BENCHMARK_CAPTURE(walk, listing, listing)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, following, following)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, following_chords, following_chords)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, diagnostic, diagnostic)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, converting, converting)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, converting_chords, converting_chords)->Apply(track_sizes);
BENCHMARK_CAPTURE(walk, melody, melody)->Apply(track_sizes);

BENCHMARK_MAIN();
