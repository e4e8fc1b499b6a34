// The output writer: what each kind of path gets, and what a failure leaves.
#include "files/output_file.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "run_harness.h"

namespace fs = std::filesystem;

namespace {

// Sends the same short text through the output writer's open, two writes and commit for each kind
// of path, then checks the bytes that arrive and the names left in the folder. Paths that end at a
// regular file, directly or through links, share the ReplaceCase table, while pipes, sockets and
// devices have their own tests, since the node itself has to stay. Other tests make a write fail,
// abort one or open impossible paths, and expect the folder unchanged. Relative names resolve
// inside the test's own folder, so the listings see what the writer creates.
const std::string tune = "the new bytes, written in two parts";

// Reads from `fd` until its end or until nothing more is waiting.
std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    // A read of 0 is the end and -1 an error or, on a non-blocking descriptor, nothing waiting. A
    // blocking one waits here until its last writer has closed.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

class OutputFileTest : public RunTest {
protected:
    // Writes `tune` to `path` in two writes and commits; true when it is complete.
    static bool write_tune(const std::string& path) {
        OutputFile out;
        if (!output_open(out, path.c_str(), DashPath::standard_stream)) return false;
        // The 35 bytes split into 17 and 18, so a writer that keeps only its last or first write
        // is caught.
        const std::size_t half = tune.size() / 2;
        // The results of both writes are dropped on purpose: a failure has to be remembered and
        // come back from output_commit.
        output_write(out, tune.data(), half);
        output_write(out, tune.data() + half, tune.size() - half);
        return output_commit(out);
    }
    // Every name under the test's folder, in subfolders as "sub/name".
    std::vector<std::string> all_files() {
        std::vector<std::string> names;
        // The iterator does not descend into linked folders, so "linked" counts as one name and
        // the files behind it are not listed twice.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().lexically_relative(folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// `replaced` has to be spelled as all_files() spells it, "sub/song.wav" and not "linked/song.wav",
// because the listing is searched for it.
struct ReplaceCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, target; "/x" is x in the test's folder
    std::vector<const char*> old_files;                      // files there before, each holding "old"
    const char* output;
    const char* replaced;  // the file that gets the bytes
};

// GoogleTest finds this by its name and argument type, and prints the case's description instead
// of its raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class ReplacedFile : public OutputFileTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacedFile, GetsTheBytesThroughATemporaryFileAndLinksStayLinks) {
    const ReplaceCase& c = GetParam();
    fs::create_directory("sub");
    for (const char* name : c.old_files) write_file(name, "old");
    // The leading slash is skipped because joining a path with an absolute one would discard
    // `folder`. Other targets are stored as given and so resolve from the link's own folder.
    for (const auto& [name, target] : c.links)
        fs::create_symlink(target[0] == '/' ? (folder / (target + 1)).string() : target, name);
    const std::vector<std::string> before = all_files();
    // A file created with 0666 under this mask gets 0640, the mode expected below. The mask
    // belongs to the whole process, so it is restored before any check can leave the test.
    const mode_t saved = umask(027);
    const bool written = write_tune(c.output);
    umask(saved);
    EXPECT_TRUE(written);
    EXPECT_EQ(read_file(c.replaced), tune);
    struct stat info;
    ASSERT_EQ(lstat(c.replaced, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    for (const auto& [name, target] : c.links) EXPECT_TRUE(fs::is_symlink(name)) << name;
    std::vector<std::string> expected = before;
    // A dangling link starts with out.wav and sub, and song.wav is the one name that may be added.
    // Where the file was there before, the listing must not change.
    if (std::find(before.begin(), before.end(), c.replaced) == before.end()) expected.push_back(c.replaced);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all_files(), expected);  // no temporary file left behind
}

// In the relative target case, next.wav lies in sub, so its target means sub/song.wav; resolving
// it from the working folder would create song.wav beside out.wav instead.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReplacedFile,
    ::testing::Values(
        ReplaceCase{"a new path", {}, {}, "out.wav", "out.wav"},
        ReplaceCase{"a regular file", {}, {"out.wav"}, "out.wav", "out.wav"},
        ReplaceCase{"a new path in a folder", {}, {}, "sub/out.wav", "sub/out.wav"},
        ReplaceCase{"a link to a file", {{"out.wav", "song.wav"}}, {"song.wav"}, "out.wav", "song.wav"},
        ReplaceCase{"a chain of links", {{"out.wav", "next.wav"}, {"next.wav", "song.wav"}}, {"song.wav"},
                    "out.wav", "song.wav"},
        ReplaceCase{"a dangling link", {{"out.wav", "song.wav"}}, {}, "out.wav", "song.wav"},
        ReplaceCase{"a relative target read from its link's folder",
                    {{"out.wav", "sub/next.wav"}, {"sub/next.wav", "song.wav"}}, {"sub/song.wav"}, "out.wav",
                    "sub/song.wav"},
        ReplaceCase{"an absolute target", {{"out.wav", "/sub/song.wav"}}, {}, "out.wav", "sub/song.wav"},
        ReplaceCase{"a file in a linked folder", {{"linked", "sub"}}, {"sub/song.wav"}, "linked/song.wav",
                    "sub/song.wav"}));

TEST_F(OutputFileTest, WritesIntoAFifo) {
    // The reader has to exist first, since opening a FIFO for writing waits for one or fails
    // without it.
    FifoReader pipe("pipe");
    EXPECT_TRUE(write_tune("pipe"));
    EXPECT_EQ(pipe.take(), tune);
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_EQ(files(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, WritesIntoThePipeBehindALinkLikeStandardOutput) {
    // /dev/stdout is a link to /proc/self/fd/1, whose target names no file.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), "stdout");
    EXPECT_TRUE(write_tune("stdout"));
    // While the test holds this end open, read_all would never see the end of the pipe. The text
    // fits in the pipe's buffer, so it could be written before anyone read.
    close(ends[1]);
    EXPECT_EQ(read_all(ends[0]), tune);
    close(ends[0]);
    EXPECT_TRUE(fs::is_symlink("stdout"));
    EXPECT_EQ(files(), std::vector<std::string>{"stdout"});
}

TEST_F(OutputFileTest, WritesIntoASocket) {
    // Not blocking: a writer that never connected fails the test, not hangs it.
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket");
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Once the socket listens, the kernel queues the connection and its bytes, which lets one
    // thread write first and accept afterwards.
    ASSERT_EQ(listen(server, 1), 0);
    EXPECT_TRUE(write_tune("socket"));
    const int client = accept(server, nullptr, nullptr);
    EXPECT_EQ(read_all(client), tune);
    close(client);
    close(server);
    EXPECT_TRUE(fs::is_socket("socket"));
}

TEST_F(OutputFileTest, WritesIntoADeviceAndThroughALinkToIt) {
    if (!make_device("null", 3)) GTEST_SKIP() << "no device can be made here";
    fs::create_symlink("null", "link");
    EXPECT_TRUE(write_tune("null"));
    EXPECT_TRUE(write_tune("link"));
    EXPECT_TRUE(fs::is_character_file("null"));
    EXPECT_TRUE(fs::is_symlink("link"));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(files(), (std::vector<std::string>{"link", "null"}));
}

TEST_F(OutputFileTest, ReportsAWriteThatFailsOnADevice) {
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    OutputFile out;
    ASSERT_TRUE(output_open(out, "full", DashPath::standard_stream));
    EXPECT_FALSE(output_write(out, tune.data(), tune.size()));
    // An empty write has nothing of its own to fail on, so false here shows that the earlier
    // failure sticks.
    EXPECT_FALSE(output_write(out, "", 0));
    EXPECT_FALSE(output_commit(out));
    EXPECT_TRUE(fs::is_character_file("full"));
    EXPECT_EQ(files(), std::vector<std::string>{"full"});
}

TEST_F(OutputFileTest, AFailedWriteOrAnAbortKeepsTheOldFile) {
    write_file("out.wav", "old");
    // Starts as true so that the check below fails if the lambda never runs.
    bool written = true;
    // Even the first half, 17 bytes, exceeds the limit of 8.
    with_file_size_limit(8, [&] { written = write_tune("out.wav"); });
    EXPECT_FALSE(written);
    OutputFile out;
    ASSERT_TRUE(output_open(out, "out.wav", DashPath::standard_stream));
    EXPECT_TRUE(output_write(out, tune.data(), tune.size()));
    // The full text was accepted by now, so only the missing commit keeps "old" in place.
    output_abort(out);
    EXPECT_EQ(read_file("out.wav"), "old");
    EXPECT_EQ(files(), std::vector<std::string>{"out.wav"});
}

// A name of 255 bytes is the longest a folder holds: its temporary file must fit too.
TEST_F(OutputFileTest, WritesAFileOfTheLongestName) {
    // At 248 bytes seven are left for a suffix, at 255 none.
    for (const std::size_t length : {std::size_t{1}, std::size_t{248}, std::size_t{255}}) {
        const std::string name(length, 'a');
        EXPECT_TRUE(write_tune(name)) << length;
        EXPECT_EQ(read_file(name), tune) << length;
        fs::remove(name);
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(OutputFileTest, RefusesWhatCannotBeWritten) {
    fs::create_directory("folder");
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    const std::vector<std::string> before = files();
    for (const char* path : {"folder", "missing/out.wav", "missing/", "loop-a", ""}) {
        OutputFile out;
        EXPECT_FALSE(output_open(out, path, DashPath::standard_stream)) << path;
    }
    EXPECT_EQ(files(), before);
    // Looks inside the folder too, where a temporary file meant for that path could have landed.
    EXPECT_TRUE(fs::is_empty("folder"));
}

}  // namespace
