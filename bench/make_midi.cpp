// make_midi FILE TOTAL_BYTES TRACK_BYTES [TEMPO_CHANGES]
//
// Writes a format-1 MIDI file of about TOTAL_BYTES: a conductor track with
// TEMPO_CHANGES tempo changes behind its first tempo (default none), then as
// many note tracks of at most TRACK_BYTES bytes of data each as fill the
// size, all of the same size. Prints the number of events, the number of
// chunks and the size of the largest chunk's data.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "midi/chunk_headers.h"
#include "midi_gen.h"

namespace {

constexpr std::size_t max_chunks = 65535;

// Returns how many note tracks of at most `track_bytes` fill `room` bytes.
std::size_t note_track_count(std::size_t room, std::size_t track_bytes) {
    std::size_t per_track = track_bytes + chunk_header_size;
    return std::max<std::size_t>(1, (room + per_track - 1) / per_track);
}

bool write_track(std::FILE* out, const GeneratedTrack& track) {
    std::string header = chunk_header("MTrk", static_cast<std::uint32_t>(track.data.size()));
    return std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
           std::fwrite(track.data.data(), 1, track.data.size(), out) == track.data.size();
}

struct Written {
    std::uint64_t events = 0;  // 0 after a write error
    std::size_t chunks = 0;
    std::size_t largest = 0;   // bytes of data of the largest chunk
};

// Writes the whole file; returns what it holds.
Written write_file(std::FILE* out, std::size_t total, std::size_t track_bytes, std::uint32_t tempo_changes) {
    GeneratedTrack conductor = make_conductor_track(tempo_changes);
    std::size_t used = file_header_size + chunk_header_size + conductor.data.size();
    std::size_t room = total > used ? total - used : 0;
    std::size_t tracks = std::min(note_track_count(room, track_bytes), max_chunks - 1);
    std::size_t each = std::max<std::size_t>(64, room / tracks - chunk_header_size);
    std::string header = file_header(static_cast<std::uint16_t>(tracks + 1));
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size() || !write_track(out, conductor)) return {};
    Written written{conductor.events, tracks + 1, conductor.data.size()};
    for (std::size_t i = 1; i <= tracks; ++i) {
        GeneratedTrack track = make_note_track(each, static_cast<std::uint32_t>(i));
        if (!write_track(out, track)) return {};
        written.events += track.events;
        written.largest = std::max(written.largest, track.data.size());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_midi FILE TOTAL_BYTES TRACK_BYTES [TEMPO_CHANGES]\n");
        return 1;
    }
    std::size_t total = std::strtoull(argv[2], nullptr, 10);
    std::size_t track_bytes = std::max<std::size_t>(64, std::strtoull(argv[3], nullptr, 10));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const auto tempo_changes = static_cast<std::uint32_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 0);
    Written written = write_file(out, total, track_bytes, tempo_changes);
    if (std::fclose(out) != 0 || written.events == 0) {
        std::fprintf(stderr, "make_midi: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%llu %zu %zu\n", static_cast<unsigned long long>(written.events), written.chunks, written.largest);
    return 0;
}
