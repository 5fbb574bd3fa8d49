// The application's exception display, in this process: whatever leaves a
// handler is shown in one error box with the right text and caption, the
// mouse is let go, and nothing gets past the box. A hook on window
// activation reads each box and presses its OK button.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/exceptions.h"
#include "platform/gui/application.h"
#include "platform/gui/program_title.h"
#include "platform/utf16.h"

namespace vorlent::gui {
namespace {

// A test throws inside a callable handed to TApplication::Deliver and expects the call to come
// back normally once the error box has closed. ReadAndConfirmBox runs on the same thread while the
// box is being activated, adds a snapshot to shownBoxes and posts the OK command, so the test
// needs nobody at the keyboard. The checks work on these snapshots because the box itself is gone
// when Deliver returns. The fixture empties the list and sets the hook before each test, and takes
// the hook away afterwards.
struct ShownBox {
    std::wstring caption;
    std::wstring text;
    HWND owner;
    bool otherWindowEnabled;  // another window of the program
    bool mouseCaptured;
};

std::vector<ShownBox> shownBoxes;
// While this is null, otherWindowEnabled is recorded as false.
HWND otherWindow = nullptr;

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

LRESULT CALLBACK ReadAndConfirmBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t className[32] = {};
        GetClassNameW(box, className, ARRAYSIZE(className));
        // This is the system's class for dialogs, message boxes included; other windows being
        // activated pass through unrecorded.
        if (std::wstring(className) == L"#32770") {
            HWND owner = GetWindow(box, GW_OWNER);
            // 0xffff is the control that holds a message box's text. Enabled state and capture
            // have to be sampled here, while the box is up.
            shownBoxes.push_back(ShownBox{TextOf(box), TextOf(GetDlgItem(box, 0xffff)), owner,
                                          otherWindow != nullptr && IsWindowEnabled(otherWindow) != FALSE,
                                          GetCapture() != nullptr});
            // Posted, not sent: the box is still being activated, and the command waits in the
            // queue for its message loop.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ExceptionDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        shownBoxes.clear();
        // The thread id confines the hook to this thread, so no module handle is needed.
        hook_ = SetWindowsHookExW(WH_CBT, &ReadAndConfirmBox, nullptr, GetCurrentThreadId());
    }
    void TearDown() override { UnhookWindowsHookEx(hook_); }

    TApplication application_{GetModuleHandleW(nullptr), SW_SHOWNORMAL};
    HHOOK hook_ = nullptr;
};

TEST_F(ExceptionDisplay, ShowsEveryKindOfExceptionInOneBoxWithItsMessage) {
    // A full stop is added only where the text needs one: "kaputt" becomes "kaputt.", while "Schon
    // fertig.", "Fehler (intern)" and the empty text stay as they are.
    const struct {
        const char* name;
        void (*raise)();
        const wchar_t* shown;
    } cases[] = {
        {"file error", [] { throw EInOutError(2); }, L"Datei nicht gefunden."},
        {"umlauts", [] { throw EInOutError(3); }, L"Ungültiger Dateiname."},
        {"umlauts", [] { throw EInOutError(4); }, L"Zu viele geöffnete Dateien."},
        {"full stop already", [] { throw Exception("Schon fertig."); }, L"Schon fertig."},
        {"ends in a bracket", [] { throw Exception("Fehler (intern)"); }, L"Fehler (intern)"},
        {"empty", [] { throw Exception(""); }, L""},
        {"standard exception", [] { throw std::runtime_error("kaputt"); }, L"kaputt."},
        {"out of memory", [] { throw std::bad_alloc(); }, L"Zu wenig Arbeitsspeicher."},
        {"not an exception class", [] { throw 42; }, L"Unbekannter Fehler."},
    };
    const std::wstring title = ProgramTitle();
    for (const auto& c : cases) {
        shownBoxes.clear();
        const LRESULT result = application_.Deliver([&c]() -> LRESULT {
            c.raise();
            return 1;
        });
        // The callable would return 1 if nothing were thrown, so 0 comes from Deliver's handling
        // of the exception.
        EXPECT_EQ(result, 0) << c.name;
        ASSERT_EQ(shownBoxes.size(), 1u) << c.name;
        EXPECT_EQ(shownBoxes[0].text, c.shown) << c.name;
        EXPECT_EQ(shownBoxes[0].caption, title) << c.name;
        EXPECT_EQ(shownBoxes[0].owner, application_.Handle()) << c.name;
    }
}

TEST_F(ExceptionDisplay, LetsGoOfTheMouseAndDisablesTheProgramWhileShown) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    otherWindow = window;
    SetCapture(window);
    application_.Deliver([]() -> LRESULT { throw EInOutError(32); });
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, L"E/A-Fehler 32.");
    EXPECT_FALSE(shownBoxes[0].mouseCaptured);
    EXPECT_FALSE(shownBoxes[0].otherWindowEnabled) << "modal to the whole program";
    EXPECT_TRUE(IsWindowEnabled(window)) << "enabled again after the box";
    // Cleared before the window goes, so that the hook never asks about a destroyed window.
    otherWindow = nullptr;
    DestroyWindow(window);
}

}  // namespace
}  // namespace vorlent::gui
