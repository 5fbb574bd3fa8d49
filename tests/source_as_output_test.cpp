// The source is never the output, however the output's path spells it:
// through folders that do not exist yet, ".", doubled delimiters, links to
// the file or its folder, and on Windows another case, forward slashes,
// short names and "\\?\" paths. Each spelling is refused with code 5 and the
// source keeps every byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#else
#include <unistd.h>
#endif

namespace vorlent {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempFolder;

// One way of naming the source as the output. `prepare` makes what the
// spelling needs (a link, a folder) and returns the output path; an empty
// path means this system or file system cannot make it.
struct Spelling {
    const char* name;
    std::function<std::string(const TempFolder& folder, const std::string& source)> prepare;
};

#ifdef _WIN32
// The source's path in the form GetShortPathNameW gives it ("" when the
// file system keeps no short names).
std::string ShortPath(const std::string& path) {
    const std::wstring wide = Utf16FromUtf8(path);
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetShortPathNameW(wide.c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    const std::string shortPath = Utf8FromUtf16(std::wstring(buffer, length));
    return shortPath == path ? "" : shortPath;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string Slashed(std::string text) {
    for (char& c : text) c = c == '\\' ? '/' : c;
    return text;
}
#endif

const std::vector<Spelling>& Spellings() {
    static const std::vector<Spelling> spellings = {
        {"UpThroughAFolderNotYetMade",
         [](const TempFolder& f, const std::string&) { return f.File("new/../long picture name.bmp"); }},
        {"UpThroughTwoFoldersNotYetMade",
         [](const TempFolder& f, const std::string&) { return f.File("new1/new2/../../long picture name.bmp"); }},
        {"UpThroughAnExistingFolder",
         [](const TempFolder& f, const std::string&) {
             fs::create_directory(f.Path() / "sub");
             return f.File("sub/../long picture name.bmp");
         }},
        {"Dot", [](const TempFolder& f, const std::string&) { return f.File("./long picture name.bmp"); }},
        {"DoubledDelimiter",
         [](const TempFolder& f, const std::string&) {
             return f.Path().u8string() + std::string(2, fs::path::preferred_separator) + "long picture name.bmp";
         }},
#ifdef _WIN32
        {"AnotherCase", [](const TempFolder&, const std::string& s) { return Upper(s); }},
        {"ForwardSlashes", [](const TempFolder&, const std::string& s) { return Slashed(s); }},
        {"ShortName", [](const TempFolder&, const std::string& s) { return ShortPath(s); }},
        {"LongPathPrefix", [](const TempFolder&, const std::string& s) { return "\\\\?\\" + s; }},
        {"HardLink",
         [](const TempFolder& f, const std::string& s) {
             const std::string link = f.File("hard.bmp");
             const bool made = CreateHardLinkW(Utf16FromUtf8(link).c_str(), Utf16FromUtf8(s).c_str(), nullptr);
             return made ? link : std::string();
         }},
#else
        {"LinkToTheFile",
         [](const TempFolder& f, const std::string& s) {
             const std::string link = f.File("link.bmp");
             return ::symlink(s.c_str(), link.c_str()) == 0 ? link : std::string();
         }},
        {"LinkToItsFolder",
         [](const TempFolder& f, const std::string&) {
             const std::string link = f.File("folder-link");
             const bool made = ::symlink(f.Path().c_str(), link.c_str()) == 0;
             return made ? link + "/long picture name.bmp" : std::string();
         }},
        {"LinkToItsFolderThenUp",
         [](const TempFolder& f, const std::string&) {
             fs::create_directory(f.Path() / "inner");
             const std::string link = f.File("inner/up");
             // "inner/up/.." is the folder's parent when "up" is resolved,
             // but a lexical reading makes it "inner".
             const bool made = ::symlink(f.Path().c_str(), link.c_str()) == 0;
             return made ? link + "/new/../long picture name.bmp" : std::string();
         }},
        {"HardLink",
         [](const TempFolder& f, const std::string& s) {
             const std::string link = f.File("hard.bmp");
             return ::link(s.c_str(), link.c_str()) == 0 ? link : std::string();
         }},
        // The same file through the folder a FUSE mount shows (the tests'
        // own, when scripts/lib/on-fuse.sh runs them on one): another device,
        // and on many such file systems other inode numbers.
        {"ThroughTheFolderBehindAFuseMount",
         [](const TempFolder& f, const std::string&) {
             const char* back = std::getenv("VORLENT_FUSE_BACK");
             if (!back || !*back) return std::string();
             return std::string(back) + "/" + f.Path().filename().string() + "/long picture name.bmp";
         }},
#endif
    };
    return spellings;
}

void PrintTo(const Spelling& spelling, std::ostream* out) {
    *out << spelling.name;
}

class SourceAsOutput : public ::testing::TestWithParam<Spelling> {};

TEST_P(SourceAsOutput, IsRefusedAndTheSourceKeepsItsBytes) {
    TempFolder folder;
    const Bytes bitmap = test::BuildBitmap(3, 2, {test::DistinctColour(1), test::kGreen});
    const std::string source = folder.Write("long picture name.bmp", bitmap);
    const std::string output = GetParam().prepare(folder, source);
    if (output.empty()) GTEST_SKIP() << GetParam().name << " cannot be made here";

    int code = 0;
    std::string message;
    try {
        ConvertBitmapFile(source, output);
    } catch (const EInOutError& error) {
        code = error.Code();
        message = MessageForDisplay(error.Message());
    }
    EXPECT_EQ(code, io_code::kAccessDenied);
    EXPECT_EQ(message, "Dateizugriff verweigert.");
    EXPECT_EQ(test::ReadWholeFile(source), bitmap);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SourceAsOutput, ::testing::ValuesIn(Spellings()),
                         [](const ::testing::TestParamInfo<Spelling>& spelling) { return spelling.param.name; });

}  // namespace
}  // namespace vorlent
