// What the README and the manual pages show: every SND text of a made-up
// example is what tonvalo writes of the example's notes, read from the
// documents themselves.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "run_harness.h"

namespace {

// The documents that give examples.
const char* const documents[] = {"README.md", "man/tonvalo.1", "man/tonvalo-expand.1", "man/tonvalo-wav.1",
                                 "man/tonvalo-info.1"};

// Returns the lines of the document `name`, a path below the source folder.
std::vector<std::string> lines_of(const std::string& name) {
    std::ifstream in(std::string(TONVALO_SOURCE_DIR) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An example as a document notes it, in a line of its own that the page
// does not show (a roff comment, an HTML comment in Markdown) or that it
// does: "example: -m at 96: C5 0-192, C4 0-192, E4 96-288 -> K1MN O5L1CC",
// tonvalo's options, the ticks a quarter, each note as its name and
// octave (C4 is middle C, "/2" behind it for channel 2, else channel 1)
// with its first and its end tick, and the SND text it gives. The notes
// are chunk 1's, behind a chunk 0 without events, unless groups name their
// chunks: "chunk 2: C5 0-96; chunk 7: G4 96-288" (the chunks between
// without events). A group may give its events one by one in file order
// instead: "events 0 off A5, 0 on A5, 96 off A5", each its tick, on or off
// and its note.
struct Example {
    std::string where;  // the document and the line
    std::vector<std::string> options;
    std::uint16_t division;
    std::string notes;
    std::string snd;
};

const std::regex example_line(R"(example: (.*?) ?at (\d+): (.*) -> (K1MN \S*))");
// An SND text with its tokens, as a document shows one.
const std::regex snd_text(R"(K1MN [A-Z0-9#]+)");

// Returns the words of `text`, split at blanks.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Returns the examples that the documents note.
std::vector<Example> noted_examples() {
    std::vector<Example> examples;
    for (const char* document : documents) {
        const std::vector<std::string> lines = lines_of(document);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (!std::regex_search(lines[i], m, example_line)) continue;
            examples.push_back({std::string(document) + ":" + std::to_string(i + 1), words_of(m[1]),
                                static_cast<std::uint16_t>(std::stoi(m[2])), m[3], m[4]});
        }
    }
    return examples;
}

// A note of an example: its key, channel (from 0) and ticks.
struct NoteOfExample {
    int key, channel;
    std::uint32_t start, end;
};

const char note_pattern[] = R"(([A-G]#?)(-?\d)(?:/(\d+))?)";

// Returns the key of the note named by `name` and `octave` ("C#", "4").
int key_of(const std::string& name, const std::string& octave);

// Returns the note numbers of the names C to B, sharps only.
int pitch_class(const std::string& name) {
    static const std::map<std::string, int> classes = {{"C", 0}, {"C#", 1}, {"D", 2},  {"D#", 3},
                                                       {"E", 4}, {"F", 5},  {"F#", 6}, {"G", 7},
                                                       {"G#", 8}, {"A", 9}, {"A#", 10}, {"B", 11}};
    return classes.at(name);
}

// Returns the notes of `text`: "C5 0-192, C#4/2 96-288".
int key_of(const std::string& name, const std::string& octave) { return 12 * (std::stoi(octave) + 1) + pitch_class(name); }

std::vector<NoteOfExample> notes_of(const std::string& text) {
    static const std::regex note(note_pattern + std::string(R"( (\d+)-(\d+))"));
    std::vector<NoteOfExample> notes;
    for (std::sregex_iterator it(text.begin(), text.end(), note), end; it != end; ++it) {
        const std::smatch& m = *it;
        notes.push_back({key_of(m[1], m[2]), m[3].matched ? std::stoi(m[3]) - 1 : 0,
                         static_cast<std::uint32_t>(std::stoul(m[4])), static_cast<std::uint32_t>(std::stoul(m[5]))});
    }
    return notes;
}

// Returns the events of `text` in the order given: "0 off A5, 0 on A5, 96 off A5".
Bytes given_events_of(const std::string& text) {
    static const std::regex event(R"((\d+) (on|off) )" + std::string(note_pattern));
    Bytes bytes;
    std::uint32_t tick = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), event), end; it != end; ++it) {
        const std::smatch& m = *it;
        const auto at = static_cast<std::uint32_t>(std::stoul(m[1]));
        const int channel = m[5].matched ? std::stoi(m[5]) - 1 : 0;
        const int status = (m[2] == "on" ? 0x90 : 0x80) | channel;
        bytes += varlen(at - tick) + static_cast<char>(status) + static_cast<char>(key_of(m[3], m[4])) + '\x40';
        tick = at;
    }
    return bytes;
}

// Returns the events of `notes` in the order of their ticks; at one tick
// the notes that end there, then those that start there, each in the
// order given, and a note that ends where it starts after its start.
Bytes events_of(const std::vector<NoteOfExample>& notes) {
    struct Event {
        std::uint32_t tick;
        int rank;  // 0 an end of an earlier note, 1 a start, 2 the end of a note of no length
        std::size_t order;
        Bytes bytes;
    };
    std::vector<Event> events;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const NoteOfExample& n = notes[i];
        const char key = static_cast<char>(n.key);
        events.push_back({n.start, 1, i, Bytes(1, static_cast<char>(0x90 | n.channel)) + key + '\x40'});
        events.push_back({n.end, n.end == n.start ? 2 : 0, i, Bytes(1, static_cast<char>(0x80 | n.channel)) + key + '\x40'});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    Bytes bytes;
    std::uint32_t tick = 0;
    for (const Event& e : events) {
        bytes += varlen(e.tick - tick) + e.bytes;
        tick = e.tick;
    }
    return bytes;
}

// Returns the chunks of an example's file from its notes `body`: each
// group's events in its chunk, the others without events.
std::vector<Bytes> chunks_of(const std::string& body) {
    static const std::regex named(R"(^chunk (\d+): (.*)$)");
    std::vector<Bytes> chunks(2);
    std::size_t next = 1;  // the chunk of a group that names none
    for (std::size_t from = 0; from <= body.size();) {
        const std::size_t to = std::min(body.find("; ", from), body.size());
        std::string group = body.substr(from, to - from);
        from = to + 2;
        std::smatch m;
        std::size_t index = next;
        if (std::regex_match(group, m, named)) {
            index = std::stoul(m[1]);
            group = m[2];
        }
        if (chunks.size() <= index) chunks.resize(index + 1);
        chunks[index] = group.starts_with("events ") ? given_events_of(group) : events_of(notes_of(group));
    }
    for (Bytes& chunk : chunks) chunk = track(chunk);
    return chunks;
}

class Documents : public RunTest {};

TEST_F(Documents, EverySndTextOfAnExampleIsWhatTonvaloWritesOfItsNotes) {
    const std::vector<Example> examples = noted_examples();
    ASSERT_FALSE(examples.empty());
    for (const Example& example : examples) {
        const std::vector<Bytes> chunks = chunks_of(example.notes);
        ASSERT_TRUE(std::any_of(chunks.begin(), chunks.end(), [](const Bytes& chunk) { return chunk != track(""); }))
            << example.where << ": no notes in " << example.notes;
        // Without -t, tonvalo converts chunk 1.
        write_file("song.mid", midi_file(chunks, example.division));
        std::vector<std::string> args = {"-i", "song.mid", "-o", "song.snd"};
        args.insert(args.end(), example.options.begin(), example.options.end());
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << example.where << "\n" << result.out;
        EXPECT_EQ(read_file("song.snd"), example.snd) << example.where;
    }
}

// Every SND text of a document stands beside the notes of its example, and
// every example noted is one the document shows: an example added without
// its notes, or notes left behind by a changed one, fail here.
TEST(DocumentsExamples, EverySndTextShownHasItsNotesAndEveryExampleNotedIsShown) {
    for (const char* document : documents) {
        std::vector<std::string> shown, noted;
        for (const std::string& line : lines_of(document)) {
            std::smatch m;
            if (std::regex_search(line, m, example_line)) {
                noted.push_back(m[4]);
                continue;
            }
            for (std::sregex_iterator it(line.begin(), line.end(), snd_text), end; it != end; ++it)
                shown.push_back(it->str());
        }
        const auto holds = [](const std::vector<std::string>& texts, const std::string& snd) {
            return std::find(texts.begin(), texts.end(), snd) != texts.end();
        };
        for (const std::string& snd : shown)
            EXPECT_TRUE(holds(noted, snd)) << document << " shows " << snd << " without the notes of its example";
        for (const std::string& snd : noted)
            EXPECT_TRUE(holds(shown, snd)) << document << " notes an example of " << snd << " that it does not show";
    }
}

}  // namespace
