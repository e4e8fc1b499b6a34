// Real MIDI files from Debian's packages: game music a sequencer wrote
// (planetblupi-music-midi) and tunes abc2midi renders from abcmidi's
// examples. Skipped when neither is installed.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "expand/expand_run.h"
#include "midi/chunk_headers.h"
#include "midi/event_reader.h"
#include "run_harness.h"

namespace {

// Returns the paths of the files ending in `suffix` in `folder`, sorted; none when it is missing.
std::vector<std::string> files_in(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> paths;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.path().string().ends_with(suffix)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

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

class RealFiles : public RunTest {
protected:
    // Returns the real files at hand: copies of the game music, and the
    // examples of abcmidi rendered here by abc2midi.
    std::vector<std::string> real_files() {
        std::vector<std::string> paths = files_in("/usr/share/planetblupi/music", ".mid");
        int rendered = 0;
        for (const std::string& abc : files_in("/usr/share/doc/abcmidi/examples", ".abc")) {
            const std::string name = "tune" + std::to_string(rendered++);
            std::filesystem::create_directory(name);
            const std::string command = "cd " + name + " && abc2midi " + abc + " -o tune.mid > /dev/null 2>&1";
            if (std::system(command.c_str()) == 0 && exists(name + "/tune.mid")) paths.push_back(name + "/tune.mid");
        }
        return paths;
    }
};

TEST_F(RealFiles, ExpandCleanlyAndTheirMelodiesConvertNoteForNote) {
    const std::vector<std::string> paths = real_files();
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

}  // namespace
