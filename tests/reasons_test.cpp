// Why a companion cannot open, read or write a path: every such error line
// names the cause, as the system gave it for the call that failed.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "run_harness.h"

using namespace std::string_literals;

namespace {

// What a case needs beyond the test's folder.
enum class Needs { nothing, full_disk, read_only_disk, no_privileges };

// One command with the exact text it must print; a case that depends on a mount or on losing root
// has to say so in `needs`.
struct ReasonCase {
    const char* what;
    std::string command;  // the program and its arguments, run in the test's folder
    std::string line;     // all it says
    Needs needs = Needs::nothing;
};

// The build passes these paths in as macros. Commands run with the test's folder as the current
// one, so a relative path would be looked up there.
const std::string expand = TONVALO_EXPAND_EXE, wav = TONVALO_WAV_EXE, info = TONVALO_INFO_EXE;
const std::string too_long(300, 'a');  // longer than a file name may be

// The command line that runs `command` without the privileges of root, who
// may write where the permissions say no one may; empty where that is not possible.
std::string unprivileged(const std::string& command) {
    if (geteuid() != 0) return command;
    if (std::system("command -v setpriv > /dev/null") != 0) return "";
    // Both ids and the groups change, so for files that root owns the process falls under the bits
    // for others, which SetUp chooses.
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

// Lays out the inputs and obstacles of the cases in RunTest's temporary folder, which is also the
// current one, so relative names work.
class Reasons : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // mkdtemp gives access to the owner alone, so another user could not reach the files
        // inside, and a refusal would say nothing about the path under test.
        std::filesystem::permissions(folder, std::filesystem::perms::all);  // for the unprivileged runs
        write_file("song.mid", midi_file({track(hex("00 90 3c 40 60 80 3c 40"))}));
        Bytes notes;
        // Each round adds 8 bytes, so 4000 rounds give 32000, against the 16384 that size=16k
        // allows.
        for (int i = 0; i < 4000; ++i) notes += hex("00 90 3c 40 30 80 3c 40");
        write_file("big.mid", midi_file({track(notes)}));  // 32 KB, a copy too large for the small disk
        write_file("t.snd", "K1MN L1C");                     // half a second: a WAV file of 44 KB
        write_file("file.txt", "not a folder");
        write_file("secret.mid", "");
        // Done after writing, since an ordinary user could not open the file for writing
        // afterwards.
        std::filesystem::permissions("secret.mid", std::filesystem::perms::none);
        std::filesystem::create_directory("folder");
        std::filesystem::create_directory("locked");
        // Without write permission a new file is refused, yet the test can still list the folder
        // with is_empty.
        std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
        std::filesystem::create_directory("disk");
        std::filesystem::create_directory("read-only");
        // Mounting needs privileges, so failure is an ordinary outcome that leaves `disks` false;
        // the second mount is tried only if the first worked.
        disks = mount("tonvalo-test", "disk", "tmpfs", 0, "size=16k") == 0 &&
                mount("tonvalo-test", "read-only", "tmpfs", MS_RDONLY, "size=16k") == 0;
    }
    void TearDown() override {
        // Must precede the base class: remove_all cannot delete a mount point, and these relative
        // names need the current folder unchanged.
        umount2("disk", MNT_DETACH);
        umount2("read-only", MNT_DETACH);
        RunTest::TearDown();
    }
    bool disks = false;  // the two small file systems are mounted
};

TEST_F(Reasons, EveryLineAboutAPathSaysWhyAndNothingIsLeftBehind) {
    const std::string missing = "Datei oder Ordner fehlt", no_permission = "keine Berechtigung",
                      read_only = "nur lesbar", name_too_long = "Name zu lang", is_folder = "ist ein Ordner",
                      no_space = "kein Platz mehr auf dem Ger\x84t";
    const auto cannot = [](const char* verb, const std::string& path, const std::string& reason) {
        return "Fehler: kann '" + path + "' nicht " + verb + ": " + reason + ".\n";
    };
    // The literal is split because a hex escape takes in every hex digit that follows, and f is
    // one.
    const char open[] = "\x94" "ffnen", read[] = "lesen", write[] = "schreiben";
    // A file used as a folder must give the same text as a missing folder. Linux lets a folder be
    // opened for reading and refuses only the read, hence "lesen" there and not the verb for
    // opening.
    const std::vector<ReasonCase> cases = {
        {"expand into a missing folder", expand + " song.mid nodir/x.mid", cannot(write, "nodir/x.mid", missing)},
        {"wav into a missing folder", wav + " t.snd nodir/t.wav", cannot(write, "nodir/t.wav", missing)},
        {"expand from a missing folder", expand + " nodir/x.mid x.mid", cannot(open, "nodir/x.mid", missing)},
        {"wav from a missing folder", wav + " nodir/t.snd t.wav", cannot(open, "nodir/t.snd", missing)},
        {"info from a missing folder", info + " nodir/x.mid", cannot(open, "nodir/x.mid", missing)},
        {"expand into a file in place of a folder", expand + " song.mid file.txt/x.mid",
         cannot(write, "file.txt/x.mid", missing)},
        {"info from a file in place of a folder", info + " file.txt/x.mid", cannot(open, "file.txt/x.mid", missing)},
        {"expand into a folder", expand + " song.mid folder", cannot(write, "folder", is_folder)},
        {"info reading a folder", info + " folder", cannot(read, "folder", is_folder)},
        {"expand into a name too long", expand + " song.mid " + too_long, cannot(write, too_long, name_too_long)},
        {"wav into a name too long", wav + " t.snd " + too_long, cannot(write, too_long, name_too_long)},
        {"info from a name too long", info + " " + too_long, cannot(open, too_long, name_too_long)},
        {"expand into a read-only folder", expand + " song.mid locked/x.mid",
         cannot(write, "locked/x.mid", no_permission), Needs::no_privileges},
        {"wav into a read-only folder", wav + " t.snd locked/t.wav", cannot(write, "locked/t.wav", no_permission),
         Needs::no_privileges},
        {"expand from a file no one may read", expand + " secret.mid x.mid", cannot(open, "secret.mid", no_permission),
         Needs::no_privileges},
        {"info from a file no one may read", info + " secret.mid", cannot(open, "secret.mid", no_permission),
         Needs::no_privileges},
        {"expand onto a read-only file system", expand + " song.mid read-only/x.mid",
         cannot(write, "read-only/x.mid", read_only), Needs::read_only_disk},
        {"wav onto a read-only file system", wav + " t.snd read-only/t.wav",
         cannot(write, "read-only/t.wav", read_only), Needs::read_only_disk},
        {"expand onto a full file system", expand + " big.mid disk/x.mid", cannot(write, "disk/x.mid", no_space),
         Needs::full_disk},
        {"wav onto a full file system", wav + " t.snd disk/t.wav", cannot(write, "disk/t.wav", no_space),
         Needs::full_disk},
    };
    const std::vector<std::string> before = files();
    int skipped = 0;
    for (const ReasonCase& c : cases) {
        const std::string command = c.needs == Needs::no_privileges ? unprivileged(c.command) : c.command;
        // An empty command means root without setpriv; permissions would not stop root, so the
        // case could not fail as expected.
        if (command.empty() || ((c.needs == Needs::full_disk || c.needs == Needs::read_only_disk) && !disks)) {
            ++skipped;
            continue;
        }
        // The shell opens said.txt as the test's own user, even where setpriv then drops root.
        // Both streams go there, so extra output breaks the comparison too.
        ASSERT_EQ(WEXITSTATUS(std::system((command + " > said.txt 2>&1").c_str())), 2) << c.what;
        EXPECT_EQ(read_file("said.txt"), c.line) << c.what;
        std::filesystem::remove("said.txt");
    }
    EXPECT_EQ(files(), before);
    // files() sees only the top level, so leftovers inside the folders need their own check.
    for (const char* inside : {"folder", "locked", "disk", "read-only"}) EXPECT_TRUE(std::filesystem::is_empty(inside));
    // Comes last so that the cases that can run are checked first; a failure among them still
    // counts as one.
    if (skipped > 0) GTEST_SKIP() << skipped << " cases need a file system mounted or a user without privileges";
}

}  // namespace
