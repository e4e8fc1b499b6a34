// Real MIDI files from Debian's packages: game music a sequencer wrote
// (planetblupi-music-midi) and tunes abc2midi renders from abcmidi's
// examples. Skipped when neither is installed; what another MIDI reader
// reads from them, when python3-mido is installed too.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "expand/expand_run.h"
#include "info/gm_names.h"
#include "info/info_run.h"
#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "run_harness.h"

namespace {

// What the converter meets in one track of a copy: whether every event is
// whole and has its status byte, whether one note at most sounds at a time,
// and how many notes last at least a tick.
struct TrackNotes {
    bool clean = true;
    bool melody = true;
    int notes = 0;
};

TrackNotes notes_of(const std::uint8_t* data, const std::uint8_t* end) {
    constexpr ReadRules converter{.running_status = false, .f7_packets = false};
    TrackNotes track;
    std::uint32_t now = 0, started = 0;
    int sounding = -1;
    for (const std::uint8_t* at = data; at < end && track.clean;) {
        MidiEvent event;
        at = read_event(at, end, converter, 0, event);
        track.clean = at != nullptr && event.status >= 0x80 && event.status != 0xF7;
        if (!track.clean) break;
        now += event.delta;
        if (event.status >> 4 == 0x9) {
            track.melody &= sounding < 0;
            sounding = event.data[0];
            started = now;
        } else if (event.status >> 4 == 0x8 && event.data[0] == sounding) {
            track.notes += now != started;
            sounding = -1;
        }
    }
    return track;
}

// Returns how many notes the SND text holds.
int notes_in(const std::string& snd) {
    return static_cast<int>(std::count_if(snd.begin() + 5, snd.end(), [](char c) { return c >= 'A' && c <= 'G'; }));
}

using RealFiles = RunTest;

TEST_F(RealFiles, ExpandCleanlyAndTheirMelodiesConvertNoteForNote) {
    const std::vector<std::string> paths = real_midi_files();
    if (paths.empty()) GTEST_SKIP() << "neither planetblupi-music-midi nor abcmidi is installed";
    int melodies = 0;
    for (const std::string& path : paths) {
        const char* argv[] = {"tonvalo-expand", path.c_str(), "copy.mid"};
        ASSERT_EQ(captured([&](std::FILE* console) { return expand_program(3, argv, {console, console}); }).status, 0) << path;
        const Bytes copy = read_file("copy.mid");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy.data());
        int index = 0;
        for (std::size_t at = file_header_size; at + chunk_header_size <= copy.size(); ++index) {
            const ChunkHeader chunk = parse_chunk_header(bytes + at);
            const std::uint8_t* data = bytes + at + chunk_header_size;
            at += chunk_header_size + chunk.length;
            const TrackNotes track = notes_of(data, data + chunk.length);
            EXPECT_TRUE(track.clean) << path << " chunk " << index;
            if (!chunk.is_track || !track.melody || track.notes == 0) continue;
            ++melodies;
            EXPECT_EQ(run({"-i", "copy.mid", "-o", "tune.snd", "-t", std::to_string(index)}).status, 0);
            EXPECT_EQ(notes_in(read_file("tune.snd")), track.notes) << path << " chunk " << index;
        }
    }
    EXPECT_GT(melodies, 0);
}

// Returns what the command `command` prints on standard output; empty when it fails.
std::string output_of(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return pclose(pipe) == 0 ? out : "";
}

// Returns the lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns a row as tonvalo-info shows it, from the fields that mido_survey.py
// prints for it: the figures, the name's bytes in hexadecimal, the program.
std::string row_from(const std::string& fields) {
    std::istringstream in(fields);
    std::string figures, name_hex, program_text;
    std::getline(in, figures, '\t');
    std::getline(in, name_hex, '\t');
    std::getline(in, program_text);
    std::string name;
    for (std::size_t i = 0; i + 1 < name_hex.size(); i += 2)
        name.push_back(static_cast<char>(std::stoi(name_hex.substr(i, 2), nullptr, 16)));
    const int program = std::stoi(program_text);
    if (program >= 0)
        name += (name.empty() ? "(" : " (") + std::string(gm_program_name(static_cast<std::uint8_t>(program))) + ")";
    return name.empty() ? figures : figures + "  " + name;
}

TEST_F(RealFiles, InfoShowsEveryFigureOfEveryRowAsAnotherMidiReaderReadsIt) {
    const std::string mido = "/usr/bin/python3 " + std::string(TONVALO_SOURCE_DIR) + "/tests/mido_survey.py";
    if (std::system("/usr/bin/python3 -c 'import mido' 2> /dev/null") != 0)
        GTEST_SKIP() << "python3-mido is not installed";
    const std::vector<std::string> paths = real_midi_files();
    if (paths.empty()) GTEST_SKIP() << "neither planetblupi-music-midi nor abcmidi is installed";
    int rows = 0;
    for (const std::string& path : paths) {
        const RunResult info = run_in_process(info_program, "tonvalo-info", {path});
        ASSERT_EQ(info.status, 0) << path;
        const std::vector<std::string> shown = lines_of(info.out), read = lines_of(output_of(mido + " " + path));
        ASSERT_FALSE(read.empty()) << path;
        ASSERT_GE(shown.size(), 1 + read.size() + 2) << info.out;
        EXPECT_EQ(shown[1], read[0]) << path;
        // The table: its head stands behind the figures, the reasons and an empty line.
        const auto head = std::find(shown.begin(), shown.end(), "Spur  Kanal   Noten  Umfang    Zugleich  Name");
        ASSERT_NE(head, shown.end()) << info.out;
        ASSERT_GE(shown.end() - head, static_cast<std::ptrdiff_t>(read.size())) << info.out;
        for (std::size_t i = 1; i < read.size(); ++i, ++rows)
            EXPECT_EQ(head[static_cast<std::ptrdiff_t>(i)], row_from(read[i])) << path;
        EXPECT_EQ(head[static_cast<std::ptrdiff_t>(read.size())], "") << path << ": a row more than mido reads";
        // And the chunks of the copy are as long as the survey computed them.
        ASSERT_EQ(run_in_process(expand_program, "tonvalo-expand", {path, "copy.mid"}).status, 0) << path;
        std::vector<std::uint64_t> lengths;
        for (const ChunkSummary& chunk : survey_of(path).chunks) lengths.push_back(chunk.copy_length);
        EXPECT_EQ(lengths, chunk_lengths(read_file("copy.mid"))) << path;
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
