#include "platform/gui/open_dialog.h"

#include <commdlg.h>

#include "platform/gui/application.h"
#include "platform/gui/form.h"
#include "platform/gui/form_description.h"
#include "platform/gui/task_modality.h"
#include "platform/utf16.h"

namespace vorlent::gui {

TOpenDialog::TOpenDialog(TForm& owner, std::string name) : TComponent(std::move(name)), owner_(owner) {}

void TOpenDialog::ReadProperties(PropertyReader& properties, const PublishedMembers&) {
    properties.RefuseUnread();
}

bool TOpenDialog::Execute() {
    // The name box holds MAX_PATH characters, the last path among them; a
    // chosen path that does not fit fails the dialog, which counts as "no
    // file chosen".
    wchar_t buffer[MAX_PATH] = {};
    fileName_.copy(buffer, MAX_PATH - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_.Application().Handle();
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = ARRAYSIZE(buffer);
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    dialog.lpfnHook = &TOpenDialog::Hook;
    dialog.lCustData = reinterpret_cast<LPARAM>(this);

    BOOL confirmed;
    {
        TaskWindowsDisabled modal;
        confirmed = GetOpenFileNameW(&dialog);
    }
    if (!confirmed) return false;
    fileName_ = buffer;
    return true;
}

std::string TOpenDialog::FileName() const {
    return Utf8FromUtf16(fileName_);
}

// The hook only places the dialog: the Explorer dialog calls it with a
// child of the real dialog, which is ready to be moved once it reports
// CDN_INITDONE.
UINT_PTR CALLBACK TOpenDialog::Hook(HWND hookDialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* dialog = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(hookDialog, DWLP_USER, dialog->lCustData);
    } else if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
        const auto* self = reinterpret_cast<const TOpenDialog*>(GetWindowLongPtrW(hookDialog, DWLP_USER));
        if (self != nullptr) self->PlaceOnMonitorOfForm(GetParent(hookDialog));
    }
    return 0;
}

void TOpenDialog::PlaceOnMonitorOfForm(HWND dialog) const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(owner_.Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const RECT& screen = monitor.rcMonitor;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Integer division truncates, as the placement is defined.
    const int left = screen.left + (screen.right - screen.left - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top - height) / 3;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vorlent::gui
