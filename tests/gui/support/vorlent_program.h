// One run of the real Vorlent.exe for a test: started, its windows found,
// and ended again afterwards, whatever state the test left it in.
#pragma once

#include <windows.h>

#include <string>

namespace vorlent::test {

// The Vorlent.exe of this build.
std::wstring VorlentExecutable();

class VorlentProgram {
public:
    // Starts `executable` and waits until its main window exists. A show
    // command other than -1 is passed on as the way the program's window
    // is to appear, as a shortcut set to "maximized" does.
    explicit VorlentProgram(const std::wstring& executable = VorlentExecutable(), int showCommand = -1);
    ~VorlentProgram();
    VorlentProgram(const VorlentProgram&) = delete;
    VorlentProgram& operator=(const VorlentProgram&) = delete;

    HWND MainWindow() const { return mainWindow_; }
    // The hidden window that stands for the program on the taskbar.
    HWND ApplicationWindow() const { return GetWindow(mainWindow_, GW_OWNER); }
    HWND Button() const;
    // The window that has the keyboard focus in the program.
    HWND Focus() const;

    // Puts the main window in front, so that keys reach it.
    void BringToFront() const;
    // Returns once the program is back in a message loop: everything that
    // was asked of it before, a whole conversion included, is done.
    void WaitUntilIdle() const;
    // Whether the program ended within `milliseconds`; its exit code.
    bool WaitForExit(DWORD milliseconds);
    DWORD ExitCode() const;

    // The program's open-file dialog or message box, nullptr while none is shown.
    HWND OpenDialog() const;
    HWND MessageBox() const;
    HWND WaitForOpenDialog() const;
    HWND WaitForMessageBox() const;
    // Waits until neither a dialog nor a message box is shown.
    bool WaitForNoDialog() const;

private:
    HWND FindTopLevel(bool (*matches)(HWND)) const;

    PROCESS_INFORMATION process_{};
    HWND mainWindow_ = nullptr;
};

// A window's text, read with WM_GETTEXT so that it works across programs.
std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);
RECT WindowRect(HWND window);
// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
// The file-name box of an open-file dialog.
HWND NameBoxOf(HWND openDialog);
// The open-file dialog's "Look in" box, whose text names the folder shown.
HWND FolderBoxOf(HWND openDialog);

}  // namespace vorlent::test
