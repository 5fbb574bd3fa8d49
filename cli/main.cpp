#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/raw_file.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/utf16.h"

// The arguments as UTF-8, whatever the console's code page, so any file name
// reaches the converter intact; umlauts in messages are printed as UTF-8.
int main() {
    SetConsoleOutputCP(CP_UTF8);
    vorlent::RemoveTemporaryFileOnInterrupt();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(vorlent::Utf8FromUtf16(wide[i]));
    LocalFree(wide);
    return vorlent::RunCommandLine(arguments, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    vorlent::RemoveTemporaryFileOnInterrupt();
    return vorlent::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
#endif
