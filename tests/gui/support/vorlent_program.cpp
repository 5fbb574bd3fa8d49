#include "tests/gui/support/vorlent_program.h"

#include <stdexcept>
#include <string>

#include "tests/gui/support/wait.h"

namespace vorlent::test {

namespace {

// Control ids of the system's dialogs (dlgs.h): the Explorer open dialog's
// name box is edt1 in Wine's template and the combo box cmb13 in Windows';
// a message box's text is the static 0xffff.
constexpr int kNameEdit = 0x480;
constexpr int kNameCombo = 0x47c;
constexpr int kFolderCombo = 0x471;  // cmb2, "Look in"
constexpr int kMessageText = 0xffff;

struct Search {
    DWORD processId;
    bool (*matches)(HWND);
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM searchAddress) {
    auto* search = reinterpret_cast<Search*>(searchAddress);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && search->matches(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The main window once it has been shown (hidden again when minimized).
bool IsMainWindow(HWND window) {
    return ClassOf(window) == L"TForm1" && (IsWindowVisible(window) || IsIconic(GetWindow(window, GW_OWNER)));
}

bool IsAnyDialog(HWND window) {
    return ClassOf(window) == L"#32770" && IsWindowVisible(window);
}

bool IsOpenDialog(HWND window) {
    return IsAnyDialog(window) && NameBoxOf(window) != nullptr;
}

bool IsMessageBox(HWND window) {
    return IsAnyDialog(window) && !IsOpenDialog(window) && GetDlgItem(window, kMessageText) != nullptr;
}

}  // namespace

std::wstring VorlentExecutable() {
    std::wstring path = L"" VORLENT_EXE;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

VorlentProgram::VorlentProgram(const std::wstring& executable, int showCommand) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (showCommand != -1) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand);
    }
    // Wine's process creation fails now and then for a moment (once in a few
    // hundred starts, with the previous test's program just gone); a program
    // that never ran has shown nothing yet, so starting it again tests the same.
    DWORD error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring commandLine = L"\"" + executable + L"\"";
        if (CreateProcessW(executable.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process_)) {
            error = 0;
            break;
        }
        error = GetLastError();
        Sleep(500);
    }
    if (error != 0) {
        throw std::runtime_error("Vorlent.exe did not start, error " + std::to_string(error));
    }
    WaitUntil([this] {
        mainWindow_ = FindTopLevel(&IsMainWindow);
        return mainWindow_ != nullptr;
    });
    if (mainWindow_ == nullptr) {
        TerminateProcess(process_.hProcess, 1);
        throw std::runtime_error("Vorlent.exe showed no main window");
    }
    WaitUntilIdle();
}

VorlentProgram::~VorlentProgram() {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        // A dialog left open would keep the program from closing normally.
        if (FindTopLevel(&IsAnyDialog) == nullptr) PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
        if (!WaitForExit(5000)) TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND VorlentProgram::Button() const {
    return FindWindowExW(mainWindow_, nullptr, L"Button", nullptr);
}

HWND VorlentProgram::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
}

void VorlentProgram::BringToFront() const {
    SetForegroundWindow(mainWindow_);
    WaitUntil([this] { return GetForegroundWindow() == mainWindow_; });
    WaitUntilIdle();
}

void VorlentProgram::WaitUntilIdle() const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(mainWindow_, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &ignored);
}

bool VorlentProgram::WaitForExit(DWORD milliseconds) {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
}

DWORD VorlentProgram::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

HWND VorlentProgram::OpenDialog() const {
    return FindTopLevel(&IsOpenDialog);
}

HWND VorlentProgram::MessageBox() const {
    return FindTopLevel(&IsMessageBox);
}

HWND VorlentProgram::WaitForOpenDialog() const {
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = OpenDialog()) != nullptr; });
    // The dialog is placed once it is fully built; let that happen.
    if (dialog != nullptr) WaitUntilIdle();
    return dialog;
}

HWND VorlentProgram::WaitForMessageBox() const {
    HWND box = nullptr;
    WaitUntil([&] { return (box = MessageBox()) != nullptr; });
    return box;
}

bool VorlentProgram::WaitForNoDialog() const {
    return WaitUntil([this] { return FindTopLevel(&IsAnyDialog) == nullptr; });
}

HWND VorlentProgram::FindTopLevel(bool (*matches)(HWND)) const {
    Search search{process_.dwProcessId, matches, nullptr};
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL, kPatience,
                        &length);
    return std::wstring(text, length);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, ARRAYSIZE(name));
    return std::wstring(name, length > 0 ? length : 0);
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT RectInParent(HWND child) {
    RECT rect = WindowRect(child);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {

// The edit control at or under `window`: a combo box holds its edit as a
// child, an extended combo box one level further down.
HWND EditWithin(HWND window) {
    if (window == nullptr || ClassOf(window) == L"Edit") return window;
    for (HWND child = FindWindowExW(window, nullptr, nullptr, nullptr); child != nullptr;
         child = FindWindowExW(window, child, nullptr, nullptr)) {
        if (HWND edit = EditWithin(child)) return edit;
    }
    return nullptr;
}

}  // namespace

HWND NameBoxOf(HWND openDialog) {
    if (HWND edit = GetDlgItem(openDialog, kNameEdit)) return edit;
    return EditWithin(GetDlgItem(openDialog, kNameCombo));
}

HWND FolderBoxOf(HWND openDialog) {
    return GetDlgItem(openDialog, kFolderCombo);
}

}  // namespace vorlent::test
