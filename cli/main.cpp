#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/wording.h"
#include "platform/failure_report.h"
#include "platform/replacement_file.h"
#include "platform/user_language.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/output_seen.h"
#include "platform/own_console.h"
#include "platform/utf16.h"
#include "platform/wildcards.h"

namespace {

// The arguments as UTF-8, whatever the console's code page, so any file name
// reaches the converter intact; umlauts in messages are printed as UTF-8.
std::vector<std::string> Arguments() {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Patterns are the program's to expand on Windows: "vorlent-convert
    // *.png" names every PNG image, as a Linux shell would have it. After
    // "--" an argument is a name as it stands.
    bool optionsEnded = false;
    for (int i = 1; i < count; ++i) {
        const std::string argument = vorlent::Utf8FromUtf16(wide[i]);
        if (argument == "--") optionsEnded = true;
        if (optionsEnded) {
            arguments.push_back(argument);
            continue;
        }
        for (const std::string& expanded : vorlent::ExpandWildcards(argument)) arguments.push_back(expanded);
    }
    LocalFree(wide);
    return arguments;
}

// Windows ends a process that has no console handler of its own on Ctrl+C,
// and Wine ends it with status 0, which a script reads as success. So the
// handler is set as the process attaches, in a callback the loader runs
// before the program's entry point and its static constructors.
void NTAPI InstallInterruptHandler(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) vorlent::RemoveTemporaryFileOnInterrupt();
}

}  // namespace

// The loader runs every callback between these sections' bounds.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK vorlentInterruptHandlerCallback =
    InstallInterruptHandler;

#endif

namespace {

// Whatever escapes a conversion is reported there; this catches what fails
// around it (the arguments themselves), so that nothing ends the process
// unexplained.
template <typename ReadArguments>
int RunReported(ReadArguments arguments, std::ostream& out, std::ostream& err, vorlent::Language language) {
    try {
        return vorlent::RunCommandLine(arguments(), out, err, vorlent::ConvertImageFileFitted, language);
    } catch (...) {
        err << vorlent::FailureLine("vorlent-convert", vorlent::ReportCurrentException(), language, false);
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
int main() {
    vorlent::RemoveTemporaryFileOnInterrupt();
    vorlent::OutputSeen outSeen(std::cout.rdbuf());
    vorlent::OutputSeen errSeen(std::cerr.rdbuf());
    std::ostream out(&outSeen);
    std::ostream err(&errSeen);
    const vorlent::Language language = vorlent::UserLanguage();
    const int status = RunReported(Arguments, out, err, language);
    // Started from Explorer, files dropped on it, its console would close
    // with it before what it said could be read.
    if ((outSeen.Any() || errSeen.Any()) && vorlent::OwnsItsConsole()) {
        const std::string prompt = "\n" + vorlent::Say(language, vorlent::Phrase::kPressKey) + "\n";
        vorlent::WaitForKeyOnConsole(err, prompt.c_str());
    }
    return status;
}
#else
int main(int argc, char** argv) {
    vorlent::RemoveTemporaryFileOnInterrupt();
    return RunReported([&] { return std::vector<std::string>(argv + 1, argv + argc); }, std::cout, std::cerr,
                       vorlent::UserLanguage());
}
#endif
