// What writing an output may and may not do: it never touches anything but
// the output (a device, a FIFO or a socket in the output's place stays as it
// was), it keeps the mode of the file it replaces, it works for every name
// and depth the system takes and refuses longer paths before making a
// folder, and a failed run leaves no temporary file (the folders it made
// stay).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"
#include "platform/replacement_steps.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "tests/support/system_call_trace.h"
#endif

namespace vorlent {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempFolder;

Bytes SmallBitmap() {
    return test::BuildBitmap(4, 4, {test::DistinctColour(1), test::DistinctColour(2), test::kGreen});
}

// The code and the shown message of the file error `operation` raised
// (code 0 when none).
struct Raised {
    int code = 0;
    std::string message;
};

Raised RaisedBy(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EInOutError& error) {
        return {error.Code(), MessageForDisplay(error.Message())};
    }
    return {};
}

char Delimiter() {
    return IsPathDelimiter('\\') ? '\\' : '/';
}

std::string Delimited(const std::string& a, const std::string& b) {
    return a + Delimiter() + b;
}

// `path` with one-letter folders added until it is nearly `length` long.
std::string Deepened(std::string path, char letter, std::size_t length) {
    while (path.size() + 2 + 8 < length) {
        path += Delimiter();
        path += letter;
    }
    return path;
}

// ------------------------------------------------------- leftovers and names

// Files that earlier, killed runs left under the temporary names the
// converter once used: they neither block the conversion nor are touched.
TEST(OutputSafety, LeftoverTemporaryFilesNeitherBlockNorAreTouched) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    std::vector<std::string> expected = {"in.bmp", "out.bam"};
    for (int n = 0; n < 120; ++n) {
        const std::string name = "out.bam." + std::to_string(n) + ".tmp";
        folder.Write(name, {'x'});
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(RaisedBy([&] { ConvertBitmapFile(source, folder.File("out.bam")); }).code, 0) << run;
    }
    EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")).size(), 1064u + 16);
    EXPECT_EQ(folder.Listing(), expected);
    EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam.7.tmp")), Bytes{'x'});
}

// Where no older output exists, the new file never has the output's name
// before it is complete (a failure removes only its own temporary name,
// which then cannot be another run's output moved there meanwhile): an
// unnamed one gets it when complete, a named one has a name of its own
// until then. Dropped half written, it leaves nothing.
TEST(OutputSafety, ANewOutputHasTheOutputsNameOnlyWhenComplete) {
    for (TemporaryKind kind : {TemporaryKind::LeastLeftBehind, TemporaryKind::Named}) {
        TempFolder folder;
        const std::string target = folder.File("out.bam");
        const std::size_t named = kind == TemporaryKind::Named || !folder.HasUnnamedFiles() ? 1 : 0;
        {
            ReplacementFile dropped(target, FileIdentity(), kind);
            dropped.WriteExact("half", 4);
            EXPECT_EQ(folder.Listing().size(), named);
            EXPECT_FALSE(fs::exists(fs::u8path(target)));
        }
        EXPECT_TRUE(folder.Listing().empty());
        ReplacementFile kept(target, FileIdentity(), kind);
        kept.WriteExact("new", 3);
        EXPECT_EQ(folder.Listing().size(), named);
        EXPECT_FALSE(fs::exists(fs::u8path(target)));
        kept.Commit();
        EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"});
    }
}

// A file that appears at the output while the new one is written (another
// run's output) is not blindly replaced, nor kept by mistake: it is looked
// at as an older output is, so it is replaced when it may be and refused
// when it is the source.
TEST(OutputSafety, AFileThatAppearsAtTheOutputMeanwhileIsLookedAtFirst) {
    for (TemporaryKind kind : {TemporaryKind::LeastLeftBehind, TemporaryKind::Named}) {
        TempFolder folder;
        const std::string target = folder.File("out.bam");
        {
            ReplacementFile replacement(target, FileIdentity(), kind);
            replacement.WriteExact("new", 3);
            folder.Write("out.bam", {'o', 't', 'h', 'e', 'r'});
            EXPECT_EQ(RaisedBy([&] { replacement.Commit(); }).code, 0);
        }
        EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"});

        fs::remove(fs::u8path(target));
        const std::string source = folder.Write("in.bmp", SmallBitmap());
        const RawFile opened = RawFile::OpenForReading(source);
        {
            ReplacementFile replacement(target, vorlent::IdentityOf(opened), kind);
            replacement.WriteExact("new", 3);
            fs::create_hard_link(fs::u8path(source), fs::u8path(target));
            EXPECT_EQ(RaisedBy([&] { replacement.Commit(); }).code, 5);
        }
        EXPECT_EQ(test::ReadWholeFile(source), SmallBitmap());
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
    }
}

// The step that gives a complete file the name of an output that did not
// exist never replaces a file, whichever way the file system lets it move
// (a move that refuses to replace, or a link), and moves when it may.
TEST(OutputSafety, MovingIntoANewPlaceNeverReplaces) {
    TempFolder folder;
    folder.Write("new", {'n'});
    folder.Write("taken", {'t'});
    {
        const replacement_steps::OpenedFolder opened = replacement_steps::OpenFolder(FolderOf(folder.File("new")));
        EXPECT_FALSE(replacement_steps::TryMoveNew(*opened, "new", "taken"));
        EXPECT_EQ(test::ReadWholeFile(folder.File("taken")), Bytes{'t'});
        EXPECT_TRUE(replacement_steps::TryMoveNew(*opened, "new", "free"));
    }
    EXPECT_EQ(test::ReadWholeFile(folder.File("free")), Bytes{'n'});
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"free", "taken"}));
}

// Both kinds of temporary file leave nothing when the replacement is
// committed, and nothing when it is dropped half written.
TEST(OutputSafety, NeitherKindOfTemporaryFileIsLeftBehind) {
    for (TemporaryKind kind : {TemporaryKind::LeastLeftBehind, TemporaryKind::Named}) {
        TempFolder folder;
        const std::string target = folder.Write("out.bam", {'o', 'l', 'd'});
        {
            ReplacementFile dropped(target, FileIdentity(), kind);
            dropped.WriteExact("half", 4);
        }
        EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"});
        ReplacementFile kept(target, FileIdentity(), kind);
        kept.WriteExact("new", 3);
        kept.Commit();
        EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"});
    }
}

#ifndef _WIN32
// Names up to the file system's 255 bytes work; the temporary name must not
// be built on the output's.
TEST(OutputSafety, OutputNamesUpToTheLimitWork) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    for (std::size_t length : {250u, 254u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".bam";
        EXPECT_EQ(RaisedBy([&] { ConvertBitmapFile(source, folder.File(name)); }).code, 0) << length;
        EXPECT_EQ(test::ReadWholeFile(folder.File(name)).size(), 1064u + 16) << length;
    }
    EXPECT_EQ(folder.Listing().size(), 4u);
}
#endif

// A path as deep as the system takes works; a longer one is refused with
// its message before any folder is made.
TEST(OutputSafety, DeepPathsWorkUpToTheSystemsLimitAndLongerOnesMakeNothing) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
#ifdef _WIN32
    const std::size_t limit = MAX_PATH;  // characters, with the terminating one
#else
    const std::size_t limit = PATH_MAX;
#endif
    // Folders of one letter each, as deep as the limit allows.
    const std::string deep = Deepened(folder.File("d"), 'd', limit);
    const std::string fits = Delimited(deep, "out.bam");
    ASSERT_LT(fits.size(), limit);
    EXPECT_EQ(RaisedBy([&] { ConvertBitmapFile(source, fits); }).code, 0) << fits.size();
    EXPECT_EQ(test::ReadWholeFile(fits).size(), 1064u + 16);

    for (std::size_t length : {limit, limit + 1, 40 * limit}) {
        TempFolder empty;
        std::string tooDeep = Deepened(empty.File("e"), 'e', length);
        tooDeep = Delimited(tooDeep, std::string(length - tooDeep.size() - 1, 'o'));
        ASSERT_EQ(tooDeep.size(), length);
        const Raised raised = RaisedBy([&] { ConvertBitmapFile(source, tooDeep); });
        EXPECT_EQ(raised.code, 206) << length;
        EXPECT_EQ(raised.message, "E/A-Fehler 206.") << length;
        EXPECT_TRUE(empty.Listing().empty()) << length;
    }
}

// Folders of one and two letters are made like any other; only a root
// needs no making.
TEST(OutputSafety, MissingFoldersWithShortNamesAreMade) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    for (const char* name : {"x", "ab", "xyz"}) {
        const std::string output = Delimited(name, "out.bam");
        EXPECT_EQ(RaisedBy([&] { ConvertBitmapFile(source, output); }).code, 0) << name;
        EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16) << name;
    }
    fs::current_path(before);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"ab", "in.bmp", "x", "xyz"}));
#ifdef _WIN32
    for (const char* root : {"c:", "c:\\", "c:/", "\\"}) {
        EXPECT_NO_THROW(ForceDirectories(root)) << root;
        EXPECT_TRUE(DirectoryExists(root)) << root;
    }
#else
    EXPECT_NO_THROW(ForceDirectories("/"));
    EXPECT_TRUE(DirectoryExists("/"));
#endif
}

// ------------------------------------------- folders made for an output

// Folders made for an output stay when the run fails: a folder that looks
// empty may hold another run's file that has no name yet, so removing it
// could ruin that run. Nothing but the made folders is left.
TEST(OutputSafety, FoldersMadeForAFailedRunStayEmpty) {
    TempFolder folder;
    const Bytes bitmap = SmallBitmap();
    const std::string source = folder.Write("in.bmp", bitmap);
    const std::string cutOff = folder.Write("cut.bmp", Bytes(bitmap.begin(), bitmap.end() - 10));
    struct Case {
        const char* name;
        std::string source;
        std::string output;
        int code;
    };
    const std::vector<Case> cases = {
        {"CutOffSource", cutOff, folder.File(Delimited("cut1", Delimited("cut2", "out.bam"))), 100},
#ifdef _WIN32
        // A name Windows does not take fails only at the file's creation.
        {"InvalidName", source, folder.File("new1\\new2\\what?.bam"), 123},
#else
        // A name longer than the file system takes fails only when the
        // file is made.
        {"NameTooLong", source, folder.File("new1/new2/" + std::string(256, 'n')), 206},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RaisedBy([&] { ConvertBitmapFile(c.source, c.output); }).code, c.code) << c.name;
        const std::string made = FolderOf(c.output);
        EXPECT_TRUE(fs::is_directory(fs::u8path(made))) << c.name;
        EXPECT_TRUE(fs::is_empty(fs::u8path(made))) << c.name;
    }
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"cut.bmp", "cut1", "in.bmp", "new1"}));
}

// Two runs write into one new folder: the first made it, the second's file
// has no name yet. The first fails; the second must still find its folder.
TEST(OutputSafety, AFailingRunLeavesTheFolderOfARunStillWriting) {
    TempFolder folder;
    const std::string shared = folder.File(Delimited("shared", "sub"));
    const Bytes written = {'s', 'e', 'c', 'o', 'n', 'd'};
    auto first = std::make_unique<ReplacementFile>(Delimited(shared, "a.bam"));
    ReplacementFile second(Delimited(shared, "b.bam"));
    second.WriteExact(written.data(), written.size());
    first.reset();  // failed before its commit
    EXPECT_EQ(RaisedBy([&] { second.Commit(); }).code, 0);
    EXPECT_EQ(test::ReadWholeFile(Delimited(shared, "b.bam")), written);
    EXPECT_EQ(fs::directory_iterator(fs::u8path(shared))->path().filename().u8string(), "b.bam");
}

#ifdef _WIN32
// ------------------------------------------------------------- devices

// The null device in the output's or the source's place is refused at once.
TEST(OutputSafety, DevicesAreRefusedAsOutputAndSource) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        const Raised asOutput = RaisedBy([&] { ConvertBitmapFile(source, device); });
        EXPECT_EQ(asOutput.code, 5) << device;
        EXPECT_EQ(asOutput.message, "Dateizugriff verweigert.") << device;
        EXPECT_EQ(RaisedBy([&] { ConvertBitmapFile(device, folder.File("out.bam")); }).code, 5) << device;
    }
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"in.bmp"});
    // A name Windows takes for a device, in any folder and with any
    // extension, is refused before the folder is made.
    for (const char* device : {"CON", "con.bam", "sub\\Com1.bam", "LPT9 .png"}) {
        const Raised asOutput = RaisedBy([&] { ConvertBitmapFile(source, folder.File(device)); });
        EXPECT_EQ(asOutput.code, 5) << device;
        EXPECT_EQ(asOutput.message, "Dateizugriff verweigert.") << device;
    }
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"in.bmp"});
}
#else
// ------------------------------------------------------ special files

// A special file made in the test's own folder. `make` returns false when
// this process may not make it (a device node needs root).
struct SpecialFile {
    const char* name;
    std::function<bool(const std::string& path)> make;
};

bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

const std::vector<SpecialFile>& SpecialFiles() {
    static const std::vector<SpecialFile> files = {
        {"fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }},
        {"socket", MakeSocket},
        {"null-device",
         [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"link-to-fifo",
         [](const std::string& path) {
             return ::mkfifo((path + ".target").c_str(), 0666) == 0 &&
                    ::symlink((path + ".target").c_str(), path.c_str()) == 0;
         }},
    };
    return files;
}

// What identifies a file system object: replaced or truncated, it differs.
struct Identity {
    dev_t device;
    ino_t inode;
    mode_t mode;
    dev_t special;
    off_t size;
    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && mode == o.mode && special == o.special && size == o.size;
    }
};

Identity IdentityOf(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return Identity{};
    return {info.st_dev, info.st_ino, info.st_mode, info.st_rdev, info.st_size};
}

// A FIFO that were opened would block the test for good: end it instead.
class HangGuard {
public:
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
};

TEST(OutputSafety, SpecialFilesAreRefusedAtOnceAndLeftAsTheyWere) {
    const HangGuard guard;
    for (const SpecialFile& special : SpecialFiles()) {
        TempFolder folder;
        const std::string source = folder.Write("in.bmp", SmallBitmap());
        const std::string path = folder.File(special.name);
        if (!special.make(path)) {
            std::cout << "[   INFO   ] " << special.name << " cannot be made by this process: not tried\n";
            continue;
        }
        const std::vector<std::string> listing = folder.Listing();
        const Identity before = IdentityOf(path);

        const Raised asOutput = RaisedBy([&] { ConvertBitmapFile(source, path); });
        EXPECT_EQ(asOutput.code, 5) << special.name;
        EXPECT_EQ(asOutput.message, "Dateizugriff verweigert.") << special.name;
        const Raised asSource = RaisedBy([&] { ConvertBitmapFile(path, folder.File("out.bam")); });
        EXPECT_EQ(asSource.code, 5) << special.name;
        EXPECT_EQ(asSource.message, "Dateizugriff verweigert.") << special.name;

        EXPECT_EQ(IdentityOf(path), before) << special.name;
        EXPECT_EQ(folder.Listing(), listing) << special.name;
    }
}

// ---------------------------------------------------------- permissions

TEST(OutputSafety, AReplacedOutputKeepsItsModeAndOwner) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const bool root = ::geteuid() == 0;
    // With the set-user-ID, set-group-ID and sticky bits: the owner and
    // group are kept too, so those bits still mean what they meant.
    for (mode_t mode : {0600, 0640, 0604, 0755, 02664, 04755, 01644}) {
        const std::string output = folder.Write("out.bam", {'o', 'l', 'd'});
        // Only root may give a file to someone else; giving it away takes
        // the set-ID bits off, so the mode is set after.
        if (root) {
            const int given = ::chown(output.c_str(), 1234, 4321);
            // Root of a user namespace (the 32-bit suite under qemu) may not
            // give a file to an id the namespace does not map.
            if (given != 0 && errno == EINVAL) {
                GTEST_SKIP() << "cannot give a file to user 1234 here (not mapped in this user namespace)";
            }
            ASSERT_EQ(given, 0);
        }
        ASSERT_EQ(::chmod(output.c_str(), mode), 0);
        ASSERT_EQ(RaisedBy([&] { ConvertBitmapFile(source, output); }).code, 0) << std::oct << mode;
        struct stat info;
        ASSERT_EQ(::stat(output.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        if (root) {
            EXPECT_EQ(info.st_uid, 1234u) << std::oct << mode;
            EXPECT_EQ(info.st_gid, 4321u) << std::oct << mode;
        }
        EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16);
        ::unlink(output.c_str());
    }
}

// An output whose owner this user cannot keep (another user's file it may
// write) becomes this user's: the set-user-ID and set-group-ID bits, which
// would now run as this user, go; the sticky bit stays.
TEST(OutputSafety, AnOutputThatCannotKeepItsOwnerLosesItsSetIdBits) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody to stage another user's file";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const std::string output = folder.Write("out.bam", {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(output.c_str(), 07666), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
        ::_exit(RaisedBy([&] { ConvertBitmapFile(source, output); }).code == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Root of a user namespace (the 32-bit suite under qemu) has no nobody.
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become the user nobody here";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the conversion as nobody failed";
    struct stat info;
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_mode & 07777, 01666u) << "mode " << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16);
}

// ---------------------------------------------------------- durability

// The new file reaches the disk before it has the output's name, and the
// folder's new entry after: whenever the system stops, the output's name
// stands for the older output or for the complete new one, never for a
// part. Seen in the converter's system calls, whichever way the file gets
// its name (an unnamed file linked to it, a temporary name renamed over an
// older output or moved into its place).
TEST(OutputSafety, TheFileIsFlushedBeforeItIsNamedAndTheFolderAfter) {
    const std::string whyNot = test::WhyNoTrace(VORLENT_CONVERT_EXE);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older output" : "no older output");
        TempFolder folder;
        const std::string source = folder.Write("in.bmp", SmallBitmap());
        const std::string output = folder.File("out.bam");
        if (older) folder.Write("out.bam", {'o', 'l', 'd'});
        const int unnamed = ::open(folder.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
        if (unnamed >= 0) ::close(unnamed);
        if (!older && unnamed < 0) {
            // Made under the output's own name, where no older output stands.
            std::cout << "[   INFO   ] " << folder.Path()
                      << " has no unnamed files: the case without an older output is not tried\n";
            continue;
        }
        const test::TracedRun run = test::Trace(VORLENT_CONVERT_EXE,
                                                {"-e", std::string("trace=link,linkat,rename,renameat,renameat2,") +
                                                           test::kWriteCalls + "," + test::kFlushCalls},
                                                {"-o", output, source});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16);

        // The new file is whatever the sprite's bytes went to in the folder.
        const std::string inFolder = fs::canonical(folder.Path()).u8string();
        int file = -1;
        std::size_t lastWrite = 0, naming = run.calls.size();
        for (std::size_t n = 0; n < run.calls.size(); ++n) {
            const test::SystemCall& call = run.calls[n];
            if (test::WritesIn(call, inFolder)) {
                file = call.Descriptor(0);
                lastWrite = n;
            }
            if (naming == run.calls.size() && call.Succeeded() && test::NamesFile(call, output)) naming = n;
        }
        ASSERT_GE(file, 0) << "no write into " << inFolder;
        ASSERT_LT(naming, run.calls.size()) << "the output never got its name";
        ASSERT_LT(lastWrite, naming);
        bool fileFlushed = false, folderFlushed = false;
        for (std::size_t n = lastWrite + 1; n < naming; ++n) {
            fileFlushed |= test::Flushes(run.calls[n]) && run.calls[n].Descriptor(0) == file;
        }
        for (std::size_t n = naming + 1; n < run.calls.size(); ++n) {
            folderFlushed |= test::Flushes(run.calls[n]) && run.calls[n].DescriptorPath(0) == inFolder;
        }
        EXPECT_TRUE(fileFlushed) << "the new file was not flushed between its last write and "
                                 << run.calls[naming].name;
        EXPECT_TRUE(folderFlushed) << "the folder was not flushed after " << run.calls[naming].name;
    }
}

// A batch flushes each new file before it takes its name, as a run of one
// output does, and each folder once, after the last name made in it, not
// once an output: a batch of thousands of small pictures would otherwise
// wait on the disk twice for each.
TEST(OutputSafety, ABatchFlushesEachFileBeforeItsNameAndItsFolderOnceAtTheEnd) {
    const std::string whyNot = test::WhyNoTrace(VORLENT_CONVERT_EXE);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    TempFolder folder;
    std::vector<std::string> arguments = {"-j2", "-d", folder.File("out")};
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const std::string& name : names) arguments.push_back(folder.Write(name + ".bmp", SmallBitmap()));
    const test::TracedRun run = test::Trace(VORLENT_CONVERT_EXE,
                                            {"-e", std::string("trace=link,linkat,rename,renameat,renameat2,") +
                                                       test::kWriteCalls + "," + test::kFlushCalls},
                                            arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string outFolder = fs::canonical(folder.Path() / "out").u8string();

    std::size_t lastNaming = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string output = folder.File("out/" + name + ".bam");
        std::size_t naming = run.calls.size();
        for (std::size_t n = 0; n < run.calls.size() && naming == run.calls.size(); ++n) {
            if (run.calls[n].Succeeded() && test::NamesFile(run.calls[n], output)) naming = n;
        }
        ASSERT_LT(naming, run.calls.size()) << "the output never got its name";
        lastNaming = std::max(lastNaming, naming);
        // An unnamed file is linked by its own descriptor: its last write
        // and a flush of it come before the link.
        // (A named temporary file is renamed by its folder's descriptor:
        // its flush before the rename is the single output's test's.)
        const int file = run.calls[naming].Descriptor(0);
        const std::string filePath = run.calls[naming].DescriptorPath(0);
        if (run.calls[naming].name != "linkat" || file < 0 || filePath == outFolder ||
            filePath.rfind(outFolder, 0) != 0) {
            continue;
        }
        std::size_t lastWrite = run.calls.size();
        for (std::size_t n = naming; n-- > 0 && lastWrite == run.calls.size();) {
            if (test::WritesIn(run.calls[n], outFolder) && run.calls[n].Descriptor(0) == file) lastWrite = n;
        }
        ASSERT_LT(lastWrite, naming) << "no write into the output";
        bool flushed = false;
        for (std::size_t n = lastWrite + 1; n < naming; ++n) {
            flushed |= test::Flushes(run.calls[n]) && run.calls[n].Descriptor(0) == file;
        }
        EXPECT_TRUE(flushed) << "the new file was not flushed between its last write and its name";
    }
    std::vector<std::size_t> folderFlushes;
    for (std::size_t n = 0; n < run.calls.size(); ++n) {
        if (test::Flushes(run.calls[n]) && run.calls[n].DescriptorPath(0) == outFolder) folderFlushes.push_back(n);
    }
    ASSERT_EQ(folderFlushes.size(), 1u) << "the folder was flushed " << folderFlushes.size() << " times";
    EXPECT_GT(folderFlushes.front(), lastNaming) << "the folder was flushed before the last name was made";
}

// ------------------------------------------------------ file-size limit

// Keeps a file-size limit for as long as it lives, with the limit's signal
// ignored as the command-line converter ignores it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        handler_ = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_;
    void (*handler_)(int);
};

TEST(OutputSafety, AFileSizeLimitFailsWithItsMessageAndLeavesNothing) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(256, 256, {test::DistinctColour(3)}));
    const std::string older = folder.Write("out.bam", {'o', 'l', 'd'});
    for (const std::string& output : {folder.File("new/out.bam"), older}) {
        Raised raised;
        {
            const FileSizeLimit limit(32 * 1024);
            raised = RaisedBy([&] { ConvertBitmapFile(source, output); });
        }
        EXPECT_EQ(raised.code, 223) << output;
        EXPECT_EQ(raised.message, "E/A-Fehler 223.") << output;
        // The folder made for the second output stays, empty.
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "new", "out.bam"})) << output;
        EXPECT_TRUE(fs::is_empty(folder.Path() / "new")) << output;
        EXPECT_EQ(test::ReadWholeFile(older), (Bytes{'o', 'l', 'd'}));
    }
}
#endif

}  // namespace
}  // namespace vorlent
