#include "platform/gui/application.h"

#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/gui/form.h"
#include "platform/gui/program_title.h"
#include "platform/gui/task_modality.h"
#include "platform/gui/window_owner.h"
#include "platform/utf16.h"

namespace vorlent::gui {

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";

bool AsksForMinimized(int showCommand) {
    return showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance, int showCommand)
    : instance_(instance), showCommand_(showCommand), title_(ProgramTitle()) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TApplication::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    // No size and never drawn: the window is there for its taskbar entry,
    // which carries the title and the icon, and to own the forms.
    window_ = CreateWindowExW(
        0, kWindowClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, this);
}

TApplication::~TApplication() {
    mainForm_.reset();
    if (window_ != nullptr) DestroyWindow(window_);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    if (mainForm_ != nullptr) throw Exception("Das Programm hat nur ein Formular");
    mainForm_ = std::move(form);
}

int TApplication::Run() {
    if (startupFailed_ || mainForm_ == nullptr) return 1;
    ShowMainForm();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void TApplication::ShowMainForm() {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    if (showCommand_ == SW_SHOWMAXIMIZED) {
        mainForm_->Show(SW_SHOWMAXIMIZED);
    } else {
        mainForm_->Show(SW_SHOWNORMAL);
        if (AsksForMinimized(showCommand_)) Minimize();
    }
}

void TApplication::Minimize() {
    if (mainForm_ != nullptr) ShowWindow(mainForm_->Handle(), SW_HIDE);
    ShowWindow(window_, SW_MINIMIZE);
}

void TApplication::Restore() {
    ShowWindow(window_, SW_RESTORE);
    if (mainForm_ == nullptr) return;
    ShowWindow(mainForm_->Handle(), SW_SHOW);
    SetForegroundWindow(mainForm_->Handle());
}

void TApplication::HandleException() noexcept {
    ShowException(ReportCurrentException().message);
}

void TApplication::ShowException(const std::string& message) noexcept {
    // A control that holds the mouse would keep it through the box.
    if (HWND captured = GetCapture()) SendMessageW(captured, WM_CANCELMODE, 0, 0);
    try {
        const std::wstring text = Utf16FromUtf8(MessageForDisplay(message));
        TaskWindowsDisabled modal;
        MessageBoxW(window_, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        // The message could not be prepared; the user still learns that the
        // command failed.
        MessageBoxW(window_, L"Zu wenig Arbeitsspeicher.", title_.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
}

LRESULT CALLBACK TApplication::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TApplication* application = WindowOwner(window, message, lParam, &TApplication::window_);
    if (application == nullptr || application->window_ != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return application->Deliver([&] { return application->HandleMessage(message, wParam, lParam); });
}

// The taskbar entry's commands act on the program: minimize and restore
// hide and show the main form with it, close closes the main form.
LRESULT TApplication::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE: Minimize(); return 0;
                case SC_RESTORE: Restore(); return 0;
            }
            break;
        case WM_CLOSE:
            if (mainForm_ != nullptr) mainForm_->Close();
            return 0;
        case WM_SETFOCUS:
            // The program was activated through its taskbar entry.
            if (mainForm_ != nullptr && IsWindowVisible(mainForm_->Handle()) && IsWindowEnabled(mainForm_->Handle())) {
                SetFocus(mainForm_->Handle());
                return 0;
            }
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace vorlent::gui
