// Faults of the file system around a conversion: a full disk, a read-only
// source, a source that vanishes or shrinks after it was chosen, an output
// another program holds. Each must show the user its message and lose
// nothing: an older output stays as it was, no temporary file stays behind,
// and the source is never changed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "conversion/convert_command.h"
#include "conversion/core/colour_table.h"
#include "conversion/image_file_conversion.h"
#include "conversion/output_file.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/raised_code.h"
#include "tests/support/read_pixels.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/system_call_trace.h"
#endif

namespace vorlent {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CodeRaisedBy;
using test::TempFolder;

Bytes SmallBitmap() {
    return test::BuildBitmap(4, 4, {test::DistinctColour(1), test::DistinctColour(2), test::kGreen});
}

// ---------------------------------------------------------------- full disk

// The full-disk test writes an output larger than this.
constexpr std::uintmax_t kSmallDiskLimit = std::uintmax_t{2} << 20;

// The folder of a file system of the test run's own, smaller than
// kSmallDiskLimit (scripts/test.sh mounts one when it may), or empty.
std::string SmallDiskFolder() {
    const char* folder = std::getenv("VORLENT_SMALL_DISK");
    if (!folder || !*folder) return std::string();
#ifdef _WIN32
    // Wine reaches the Linux file system through drive Z:.
    return std::string("Z:") + folder;
#else
    return folder;
#endif
}

TEST(FullDisk, FailsWith112AndKeepsTheOlderOutput) {
    const std::string disk = SmallDiskFolder();
    if (disk.empty()) {
        GTEST_SKIP() << "no small file system to fill: set VORLENT_SMALL_DISK to the folder of one "
                        "(scripts/test.sh mounts a 1 MiB tmpfs when it runs as root)";
    }
#ifndef _WIN32
    // Wine reports the size of the whole drive Z:, not of the mount.
    ASSERT_LT(fs::space(fs::u8path(disk)).capacity, kSmallDiskLimit) << disk << " is not small";
#endif

    TempFolder folder;
    // An output larger than the whole file system.
    const auto rows = static_cast<std::int32_t>(kSmallDiskLimit / 2048 + 16);
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(2048, rows, {test::DistinctColour(7)}));
    const std::string output = disk + "/out.bam";
    const Bytes older = SmallBitmap();  // any bytes will do
    folder.Write("older", older);
    fs::copy_file(fs::u8path(folder.File("older")), fs::u8path(output), fs::copy_options::overwrite_existing);

    std::string message;
    EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, output); }, &message), 112);
    EXPECT_EQ(message, "E/A-Fehler 112.");
    EXPECT_EQ(test::ReadWholeFile(output), older);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::u8path(disk)))
        left.push_back(entry.path().filename().u8string());
    EXPECT_EQ(left, std::vector<std::string>{"out.bam"});

    // The space the failed attempt took is free again: a small image fits.
    const std::string small = folder.Write("small.bmp", SmallBitmap());
    EXPECT_NO_THROW(ConvertBitmapFile(small, output));
    EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16);
    fs::remove(fs::u8path(output));
}

// ----------------------------------------------------------- read-only source

// Makes a file read-only for as long as it lives, and writable again after,
// so that its folder can be removed (Windows will not delete a read-only
// file).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : path_(fs::u8path(path)) {
        fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    ~ReadOnlyFile() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Root may open a read-only file for writing all the same, natively and
    // under Wine; for such a process a read-only source proves nothing.
    bool CanBeOpenedForWriting() const {
        std::fstream probe(path_, std::ios::in | std::ios::out | std::ios::binary);
        return probe.is_open();
    }

private:
    fs::path path_;
};

// A read-only source converts, and neither a conversion nor a failed one
// changes its bytes or its modification time.
TEST(ReadOnlySource, ConvertsAndIsNeverModified) {
    TempFolder folder;
    const Bytes good = SmallBitmap();
    const Bytes cut(good.begin(), good.end() - 20);
    struct Case {
        const char* name;
        const Bytes& bytes;
        int code;  // 0: converts
    };
    for (const Case& c : {Case{"good.bmp", good, 0}, Case{"cut.bmp", cut, 100}}) {
        const std::string source = folder.Write(c.name, c.bytes);
        // A time long past, so that any write would show in it.
        const auto stamp = fs::last_write_time(fs::u8path(source)) - std::chrono::hours(24 * 400);
        fs::last_write_time(fs::u8path(source), stamp);
        const ReadOnlyFile readOnly(source);
        if (readOnly.CanBeOpenedForWriting()) {
            GTEST_SKIP() << "this process may write read-only files (running as root?): run it as an "
                            "unprivileged user, as scripts/test.sh does with setpriv";
        }
        const std::string output = folder.File(std::string(c.name) + ".bam");
        EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, output); }), c.code) << c.name;
        EXPECT_EQ(test::ReadWholeFile(source), c.bytes) << c.name;
        EXPECT_EQ(fs::last_write_time(fs::u8path(source)), stamp) << c.name;
    }
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"cut.bmp", "good.bmp", "good.bmp.bam"}));
}

// An older output that may not be written is not replaced either: the run
// fails before anything is written, and the file stays as it was.
TEST(ReadOnlyOutput, IsRefusedAndStaysAsItWas) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const Bytes older = {'o', 'l', 'd'};
    const std::string output = folder.Write("out.bam", older);
    const ReadOnlyFile readOnly(output);
    if (readOnly.CanBeOpenedForWriting()) {
        GTEST_SKIP() << "this process may write read-only files (running as root?): run it as an "
                        "unprivileged user, as scripts/test.sh does with setpriv";
    }
    std::string message;
    EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, output); }, &message), 5);
    EXPECT_EQ(message, "Dateizugriff verweigert.");
    EXPECT_EQ(test::ReadWholeFile(output), older);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
}

// ----------------------------------------------- a disk that fails to store

#ifndef _WIN32
// The disk refuses to store the new file when it is committed (an input or
// output error at its flush, put in by strace): the message names the
// output, which was being written, not the source, which was read without
// fault; the older output stays, and nothing is left.
TEST(FailingCommit, NamesTheOutputAndKeepsTheOlderOne) {
    const std::string whyNot = test::WhyNoTrace(VORLENT_CONVERT_EXE);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const Bytes older = {'o', 'l', 'd'};
    const std::string output = folder.Write("out.bam", older);
    const test::TracedRun run = test::Trace(VORLENT_CONVERT_EXE,
                                            {"-e", std::string("trace=") + test::kFlushCalls, "-e",
                                             std::string("inject=") + test::kFlushCalls + ":error=EIO"},
                                            {source, "-o", output});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_EQ(run.err, output + ": input/output error 1117 (input/output error of the device)\n");
    EXPECT_EQ(test::ReadWholeFile(output), older);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
}
#endif

// ------------------------------------------- source changes after the choice

// An open-file dialog after which another program changes the chosen file
// before the conversion reads it.
class ChangingChooser : public SourceFileChooser {
public:
    ChangingChooser(std::string path, std::function<void()> change)
        : path_(std::move(path)), change_(std::move(change)) {}
    bool Execute() override {
        change_();
        return true;
    }
    std::string FileName() const override { return path_; }

private:
    std::string path_;
    std::function<void()> change_;
};

TEST(SourceChangesAfterTheChoice, EachChangeHasItsMessage) {
    struct Change {
        const char* name;
        std::function<void(const fs::path& source)> apply;
        int code;
        const char* message;
    };
    const std::vector<Change> changes = {
        {"Removed", [](const fs::path& source) { fs::remove(source); }, 2, "Datei nicht gefunden."},
        {"FolderRemoved", [](const fs::path& source) { fs::remove_all(source.parent_path()); }, 3,
         "Ungültiger Dateiname."},
        {"ReplacedByAFolder",
         [](const fs::path& source) {
             fs::remove(source);
             fs::create_directory(source);
         },
         5, "Dateizugriff verweigert."},
        {"ShrunkIntoTheHeader", [](const fs::path& source) { fs::resize_file(source, 30); }, 100,
         "Versuch hinter dem Dateiende zu lesen."},
        {"ShrunkIntoThePixels", [](const fs::path& source) { fs::resize_file(source, 54 + 20); }, 100,
         "Versuch hinter dem Dateiende zu lesen."},
        {"Emptied", [](const fs::path& source) { fs::resize_file(source, 0); }, 100,
         "Versuch hinter dem Dateiende zu lesen."},
    };
    for (const Change& change : changes) {
        TempFolder folder;
        fs::create_directory(folder.Path() / "sub");
        const std::string source = folder.Write("sub/in.bmp", SmallBitmap());
        ChangingChooser dialog(source, [&] { change.apply(fs::u8path(source)); });
        std::string message;
        EXPECT_EQ(CodeRaisedBy([&] { RunConversion(dialog); }, &message), change.code) << change.name;
        EXPECT_EQ(message, change.message) << change.name;
    }
}

// Another program cuts the source while the conversion reads it: the
// handle stays valid, and the missing rows are a short read.
TEST(SourceChangesWhileBeingRead, ShrinkingIsAShortRead) {
    TempFolder folder;
    const std::string path = folder.Write("in.bmp", SmallBitmap());
    RawFile source = RawFile::OpenForReading(path);
    const BitmapLayout layout = ReadBitmapHeader(source);
    fs::resize_file(fs::u8path(path), 54 + 2 * 12 + 5);
    ColourTable table = CreateColourTable();
    IndexStream stream = CreateIndexStream(std::int64_t(layout.PixelCount()));
    std::string message;
    EXPECT_EQ(CodeRaisedBy([&] { test::ReadPixels(source, layout, table, stream, [](IndexStream&) {}); }, &message),
              100);
    EXPECT_EQ(message, "Versuch hinter dem Dateiende zu lesen.");
}

// A source rewritten in place while it is converted would give an output
// that mixes two versions of it: the run is refused with its message, and
// the older output stays, whichever way the source is read (a 24-bit bitmap
// streamed, a PNG image decoded whole). Another thread keeps writing the
// source's last bytes again, each time with a new modification time; the
// bytes stay as they were, so that every version is one the reader accepts
// and only what the system reports of the file tells. A conversion that ran
// between two writes is tried again.
class Rewriter {
public:
    Rewriter(const std::string& path, const Bytes& bytes) : thread_([this, path, bytes] { Run(path, bytes); }) {}
    ~Rewriter() {
        stop_ = true;
        thread_.join();
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

private:
    void Run(const std::string& path, const Bytes& bytes) {
        const auto start = fs::last_write_time(fs::u8path(path));
        std::fstream file(fs::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
        for (int n = 1; !stop_; ++n) {
            const std::size_t at = bytes.size() - 1 - n % 1000;
            file.seekp(static_cast<std::streamoff>(at));
            file.put(static_cast<char>(bytes[at]));
            file.flush();
            fs::last_write_time(fs::u8path(path), start + std::chrono::seconds(n));
        }
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SourceChangesWhileBeingRead, RewritingIsRefusedAndTheOlderOutputStays) {
    struct Case {
        const char* name;
        Bytes source;
    };
    test::PngRecipe png;
    png.width = png.height = 1024;
    png.colourType = 2;
    png.samples = [](std::uint32_t x, std::uint32_t y) { return std::vector<std::uint32_t>{x & 255, y & 255, 7}; };
    const Case cases[] = {
        {"StreamedBitmap", test::BuildBitmap(2048, 1024, {test::DistinctColour(1), test::DistinctColour(2)})},
        {"DecodedPng", test::BuildPng(png)},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string source = folder.Write("in.img", c.source);
        const std::string output = folder.File("out.bam");
        int code = 0;
        std::string message;
        {
            const Rewriter rewriter(source, c.source);
            for (int attempt = 0; attempt < 20 && code == 0; ++attempt) {
                folder.Write("out.bam", {'o', 'l', 'd'});
                code = CodeRaisedBy([&] { ConvertImageFile(source, output); }, &message);
            }
        }
        EXPECT_EQ(code, io_code::kSourceChanged) << c.name;
        EXPECT_EQ(message, "Die Quelldatei wurde beim Lesen geändert.") << c.name;
        EXPECT_EQ(test::ReadWholeFile(output), (Bytes{'o', 'l', 'd'})) << c.name;
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.img", "out.bam"})) << c.name;
    }
}

#ifndef _WIN32
// A tool may rewrite a file in place and set its modification time back
// (touch -r, rsync -t, an archive unpacked over it): the size and that time
// stay as they were, and only the time of the last change tells.
TEST(SourceChangesWhileBeingRead, ARewriteThatRestoresTheModificationTimeIsSeen) {
    TempFolder folder;
    const std::string path = folder.Write("in.img", {'a', 'b', 'c', 'd'});
    // Times of whole seconds, which every file system keeps exactly (and
    // both given: some FUSE file systems take a time left out for now).
    const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const RawFile source = RawFile::OpenForReading(path);
    struct stat before;
    ASSERT_EQ(::fstat(static_cast<int>(source.Handle()), &before), 0);
    struct stat after = before;
    // The change time moves with the system's clock tick: the rewrite is
    // repeated until it shows a new one.
    for (int attempt = 0; attempt < 100 && after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                          after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "wxyz", 4, 0), 4);
        // Set back once the file is closed: a FUSE file system may write
        // the data through, and so touch the time, only as it closes.
        ASSERT_EQ(::close(fd), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_FALSE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
        << "the change time never moved";
    std::string message;
    EXPECT_EQ(CodeRaisedBy([&] { CheckUnchangedSinceOpened(source); }, &message), io_code::kSourceChanged);
    EXPECT_EQ(message, "Die Quelldatei wurde beim Lesen geändert.");
}

// A source read twice must be one version of one file both times: opened
// again untouched it is; written to since, it is not, and neither is
// another file moved into its place with the same bytes and modification
// time. (Windows refuses to move a file over an open source.)
TEST(SourceChangesBetweenReads, OnlyTheSameFileUntouchedIsTheSameSource) {
    const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    struct Case {
        const char* name;
        std::function<void(TempFolder& folder, const std::string& path)> change;
        int code;
    };
    const Case cases[] = {
        {"untouched", [](TempFolder&, const std::string&) {}, 0},
        {"written to",
         [](TempFolder&, const std::string& path) {
             std::ofstream(fs::u8path(path), std::ios::binary | std::ios::app) << 'e';
         },
         io_code::kSourceChanged},
        {"another file in its place",
         [&](TempFolder& folder, const std::string& path) {
             const std::string copy = folder.Write("copy.img", {'a', 'b', 'c', 'd'});
             ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
             fs::rename(fs::u8path(copy), fs::u8path(path));
         },
         io_code::kSourceChanged},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.Write("in.img", {'a', 'b', 'c', 'd'});
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const RawFile first = RawFile::OpenForReading(path);
        c.change(folder, path);
        const RawFile again = RawFile::OpenForReading(path);
        EXPECT_EQ(CodeRaisedBy([&] { CheckReopenedUnchanged(first, again); }), c.code) << c.name;
    }
}
#endif

// ----------------------------------------------- an output that is the source

// A bitmap named like its output is read, but never overwritten by its own
// sprite, however the output path spells it.
TEST(OutputIsTheSource, MayNotBeWrittenAndTheSourceStays) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "sub");
    const Bytes bitmap = SmallBitmap();
    const std::string source = folder.Write("pic.bam", bitmap);
    std::vector<std::string> spellings = {source, folder.File("sub/../pic.bam")};
#ifdef _WIN32
    spellings.push_back(folder.File("PIC.BAM"));
#endif
    for (const std::string& output : spellings) {
        std::string message;
        EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, output); }, &message), 5) << output;
        EXPECT_EQ(message, "Dateizugriff verweigert.") << output;
        EXPECT_EQ(test::ReadWholeFile(source), bitmap) << output;
    }
    // The converter's own output name for it is the source itself.
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({source}, out, err), kExitSomeFailed);
    EXPECT_EQ(err.str(), source + ": permission denied (the output is the source itself)\n");
    EXPECT_EQ(test::ReadWholeFile(source), bitmap);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"pic.bam", "sub"}));
}

#ifdef _WIN32
// ------------------------------------------------ files another program holds

// Opens `path` as another program would, with the given sharing.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD share)
        : handle_(CreateFileW(Utf16FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (IsHeld()) CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool IsHeld() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The older output stays as it was and no temporary file is left: a held
// file that may not be deleted, and so not replaced, is refused before
// anything is written.
TEST(HeldOutput, FailsWithItsCodeAndKeepsTheOlderOutput) {
    struct Holder {
        const char* name;
        DWORD share;
        int code;
        const char* message;
    };
    const Holder holders[] = {
        {"NoSharing", 0, 32, "E/A-Fehler 32."},
        {"ReadSharing", FILE_SHARE_READ, 32, "E/A-Fehler 32."},
        {"NoDeleteSharing", FILE_SHARE_READ | FILE_SHARE_WRITE, 32, "E/A-Fehler 32."},
    };
    for (const Holder& holder : holders) {
        TempFolder folder;
        const std::string source = folder.Write("in.bmp", SmallBitmap());
        const Bytes older = {'o', 'l', 'd'};
        const std::string output = folder.Write("out.bam", older);
        {
            const HeldFile held(output, holder.share);
            ASSERT_TRUE(held.IsHeld()) << holder.name;
            std::string message;
            EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, output); }, &message), holder.code) << holder.name;
            EXPECT_EQ(message, holder.message) << holder.name;
        }
        EXPECT_EQ(test::ReadWholeFile(output), older) << holder.name;
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"})) << holder.name;
        // Once the other program lets go, the same conversion goes through.
        EXPECT_NO_THROW(ConvertBitmapFile(source, output)) << holder.name;
        EXPECT_EQ(test::ReadWholeFile(output).size(), 1064u + 16) << holder.name;
    }
}

TEST(HeldSource, WithoutSharingIsASharingViolation) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", SmallBitmap());
    const HeldFile held(source, 0);
    ASSERT_TRUE(held.IsHeld());
    std::string message;
    EXPECT_EQ(CodeRaisedBy([&] { ConvertBitmapFile(source, folder.File("out.bam")); }, &message), 32);
    EXPECT_EQ(message, "E/A-Fehler 32.");
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"in.bmp"});
}
#endif

}  // namespace
}  // namespace vorlent
