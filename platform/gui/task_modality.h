// Makes a dialog or message box modal to the whole program: while an object
// of this class lives, every window of the program that was enabled is
// disabled; afterwards they are enabled again and the window that was active
// becomes active again.
#pragma once

#include <windows.h>

#include <vector>

namespace vorlent::gui {

class TaskWindowsDisabled {
public:
    TaskWindowsDisabled();
    ~TaskWindowsDisabled();
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self);

    HWND activeWindow_;
    std::vector<HWND> disabled_;
};

}  // namespace vorlent::gui
