#include "info/song_batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame/companion.h"
#include "console/messages.h"
#include "info/commands.h"
#include "info/info_messages.h"
#include "info/report.h"

namespace {

// A song's lines take a few hundred bytes: a small buffer holds them.
constexpr std::size_t said_buffer_size = 1 << 10;

// One song of the batch and how far it has come.
struct Song {
    const char* path = nullptr;
    std::string said;      // the lines that -c says on standard error, each behind the song's name
    TunePlan plan;
    std::size_t step = 0;  // the command at work
    int console = -1;      // the file that the command at work writes its console into
    std::string end;       // the lines that close its block, without its name: what it made, or why not
    bool made = false;
    bool done = false;
};

// The files that the songs begun so far read or write, each by its place
// in the file system, with the song it belongs to.
using Claims = std::map<std::string, const char*>;

// The songs whose command at work runs, by the process that runs it.
using Running = std::map<pid_t, Song*>;

// Returns what `say_it` says on a console in memory that speaks as
// `console` does: a song's lines wait there until the songs before it are done.
template <class Say>
std::string said_like(const Console& console, Say say_it) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) throw std::bad_alloc();
    Console out;
    out.utf8_texts = console.utf8_texts;
    out.file_controls = console.file_controls;
    out.file_text = console.file_text;
    out_open(out.out, memory, said_buffer_size);
    try {
        say_it(out);
    } catch (...) {
        std::fclose(memory);
        std::free(text);
        throw;
    }
    const bool kept = out_flush(out.out);
    std::fclose(memory);
    std::string said(text, size);
    std::free(text);
    if (!kept) throw std::bad_alloc();
    return said;
}

// Returns the own text `format` with `args`, as say() says it on `console`.
template <class... Args>
std::string said(const Console& console, const char* format, Args... args) {
    return said_like(console, [&](Console& out) { say(out, format, args...); });
}

// Ends `song` with the lines `end`.
void end_song(Song& song, std::string end, bool made) {
    song.end = std::move(end);
    song.made = made;
    song.done = true;
}

// Returns where `name` lies, so that two names of one file give one place.
std::string place_of(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    if (error) return std::filesystem::path(name).lexically_normal().string();
    const std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : place).string();
}

// True when none of `names` belongs to an earlier song; else ends `song`
// with a line that names the song the first of them belongs to, so that no
// song of the run overwrites what another reads or makes.
bool unclaimed(Song& song, const std::vector<std::string>& names, const Claims& claims, const Console& console) {
    for (const std::string& name : names) {
        const auto earlier = claims.find(place_of(name));
        if (earlier == claims.end()) continue;
        end_song(song, said(console, msg_info_taken, name.c_str(), earlier->second), false);
        return false;
    }
    return true;
}

// Claims the input of `song` and the files it makes for it.
void claim_files(const Song& song, Claims& claims) {
    claims.emplace(place_of(song.path), song.path);
    for (const std::string& name : song.plan.made) claims.emplace(place_of(name), song.path);
}

// Starts `command` as a program, found on the PATH where its name has no
// folder, with its standard output and error into the file `console`;
// returns its process, or -1 where it cannot be started.
pid_t start_program(const Command& command, int console) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    pid_t process = -1;
    const bool started = posix_spawn_file_actions_adddup2(&actions, console, STDOUT_FILENO) == 0 &&
                         posix_spawn_file_actions_adddup2(&actions, console, STDERR_FILENO) == 0 &&
                         posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? process : -1;
}

// Starts the command at work of `song`, its console into a file in memory;
// ends the song with a line that says so where it cannot be started.
void start_step(Song& song, Running& running, const Console& console) {
    const Command& command = song.plan.commands[song.step];
    song.console = memfd_create("tonvalo-info-step", MFD_CLOEXEC);
    const pid_t process = song.console < 0 ? -1 : start_program(command, song.console);
    if (process >= 0) {
        running.emplace(process, &song);
        return;
    }
    if (song.console >= 0) close(song.console);
    end_song(song, said(console, msg_info_cannot_start, command[0].c_str()), false);
}

// Surveys `song` as -c does and starts its first command; ends it where
// there is none to start, with the line that says why.
void start_song(Song& song, const char* program, Claims& claims, Running& running, const Console& console) {
    // An input that an earlier song makes is not read: it may be written meanwhile.
    if (!unclaimed(song, {song.path}, claims, console)) return;
    try {
        std::optional<FileSurvey> survey;
        std::string failure = said_like(console, [&](Console& out) { survey = read_survey(song.path, out); });
        if (!survey) return end_song(song, std::move(failure), false);
        song.said = said_like(console, [&](Console& out) { song.plan = plan_tune(out, program, song.path, *survey); });
    } catch (const std::bad_alloc&) {
        return end_song(song, said(console, msg_no_memory_for, song.path), false);
    }
    if (song.plan.why_none != nullptr)
        return end_song(song, said(console, msg_info_no_tune, own(song.plan.why_none)), false);
    if (!unclaimed(song, song.plan.made, claims, console)) return;
    claim_files(song, claims);
    start_step(song, running, console);
}

// Returns all that the file `fd` holds, read from its start.
std::string read_all(int fd) {
    std::string bytes;
    char block[1 << 12];
    if (lseek(fd, 0, SEEK_SET) != 0) return bytes;
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
    return bytes;
}

// Returns the argument of `command` that `line` holds at `at`, the longest
// of them; null for none.
const std::string* argument_at(const std::string& line, std::size_t at, const Command& command) {
    const std::string* found = nullptr;
    for (const std::string& word : command)
        if (!word.empty() && line.compare(at, word.size(), word) == 0 && (found == nullptr || word.size() > found->size()))
            found = &word;
    return found;
}

// Says the line `line` of the console of `command`: the program's own text,
// in code page 437 as it writes it into a file, with the paths of its
// command line as they are.
void say_step_line(Console& out, const std::string& line, const Command& command) {
    std::size_t text = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::string* path = argument_at(line, at, command);
        if (path == nullptr) {
            ++at;
            continue;
        }
        say(out, line.substr(text, at - text).c_str());
        out_write(out.out, path->data(), path->size());
        at += path->size();
        text = at;
    }
    say(out, line.substr(text).c_str());
}

// Says why the command `command` failed with the wait status `status`,
// having written `written` on its console: its own "Fehler:" lines, or where
// it has none, how it ended.
void say_step_failure(Console& out, const Command& command, int status, const std::string& written) {
    bool any = false;
    for (std::size_t from = 0; from < written.size();) {
        const std::size_t end = std::min(written.find('\n', from), written.size());
        const std::string line = written.substr(from, end - from);
        from = end + 1;
        if (!line.starts_with(msg_info_error_lead)) continue;
        say_step_line(out, line + "\n", command);
        any = true;
    }
    if (any) return;
    if (WIFSIGNALED(status))
        say(out, msg_info_step_signal, command[0].c_str(), WTERMSIG(status));
    else
        say(out, msg_info_step_status, command[0].c_str(), WEXITSTATUS(status));
}

// Returns the files made, separated by ", ".
std::string made_list(const std::vector<std::string>& made) {
    std::string list;
    for (const std::string& name : made) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Takes the end of the command at work of `song`, which ended with the wait
// status `status`: starts its next command, or ends the song with what it
// made, or with why the command failed.
void end_step(Song& song, int status, Running& running, const Console& console) {
    const Command& command = song.plan.commands[song.step];
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::string written = succeeded ? std::string() : read_all(song.console);
    close(song.console);
    if (!succeeded)
        return end_song(song, said_like(console, [&](Console& out) { say_step_failure(out, command, status, written); }),
                        false);
    if (++song.step < song.plan.commands.size()) return start_step(song, running, console);
    end_song(song, said(console, msg_info_made, made_list(song.plan.made).c_str()), true);
}

// Waits for a command at work to end and takes its end; where none is left
// to wait for (a parent that ignores its children's ends lets them go
// unseen), ends every song at work with a line that says so.
void wait_for_step(Running& running, const Console& console) {
    int status = 0;
    pid_t process;
    do process = waitpid(-1, &status, 0);
    while (process < 0 && errno == EINTR);
    if (process < 0) {
        for (auto& [unseen, song] : running) {
            close(song->console);
            const char* program = song->plan.commands[song->step][0].c_str();
            end_song(*song, said(console, msg_info_step_unseen, program), false);
        }
        running.clear();
        return;
    }
    const auto found = running.find(process);
    if (found == running.end()) return;  // not a command of the batch
    Song& song = *found->second;
    running.erase(found);
    end_step(song, status, running, console);
}

// The line on a terminal that tells which song the batch is at.
struct Progress {
    Console console;
    bool on = false;           // its stream is a terminal
    std::size_t columns = 0;   // the terminal's width; 0 where unknown
    std::string line;          // the line on the terminal, blanks and all; empty for none
};

constexpr std::size_t progress_buffer_size = 1 << 10;

// Opens the progress line on `stream`, shown only where that is a terminal.
void open_progress(Progress& progress, std::FILE* stream) {
    console_open(progress.console, stream, progress_buffer_size, ConsoleUse::report);
    progress.on = stream != nullptr && is_terminal(stream);
    winsize size{};
    if (progress.on && ioctl(fileno(stream), TIOCGWINSZ, &size) == 0) progress.columns = size.ws_col;
}

// Writes `line` over the progress line on the terminal, with blanks over
// what is left of a longer one; cut to the terminal's width, so that it
// stays one line.
void show_progress(Progress& progress, std::string line) {
    if (!progress.on) return;
    if (progress.columns > 0 && line.size() >= progress.columns) {
        std::size_t cut = progress.columns - 1;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
        line.resize(cut);
    }
    line.resize(std::max(line.size(), progress.line.size()), ' ');
    if (line == progress.line) return;
    out_char(progress.console.out, '\r');
    out_write(progress.console.out, line.data(), line.size());
    out_flush(progress.console.out);
    progress.line = std::move(line);
}

// Takes the progress line off the terminal, the cursor back at its start.
void clear_progress(Progress& progress) {
    if (progress.line.empty()) return;
    show_progress(progress, "");
    out_char(progress.console.out, '\r');
    out_flush(progress.console.out);
    progress.line.clear();
}

// Returns the progress line for song `index` of `count`, from 0, at `path`: "[12/34] songs/l.mid".
std::string progress_line(std::size_t index, std::size_t count, const char* path) {
    return "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + path;
}

// Writes the block of `song` to `console`: the lines that -c says, then its
// end, each line behind the song's name.
void print_block(Console& console, const Song& song) {
    out_str(console.out, song.said.c_str());
    const std::string lead = line_lead(song.path);
    for (std::size_t from = 0; from < song.end.size();) {
        const std::size_t end = std::min(song.end.find('\n', from) + 1, song.end.size());
        out_write(console.out, lead.data(), lead.size());
        out_write(console.out, song.end.data() + from, end - from);
        from = end;
    }
}

// Writes the blocks of the songs from `printed` on that are done, up to the
// first that is not, with the progress line out of their way; returns the
// first not written.
std::size_t print_done(Console& console, Progress& progress, const std::vector<Song>& songs, std::size_t printed) {
    if (printed == songs.size() || !songs[printed].done) return printed;
    clear_progress(progress);
    for (; printed < songs.size() && songs[printed].done; ++printed) print_block(console, songs[printed]);
    out_flush(console.out);
    return printed;
}

// Says the line that counts the songs, the tunes made, the failures and the songs with a note.
void say_summary(Console& console, const std::vector<Song>& songs) {
    const auto count = [&](auto test) { return static_cast<std::size_t>(std::count_if(songs.begin(), songs.end(), test)); };
    const std::size_t made = count([](const Song& song) { return song.made; });
    const std::size_t noted = count([](const Song& song) { return song.plan.noted; });
    say(console, msg_info_tunes_summary, songs.size(), songs.size() == 1 ? "Lied" : "Lieder", made,
        songs.size() - made, noted);
}

}  // namespace

int make_tunes(const TuneBatch& batch, Console& console, std::FILE* progress_stream) {
    std::vector<Song> songs(batch.songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) songs[i].path = batch.songs[i];
    Progress progress;
    open_progress(progress, progress_stream);
    Claims claims;
    Running running;
    for (std::size_t started = 0, printed = 0; printed < songs.size();) {
        for (; started < songs.size() && running.size() < batch.jobs; ++started)
            start_song(songs[started], batch.program, claims, running, console);
        printed = print_done(console, progress, songs, printed);
        if (printed == songs.size()) break;
        // The song whose block comes next: the one the output waits for.
        show_progress(progress, progress_line(printed, songs.size(), songs[printed].path));
        wait_for_step(running, console);
    }
    clear_progress(progress);
    say_summary(console, songs);
    const bool all_made = std::all_of(songs.begin(), songs.end(), [](const Song& song) { return song.made; });
    return all_made ? companion_ok : info_tunes_failed;
}

unsigned cores_at_hand() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::clamp(static_cast<unsigned>(CPU_COUNT(&cores)), 1u, most_jobs);
}
