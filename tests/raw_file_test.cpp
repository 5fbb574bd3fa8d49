// The file layer's codes, as the system reports them through either backend.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"
#include "tests/support/raised_code.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#else
#include "platform/errno_codes.h"
#endif

namespace vorlent {
namespace {

using test::CodeRaisedBy;

TEST(RawFile, OpenReportsMissingFileAndMissingFolder) {
    test::TempFolder folder;
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::OpenForReading(folder.File("absent")); }), 2);
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::OpenForReading(folder.File("absent/file")); }), 3);
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::CreateNew(folder.File("absent/file")); }), 3);
}

TEST(RawFile, FolderOpenedAsFileIsAccessDenied) {
    test::TempFolder folder;
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::OpenForReading(folder.Path().u8string()); }), 5);
}

TEST(RawFile, ReadsExactCountsAndReportsTheEnd) {
    test::TempFolder folder;
    const std::string path = folder.Write("five", {1, 2, 3, 4, 5});
    RawFile file = RawFile::OpenForReading(path);
    std::uint8_t bytes[5] = {};
    file.ReadExact(bytes, 3);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(CodeRaisedBy([&] { file.ReadExact(bytes, 3); }), 100);
    file.Seek(4);
    file.ReadExact(bytes, 1);
    EXPECT_EQ(bytes[0], 5);
    file.Seek(5);  // at the end: accepted, the read then fails
    EXPECT_EQ(CodeRaisedBy([&] { file.ReadExact(bytes, 1); }), 100);
    EXPECT_EQ(CodeRaisedBy([&] { file.Seek(-2147483647 - 1); }), 131);
    file.Close();
}

TEST(RawFile, CreateNewRefusesAnExistingFileAndWritesExactly) {
    test::TempFolder folder;
    const std::string path = folder.File("new");
    RawFile file = RawFile::CreateNew(path);
    file.WriteExact("abc", 3);
    file.Flush();
    file.Close();
    EXPECT_EQ(test::ReadWholeFile(path), (test::Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::CreateNew(path); }), io_code::kFileExists);
}

TEST(RawFile, MoveOverReplacesAndRemoveDeletes) {
    test::TempFolder folder;
    const std::string from = folder.Write("from", {1});
    const std::string to = folder.Write("to", {2, 2});
    MoveFileOver(from, to);
    EXPECT_EQ(test::ReadWholeFile(to), test::Bytes{1});
    test::RemoveFile(to);
    EXPECT_TRUE(folder.Listing().empty());
    EXPECT_EQ(CodeRaisedBy([&] { test::RemoveFile(to); }), 2);
}

TEST(ForceDirectories, CreatesTheChainOutermostFirstAndStopsAtAFile) {
    test::TempFolder folder;
    const char delimiter = IsPathDelimiter('\\') ? '\\' : '/';
    const std::string chain = folder.File("a") + delimiter + "b" + delimiter + "c" + delimiter;
    ForceDirectories(chain);
    EXPECT_TRUE(DirectoryExists(folder.File("a/b/c")));
    ForceDirectories(chain);  // already there: nothing to do
    folder.Write("file", {0});
    ForceDirectories(folder.File("file/sub/"));
    EXPECT_FALSE(DirectoryExists(folder.File("file/sub")));
    EXPECT_NO_THROW(ForceDirectories(""));
}

TEST(FolderOf, KeepsTheLastDelimiter) {
    EXPECT_EQ(FolderOf("dir/name.bmp"), "dir/");
    EXPECT_EQ(FolderOf("name.bmp"), "");
    // A delimiter at the start names the root, not the working folder.
    EXPECT_EQ(FolderOf("/x.bam"), "/");
    EXPECT_EQ(NameOf("/x.bam"), "x.bam");
    if (IsPathDelimiter('\\')) {
        EXPECT_EQ(FolderOf("c:\\windows\\desktop\\workdir\\Out.BAM"), "c:\\windows\\desktop\\workdir\\");
        EXPECT_EQ(FolderOf("\\x.bam"), "\\");
    }
}

// The command line's outputs take a leading dot for an extension, the
// sprite's pictures for part of the name; everything else they share.
TEST(WithExtension, ReplacesOnlyTheNamesExtension) {
    const struct {
        const char* path;
        const char* extension;
        const char* startsExtension;  // LeadingDot::kStartsExtension
        const char* startsName;       // LeadingDot::kStartsName
    } cases[] = {
        {"dir/pic.bmp", ".bam", "dir/pic.bam", "dir/pic.bam"},
        {"pic.v2.BMP", ".bam", "pic.v2.bam", "pic.v2.bam"},
        {"dir.d/pic", ".bam", "dir.d/pic.bam", "dir.d/pic.bam"},
        {"dir.d/pic", "", "dir.d/pic", "dir.d/pic"},
        {"walk.bam", "", "walk", "walk"},
        {"pic.", ".bam", "pic.bam", "pic.bam"},
        {".hidden.png", ".bam", ".hidden.bam", ".hidden.bam"},
        {".bmp", ".bam", ".bam", ".bmp.bam"},
        {"dir/.bam", ".frames", "dir/.frames", "dir/.bam.frames"},
        {"dir.d/", ".bam", "dir.d/.bam", "dir.d/.bam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.extension);
        EXPECT_EQ(WithExtension(c.path, c.extension, LeadingDot::kStartsExtension), c.startsExtension);
        EXPECT_EQ(WithExtension(c.path, c.extension, LeadingDot::kStartsName), c.startsName);
    }
    if (IsPathDelimiter('\\')) {
        EXPECT_EQ(WithExtension("c:\\a.b\\pic", ".bam", LeadingDot::kStartsExtension), "c:\\a.b\\pic.bam");
        EXPECT_EQ(WithExtension("a.b\\.bmp", ".bam", LeadingDot::kStartsName), "a.b\\.bmp.bam");
    }
}

// Names Windows takes for a device in every folder, whatever follows the
// first dot, and names that merely look alike.
TEST(IsWindowsDeviceName, TellsDevicesFromFilesThatLookAlike) {
    for (const char* device : {"CON", "con", "Con.bam", "PRN", "aux.tar.gz", "NUL", "nul.png", "COM1", "com9.bam",
                               "LPT1", "lpt9.PNG", "CON .bam", "conin$", "CONOUT$.txt"}) {
        EXPECT_TRUE(IsWindowsDeviceName(device)) << device;
    }
    for (const char* file :
         {"", "CONS", "icon", "con2", "COM0", "COM10", "LPT", "lpt0.bam", "COMA", ".con", "a.CON", "nul_", "x CON"}) {
        EXPECT_FALSE(IsWindowsDeviceName(file)) << file;
    }
}

TEST(ErrorMessages, OneTableFromCodeToText) {
    EXPECT_EQ(EInOutError(2).Message(), "Datei nicht gefunden");
    EXPECT_EQ(EInOutError(3).Message(), "Ungültiger Dateiname");
    EXPECT_EQ(EInOutError(4).Message(), "Zu viele geöffnete Dateien");
    EXPECT_EQ(EInOutError(5).Message(), "Dateizugriff verweigert");
    // Windows' code for a write-protected medium, which a read-only file
    // system on POSIX is reported as.
    EXPECT_EQ(EInOutError(19).Message(), "Schreibgeschützter Datenträger");
    EXPECT_EQ(EInOutError(100).Message(), "Versuch hinter dem Dateiende zu lesen");
    EXPECT_EQ(EInOutError(101).Message(), "Zu wenig Speicherplatz");
    EXPECT_EQ(EInOutError(32).Message(), "E/A-Fehler 32");
    EXPECT_EQ(EInOutError(112).Message(), "E/A-Fehler 112");
}

TEST(ErrorMessages, FullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(MessageForDisplay("E/A-Fehler 32"), "E/A-Fehler 32.");
    EXPECT_EQ(MessageForDisplay("Fehler bei Bereichsprüfung"), "Fehler bei Bereichsprüfung.");
    EXPECT_EQ(MessageForDisplay("über"), "über.");
    EXPECT_EQ(MessageForDisplay("Ende ü"), "Ende ü.");
    for (const char* unchanged : {"", "Schon.", "Leer ", "Achtung!", "(so)", "a,", "a-", "a+"}) {
        EXPECT_EQ(MessageForDisplay(unchanged), unchanged);
    }
    EXPECT_EQ(MessageForDisplay("a/"), "a/.");
}

#ifndef _WIN32
// A POSIX error is shown with the Windows code of the same meaning, or with
// a code no Windows failure has; never with the code of another failure
// (EIO is 5, "access denied" on Windows; EEXIST is 17, "not the same
// device").
TEST(ErrorMessages, PosixErrorsKeepTheirMeaning) {
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {
        {EACCES, 5},   {EROFS, 19},  {ENOSPC, 112}, {EMFILE, 4},         {ENOTDIR, 3},
        {EIO, 1117},   {EEXIST, 80}, {EXDEV, 17},   {ENAMETOOLONG, 206}, {EFBIG, 223},
        {ELOOP, 1921}, {EBUSY, 170}, {EINVAL, 87},  {ENOTEMPTY, 145},    {EMLINK, 1142},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeFromErrno(c.error), c.code) << std::strerror(c.error);
    // Without a Windows counterpart: the number kept, marked as no Windows code.
    EXPECT_EQ(CodeFromErrno(ENOLCK), kUnmappedErrnoBit | ENOLCK);
    EXPECT_EQ(EInOutError(CodeFromErrno(EIO)).Message(), "E/A-Fehler 1117");
    // A read-only file system is not a permission the user could change.
    const EInOutError readOnly(CodeFromErrno(EROFS));
    EXPECT_EQ(readOnly.Message(), "Schreibgeschützter Datenträger");
    EXPECT_EQ(readOnly.Cause(), "the file system is read-only");
}
#endif

#ifdef _WIN32
// Another program holds the file open without sharing.
TEST(RawFile, FileHeldWithoutSharingIsASharingViolation) {
    test::TempFolder folder;
    const std::string path = folder.Write("held", {1, 2, 3});
    HANDLE holder = CreateFileW(Utf16FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CodeRaisedBy([&] { RawFile::OpenForReading(path); }), 32);
    EXPECT_EQ(CodeRaisedBy([&] { ReplacementFile replacement(path); }), 32);
    CloseHandle(holder);
    EXPECT_NO_THROW(ReplacementFile replacement(path));
    EXPECT_EQ(test::ReadWholeFile(path), (test::Bytes{1, 2, 3}));
}
#endif

}  // namespace
}  // namespace vorlent
