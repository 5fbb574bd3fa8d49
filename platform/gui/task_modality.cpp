#include "platform/gui/task_modality.h"

namespace vorlent::gui {

TaskWindowsDisabled::TaskWindowsDisabled() : activeWindow_(GetActiveWindow()) {
    // The windows are collected before any is disabled: disabling one can
    // change which windows the enumeration sees.
    EnumThreadWindows(GetCurrentThreadId(), &TaskWindowsDisabled::Disable, reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
    for (HWND window : disabled_) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    if (activeWindow_ != nullptr && IsWindow(activeWindow_)) SetActiveWindow(activeWindow_);
}

BOOL CALLBACK TaskWindowsDisabled::Disable(HWND window, LPARAM self) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        reinterpret_cast<TaskWindowsDisabled*>(self)->disabled_.push_back(window);
    }
    return TRUE;
}

}  // namespace vorlent::gui
