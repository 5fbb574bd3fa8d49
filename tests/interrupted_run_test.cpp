// The real vorlent-convert, stopped in the middle of writing its output: by
// kill -9, by an interrupt, or by a file-size limit. Whatever stops it, the
// older output stays as it was and no temporary file stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "conversion/output_file.h"
#include "platform/new_folder.h"
#include "platform/replacement_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/sprite_builder.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "platform/utf16.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#endif

namespace vorlent {
namespace {

using test::Bytes;
using test::TempFolder;

// Large enough that writing its output takes a while: 2048 x 2048 pixels,
// whose sprite is 4 MiB.
Bytes LargeBitmap() {
    std::vector<PixelTriple> colours;
    for (std::uint32_t n = 0; n < 200; ++n) colours.push_back(test::DistinctColour(n * 7919));
    return test::BuildBitmap(2048, 2048, colours);
}

const Bytes kOlder = {'o', 'l', 'd'};

#ifndef _WIN32
// A FUSE file system shows a file removed while still open under a hidden
// name (".fuse_hidden" and digits), which goes once the file is let go of.
// For a killed converter that happens just after the process has ended, as
// the file system's own process gets round to it: the checks wait for it.
void WaitForHiddenFilesToGo(const std::filesystem::path& folder) {
    for (int wait = 0; wait < 250; ++wait) {
        bool hidden = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().filename().string().rfind(".fuse_hidden", 0) == 0) hidden = true;
        }
        if (!hidden) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A process started in the background by a shell ignores interrupts; these
// tests start the converter as a terminal would.
void TakeDefaultInterrupts() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The converter started with `arguments`, its standard error in
// `errorFile`, and the file-size limit `fileSizeLimit` when not 0.
pid_t StartConverterWith(const std::vector<std::string>& arguments, const std::string& errorFile,
                         rlim_t fileSizeLimit = 0) {
    std::vector<char*> argv = {const_cast<char*>(VORLENT_CONVERT_EXE)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        TakeDefaultInterrupts();
        const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        if (fileSizeLimit != 0) {
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(VORLENT_CONVERT_EXE, argv.data());
        ::_exit(127);
    }
    return child;
}

pid_t StartConverter(const std::string& source, const std::string& output, const std::string& errorFile,
                     rlim_t fileSizeLimit = 0) {
    return StartConverterWith({"-o", output, source}, errorFile, fileSizeLimit);
}

// True once `pid` holds a file in `folder` other than `source`: its
// temporary output, named or not ("/folder/#123 (deleted)" for an unnamed
// one).
bool HoldsTemporaryIn(pid_t pid, const std::string& folder, const std::string& source) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder + "/", 0) == 0 && target != source) return true;
    }
    return false;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The status of a child that takes interrupts as a terminal gives them,
// sets up the converter's interrupt handler and runs `work`, which raises
// the interrupt while it has files under way.
template <typename Work>
int StatusAfterRaising(int signal, Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        TakeDefaultInterrupts();
        RemoveTemporaryFileOnInterrupt();
        work();
        ::_exit(0);
    }
    EXPECT_GT(child, 0) << strsignal(signal);
    return child > 0 ? WaitFor(child) : 0;
}

// Starts the converter until one run is caught writing beside `source` and
// ends it with `signal`. A run may finish before it is caught: `undo` puts
// back what it changed, and it is tried again, 20 times at most. True once
// a run was caught.
template <typename Undo>
bool SignalWhileWriting(int signal, const std::string& source, const std::string& output, const std::string& folder,
                        const std::string& errorFile, Undo undo) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t child = StartConverter(source, output, errorFile);
        if (child <= 0) return false;
        while (!HoldsTemporaryIn(child, folder, source)) {
            if (::waitpid(child, nullptr, WNOHANG) == child) break;
        }
        const bool sent = ::kill(child, signal) == 0;
        const int status = WaitFor(child);
        if (sent && WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal) << strsignal(signal);
            return true;
        }
        undo();  // it finished first
    }
    return false;
}

// Where the file system has no unnamed files, kill -9 leaves the run's
// temporary file, under a name of its own, beside the older output.
TEST(InterruptedRun, KilledOrInterruptedWhileWritingLeavesTheOlderOutputAndNothingElse) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", LargeBitmap());
    const TempFolder logs;
    for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
        const std::string output = folder.Write("out.bam", kOlder);
        const bool caught = SignalWhileWriting(signal, source, output, folder.Path().string(), logs.File("err"),
                                               [&] { folder.Write("out.bam", kOlder); });
        ASSERT_TRUE(caught) << strsignal(signal) << ": never caught while writing";
        EXPECT_EQ(test::ReadWholeFile(output), kOlder) << strsignal(signal);
        WaitForHiddenFilesToGo(folder.Path());
        std::vector<std::string> listing = folder.Listing();
        if (signal == SIGKILL && !folder.HasUnnamedFiles() && listing.size() == 3 &&
            listing[0].rfind(".vorlent-", 0) == 0) {
            std::filesystem::remove(folder.Path() / listing[0]);
            listing.erase(listing.begin());
        }
        EXPECT_EQ(listing, (std::vector<std::string>{"in.bmp", "out.bam"})) << strsignal(signal);
    }
}

// Interrupted while writing into folders it made, with no older output: the
// folders stay, empty (another run may be writing into them), and no part of
// the output is left.
TEST(InterruptedRun, InterruptedWhileWritingIntoNewFoldersLeavesThemEmpty) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", LargeBitmap());
    const std::string output = folder.File("new1/new2/out.bam");
    const TempFolder logs;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const bool caught = SignalWhileWriting(signal, source, output, folder.Path().string(), logs.File("err"),
                                               [&] { fs::remove(output); });
        ASSERT_TRUE(caught) << strsignal(signal) << ": never caught while writing";
        WaitForHiddenFilesToGo(folder.Path());
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "new1"})) << strsignal(signal);
        EXPECT_TRUE(fs::is_directory(folder.Path() / "new1" / "new2")) << strsignal(signal);
        EXPECT_TRUE(fs::is_empty(folder.Path() / "new1" / "new2")) << strsignal(signal);
    }
}

// Two runs to one output that does not exist yet: run A, with a large
// source, is stopped while it writes, and run B writes the whole output. A
// then ends early, by an interrupt or by its source cut short under it; B's
// output must stay, since A removes only the file it made. (A run that
// wrote under the output's name from the start removed B's output here.)
TEST(InterruptedRun, ARunEndingEarlyLeavesTheOutputAnotherRunWroteMeanwhile) {
    const Bytes large = LargeBitmap();
    const Bytes small = test::BuildBitmap(3, 2, {test::DistinctColour(5), test::kGreen});
    const TempFolder logs;
    ConvertBitmapFile(logs.Write("s.bmp", small), logs.File("expected.bam"));
    const Bytes expected = test::ReadWholeFile(logs.File("expected.bam"));
    for (const int signal : {SIGTERM, 0}) {
        const char* how = signal ? "interrupted" : "source cut short";
        TempFolder folder;
        const std::string big = folder.Write("big.bmp", large);
        const std::string source = folder.Write("s.bmp", small);
        const std::string output = folder.File("out.bam");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            folder.Write("big.bmp", large);
            std::filesystem::remove(output);
            const pid_t a = StartConverter(big, output, logs.File("a"));
            ASSERT_GT(a, 0);
            while (!HoldsTemporaryIn(a, folder.Path().string(), big)) {
                if (::waitpid(a, nullptr, WNOHANG) == a) break;
            }
            // Held still, so that B surely finishes first.
            ::kill(a, SIGSTOP);
            const int b = WaitFor(StartConverter(source, output, logs.File("b")));
            ASSERT_TRUE(WIFEXITED(b) && WEXITSTATUS(b) == 0) << how;
            if (signal) {
                ::kill(a, signal);
            } else {
                std::filesystem::resize_file(big, 100);
            }
            ::kill(a, SIGCONT);
            const int status = WaitFor(a);
            const bool endedEarly = signal ? WIFSIGNALED(status) && WTERMSIG(status) == signal
                                           : WIFEXITED(status) && WEXITSTATUS(status) == 1;
            // A run caught after its last read may have finished all the
            // same: then its output is rightly the newer one.
            std::error_code error;
            caught = endedEarly && std::filesystem::file_size(output, error) != 1080 + 2048 * 2048;
        }
        ASSERT_TRUE(caught) << how << ": run A was never caught before it finished";
        EXPECT_EQ(test::ReadWholeFile(output), expected) << how;
        WaitForHiddenFilesToGo(folder.Path());
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"big.bmp", "out.bam", "s.bmp"})) << how;
    }
}

// Where the file system has no unnamed files the temporary file has a name
// from the start: the interrupt handler removes it.
TEST(InterruptedRun, InterruptHandlerRemovesANamedTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempFolder folder;
        const std::string output = folder.Write("out.bam", kOlder);
        const int status = StatusAfterRaising(signal, [&] {
            ReplacementFile replacement(output, FileIdentity(), TemporaryKind::Named);
            replacement.WriteExact("half", 4);
            ::raise(signal);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(test::ReadWholeFile(output), kOlder) << strsignal(signal);
        WaitForHiddenFilesToGo(folder.Path());
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"}) << strsignal(signal);
    }
}

// The pictures of a sprite appear together or not at all: an interrupt
// while the folder under its temporary name holds complete pictures and a
// half-written one removes all of them and the folder.
TEST(InterruptedRun, InterruptHandlerRemovesAFolderOfNewFiles) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempFolder folder;
        const std::string target = folder.File("pic.frames");
        const int status = StatusAfterRaising(signal, [&] {
            NewFolder pictures(target);
            WriteOutputFile(pictures.PathOf("pic-0.png"), [](ByteSink& sink) { sink.WriteExact("whole", 5); });
            ReplacementFile half(pictures.PathOf("pic-1.png"), FileIdentity(), TemporaryKind::Named);
            half.WriteExact("half", 4);
            ::raise(signal);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal);
        EXPECT_EQ(WTERMSIG(status), signal);
        WaitForHiddenFilesToGo(folder.Path());
        EXPECT_EQ(folder.Listing(), std::vector<std::string>{}) << strsignal(signal);
    }
}

// The real converter taking a sprite of many frames apart, interrupted at
// moments from its start to its end: the folder of pictures is there with
// every picture or not at all, and a run without it ended by the interrupt.
TEST(InterruptedRun, ASpriteTakenApartAppearsWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    test::SpriteRecipe recipe;
    for (int f = 0; f < 40; ++f)
        recipe.frames.push_back({512, 512, 0, 0, false, Bytes(512 * 512, Bytes::value_type(f)), -1});
    recipe.cycles = {{0, 1, 2}};
    const Bytes sprite = test::BuildSprite(recipe);
    const TempFolder logs;
    int interrupted = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        TempFolder folder;
        const std::string source = folder.Write("walk.bam", sprite);
        const pid_t child = StartConverter(source, folder.File("walk.frames"), logs.File("err"));
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt * attempt * 2));
        ::kill(child, SIGINT);
        const int status = WaitFor(child);
        WaitForHiddenFilesToGo(folder.Path());
        if (WIFSIGNALED(status)) {
            ++interrupted;
            EXPECT_EQ(WTERMSIG(status), SIGINT);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << attempt;
        }
        // An interrupt after the folder took its name finds it complete.
        const bool converted = fs::exists(folder.Path() / "walk.frames");
        EXPECT_TRUE(converted || WIFSIGNALED(status)) << attempt;
        const std::vector<std::string> expected =
            converted ? std::vector<std::string>{"walk.bam", "walk.frames"} : std::vector<std::string>{"walk.bam"};
        EXPECT_EQ(folder.Listing(), expected) << attempt;
        if (converted) {
            std::size_t pictures = 0;
            for (const auto& entry : fs::directory_iterator(folder.Path() / "walk.frames")) {
                pictures += entry.path().extension() == ".png";
            }
            EXPECT_EQ(pictures, 40u) << attempt;
        }
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted";
}

// A batch on several threads, interrupted at moments from its start to its
// end: each thread's file or folder under way goes, so every output there
// is whole, and a run that left any out ended by the interrupt.
TEST(InterruptedRun, ABatchOnSeveralThreadsLeavesOnlyWholeOutputs) {
    namespace fs = std::filesystem;
    test::SpriteRecipe recipe;
    for (int f = 0; f < 12; ++f)
        recipe.frames.push_back({384, 384, 0, 0, false, Bytes(384 * 384, Bytes::value_type(f + 2)), -1});
    recipe.cycles = {{0, 1, 2}};
    const Bytes sprite = test::BuildSprite(recipe);
    const Bytes bitmap = LargeBitmap();
    const TempFolder logs;
    std::vector<std::string> sources;
    const TempFolder inputs;
    for (int n = 0; n < 4; ++n) {
        sources.push_back(inputs.Write("walk" + std::to_string(n) + ".bam", sprite));
        sources.push_back(inputs.Write("big" + std::to_string(n) + ".bmp", bitmap));
    }
    // What a whole run makes, to tell each output whole.
    std::map<std::string, Bytes> whole;
    {
        TempFolder out;
        std::vector<std::string> arguments = {"-j4", "-d", out.Path().string()};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        ASSERT_EQ(WaitFor(StartConverterWith(arguments, logs.File("err"))), 0);
        for (const auto& entry : fs::recursive_directory_iterator(out.Path())) {
            if (entry.is_regular_file()) {
                whole[fs::relative(entry.path(), out.Path()).string()] = test::ReadWholeFile(entry.path().string());
            }
        }
        ASSERT_EQ(whole.size(), 4u * (12u + 1u) + 4u);  // frames and a description for each sprite
    }
    int interrupted = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        TempFolder out;
        std::vector<std::string> arguments = {"-j4", "-d", out.Path().string()};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const pid_t child = StartConverterWith(arguments, logs.File("err"));
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt * attempt * 3));
        ::kill(child, SIGINT);
        const int status = WaitFor(child);
        WaitForHiddenFilesToGo(out.Path());
        interrupted += WIFSIGNALED(status);
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out.Path())) {
            const std::string name = fs::relative(entry.path(), out.Path()).string();
            if (entry.is_directory()) {
                EXPECT_EQ(name.find(".vorlent-"), std::string::npos) << attempt;
                continue;
            }
            ++files;
            EXPECT_TRUE(whole.count(name) == 1 && whole.at(name) == test::ReadWholeFile(entry.path().string()))
                << name << " is not whole, attempt " << attempt;
        }
        EXPECT_TRUE(files == whole.size() || WIFSIGNALED(status)) << attempt;
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted";
}

// An interrupt the caller chose to ignore (nohup ignores hangups, a shell
// its background jobs' interrupts) stays ignored: the process lives on.
TEST(InterruptedRun, InterruptsTheCallerIgnoresStayIgnored) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = ::fork();
        if (child == 0) {
            TakeDefaultInterrupts();
            ::signal(signal, SIG_IGN);
            RemoveTemporaryFileOnInterrupt();
            ::raise(signal);
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        const int status = WaitFor(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << strsignal(signal) << (WIFSIGNALED(status) ? ": ended by the signal" : "");
    }
}

// Past the file-size limit the converter reports the failure and goes on
// living, instead of being ended by the limit's signal.
TEST(InterruptedRun, FileSizeLimitIsAFailureWithAMessage) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", LargeBitmap());
    const std::string output = folder.Write("out.bam", kOlder);
    const TempFolder logs;
    const int status = WaitFor(StartConverter(source, output, logs.File("err"), 1024 * 1024));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const Bytes err = test::ReadWholeFile(logs.File("err"));
    EXPECT_EQ(std::string(err.begin(), err.end()), output + ": input/output error 223 (the file is too large)\n");
    EXPECT_EQ(test::ReadWholeFile(output), kOlder);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
}
#else
// True once a file other than the source and the output has bytes in it:
// the converter is writing its temporary file, which has long since been
// marked for deletion (only the moment between its creation and its mark
// could leave it behind).
bool TemporaryBeingWritten(const TempFolder& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), error)) {
        const std::string name = entry.path().filename().u8string();
        if (name != "in.bmp" && name != "out.bam" && entry.file_size(error) > 0 && !error) return true;
    }
    return false;
}

// A process ended from outside (the task manager, TerminateProcess) while
// writing: its temporary file, marked for deletion, goes with it.
TEST(InterruptedRun, TerminatedWhileWritingLeavesTheOlderOutputAndNothingElse) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", LargeBitmap());
    const std::string output = folder.Write("out.bam", kOlder);
    const std::wstring exe = Utf16FromUtf8(std::string("Z:") + VORLENT_CONVERT_EXE);
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        std::wstring commandLine =
            L"\"" + exe + L"\" -o \"" + Utf16FromUtf8(output) + L"\" \"" + Utf16FromUtf8(source) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &process));
        while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT && !caught) {
            caught = TemporaryBeingWritten(folder);
        }
        if (caught) caught = TerminateProcess(process.hProcess, 99) != 0;
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (exitCode != 99) {
            caught = false;  // it finished first
            folder.Write("out.bam", kOlder);
        }
    }
    ASSERT_TRUE(caught) << "never caught while writing";
    // Wine removes the file when its last handle closes, a moment after the
    // process is gone (seconds, on a busy machine).
    for (int wait = 0; wait < 500 && folder.Listing().size() > 2; ++wait) Sleep(20);
    EXPECT_EQ(test::ReadWholeFile(output), kOlder);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
}
#endif

}  // namespace
}  // namespace vorlent
