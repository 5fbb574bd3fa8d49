// Checks Vorlent's two programs as a Windows user meets them, wherever they
// lie (the build tree, or a folder unpacked from the archive):
//   vorlent_program_check VERSION VORLENT_EXE VORLENT_CONVERT_EXE
// The Details page of each file names the product, its version and the
// file; the windowed program's manifest leaves the system's file
// virtualization on; and that program starts from its folder and closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/utf16.h"
#include "tests/gui/support/vorlent_program.h"
#include "tests/gui/support/wait.h"

namespace {

std::wstring g_version;
std::wstring g_vorlent;
std::wstring g_converter;

class VersionResource {
public:
    explicit VersionResource(const std::wstring& path) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0) return;
        data_.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
    }

    bool Present() const { return !data_.empty(); }

    // A text of the U.S. English, Unicode block; empty when it is missing.
    std::wstring Text(const std::wstring& name) const {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        if (!Present() || !VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0) return L"";
        return std::wstring(static_cast<const wchar_t*>(value));
    }

    // The binary version numbers as "major.minor.patch.build".
    std::wstring FileVersionNumbers() const {
        void* value = nullptr;
        UINT length = 0;
        if (!Present() || !VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
            return L"";
        }
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
               std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    }

private:
    std::vector<unsigned char> data_;
};

std::wstring WindowsPath(const char* argument) {
    std::wstring path = vorlent::Utf16FromUtf8(argument);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::wstring FileName(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The manifest the system reads when it starts the program, without its
// comments, which the system ignores.
std::string ManifestOf(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return "";
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        if (bytes != nullptr) text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    for (std::size_t open; (open = text.find("<!--")) != std::string::npos;) {
        const std::size_t close = text.find("-->", open);
        text.erase(open, close == std::string::npos ? std::string::npos : close + 3 - open);
    }
    return text;
}

TEST(VersionResource, NamesProductVersionFileAndCopyright) {
    for (const std::wstring& program : {g_vorlent, g_converter}) {
        SCOPED_TRACE(vorlent::Utf8FromUtf16(program));
        const VersionResource resource(program);
        ASSERT_TRUE(resource.Present());
        EXPECT_EQ(resource.Text(L"ProductName"), L"Vorlent");
        EXPECT_EQ(resource.Text(L"ProductVersion"), g_version);
        EXPECT_EQ(resource.Text(L"FileVersion"), g_version);
        EXPECT_EQ(resource.FileVersionNumbers(), g_version + L".0");
        EXPECT_EQ(resource.Text(L"OriginalFilename"), FileName(program));
        EXPECT_NE(resource.Text(L"FileDescription"), L"");
        EXPECT_EQ(resource.Text(L"LegalCopyright").rfind(L"Copyright (C) ", 0), 0u);
    }
    EXPECT_NE(VersionResource(g_vorlent).Text(L"FileDescription"),
              VersionResource(g_converter).Text(L"FileDescription"));
}

TEST(Manifest, AsksForTheRealDensityAndNamesNoExecutionLevel) {
    const std::string manifest = ManifestOf(g_vorlent);
    ASSERT_NE(manifest, "");
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos) << manifest;
    // Any execution level, asInvoker too, switches the file virtualization
    // off, and a standard user could no longer write the output.
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("version=\"" + vorlent::Utf8FromUtf16(g_version) + ".0\""), std::string::npos) << manifest;
}

struct MainWindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK VisitForMainWindow(HWND window, LPARAM address) {
    auto* search = reinterpret_cast<MainWindowSearch*>(address);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || vorlent::test::ClassOf(window) != L"TForm1" || !IsWindowVisible(window)) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

// The main window of process `processId` once it is shown, or nullptr.
HWND ShownMainWindow(DWORD processId) {
    MainWindowSearch search{processId, nullptr};
    EnumWindows(&VisitForMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Started here rather than through the window tests' VorlentProgram: in a
// fresh Wine prefix, right after the first console programs, the first
// window of a session was seen to take more than its ten seconds to appear.
TEST(WindowedProgram, StartsFromItsFolderAndCloses) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + g_vorlent + L"\"";
    ASSERT_TRUE(CreateProcessW(g_vorlent.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    HWND main = nullptr;
    vorlent::test::WaitUntil([&] { return (main = ShownMainWindow(process.dwProcessId)) != nullptr; }, 60000);
    EXPECT_NE(main, nullptr) << "no main window";
    DWORD exitCode = STILL_ACTIVE;
    if (main != nullptr) {
        EXPECT_EQ(vorlent::test::WindowText(main), L"Vorlent");
        EXPECT_EQ(vorlent::test::WindowText(FindWindowExW(main, nullptr, L"Button", nullptr)), L"Convert");
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, vorlent::test::kPatience), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exitCode);
        EXPECT_EQ(exitCode, 0u);
    }
    if (exitCode == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorlent_program_check VERSION VORLENT_EXE VORLENT_CONVERT_EXE\n");
        return 2;
    }
    g_version = vorlent::Utf16FromUtf8(argv[1]);
    g_vorlent = WindowsPath(argv[2]);
    g_converter = WindowsPath(argv[3]);
    return RUN_ALL_TESTS();
}
