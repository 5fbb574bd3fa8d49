// A file that takes the output's name after the replacement last looked at
// it is looked at before the new file takes its place, as an older output
// is: the source or a special file is refused with code 5 and stays as it
// was; another run's output is replaced. The moment is too short for any
// timing to hit, so this program stands in for the C library's calls that
// close a file or give it a name (close, linkat, renameat, renameat2) and
// stages the file at the first of them once Commit has begun: as the new
// file is closed before it is moved, or just before the link or the move
// that would give it the output's name. POSIX only.
//
// A program of its own, as the calls it stands in for are the whole
// process's.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace {

// Run once, at the first close or naming of `stagedName` after it is set.
std::string stagedName;
std::function<void()> stage;

void Stage() {
    if (stage) {
        const std::function<void()> once = std::move(stage);
        stage = nullptr;
        once();
    }
}

void BeforeNaming(const char* name) {
    if (stagedName == name) Stage();
}

template <typename Function>
Function Real(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int close(int descriptor) {
    static const auto real = Real<int (*)(int)>("close");
    Stage();
    return real(descriptor);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    BeforeNaming(to);
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    BeforeNaming(to);
    return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    BeforeNaming(to);
    return real(fromFolder, from, toFolder, to, flags);
}

namespace vorlent {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempFolder;

// What takes the output's name at the last moment, and what must come of
// it: the code Commit raises, and what the output's name then stands for (a
// refused file stays; one replaced holds the new bytes).
struct LateFile {
    const char* what;
    std::function<void(const std::string& source, const std::string& output)> make;
    int code;
    mode_t type;
    bool replaced;
};

const std::vector<LateFile>& LateFiles() {
    static const std::vector<LateFile> files = {
        {"the source, linked at the output's name",
         [](const std::string& source, const std::string& output) { fs::create_hard_link(source, output); }, 5, S_IFREG,
         false},
        {"a FIFO", [](const std::string&, const std::string& output) { ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0); },
         5, S_IFIFO, false},
        {"a folder", [](const std::string&, const std::string& output) { fs::create_directory(output); }, 5, S_IFDIR,
         false},
        {"another run's output",
         [](const std::string&, const std::string& output) { std::ofstream(output, std::ios::binary) << "other"; }, 0,
         S_IFREG, true},
    };
    return files;
}

// Every way a complete file takes its place: linked or moved into a free
// name, or moved over an older output (which gives way to the late file
// as the new one is closed).
TEST(LateOutput, AFileAtTheOutputsNameTheMomentBeforeItIsTakenIsLookedAtFirst) {
    const Bytes source = test::BuildBitmap(2, 2, {test::kGreen});
    for (const LateFile& late : LateFiles()) {
        for (TemporaryKind kind : {TemporaryKind::LeastLeftBehind, TemporaryKind::Named}) {
            for (bool older : {false, true}) {
                SCOPED_TRACE(std::string(late.what) + (kind == TemporaryKind::Named ? ", named" : ", least left") +
                             (older ? ", over an older output" : ", no older output"));
                TempFolder folder;
                const std::string input = folder.Write("in.bmp", source);
                const std::string output = folder.File("out.bam");
                if (older) folder.Write("out.bam", {'o', 'l', 'd'});
                const RawFile opened = RawFile::OpenForReading(input);
                int code = 0;
                {
                    ReplacementFile replacement(output, IdentityOf(opened), kind);
                    replacement.WriteExact("new", 3);
                    stagedName = "out.bam";
                    stage = [&] {
                        fs::remove(output);
                        late.make(input, output);
                    };
                    try {
                        replacement.Commit();
                    } catch (const EInOutError& error) {
                        code = error.Code();
                    }
                }
                EXPECT_FALSE(stage) << "no call named the output";
                stage = nullptr;
                EXPECT_EQ(code, late.code);
                EXPECT_EQ(test::ReadWholeFile(input), source);
                EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
                struct stat info;
                ASSERT_EQ(::lstat(output.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & S_IFMT, late.type);
                if (late.type == S_IFREG) {
                    EXPECT_EQ(test::ReadWholeFile(output), late.replaced ? Bytes({'n', 'e', 'w'}) : source);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlent
