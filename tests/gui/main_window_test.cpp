// The main window as a person meets it: where it opens, what dragging,
// maximizing and minimizing do to it, which keys start a conversion, and
// every way of closing it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/gui/support/user_input.h"
#include "tests/gui/support/vorlent_program.h"
#include "tests/gui/support/wait.h"

namespace vorlent::test {
namespace {

// Each test starts the program as a process of its own, acts on it through mouse, keys or window
// messages, and then reads the rectangles, styles and states of its windows. Because the program
// works through its input in its own time, WaitUntilIdle usually stands between an action and its
// checks. This rectangle is the common yardstick: 140 by 100 pixels at (192, 107), so right is 332
// and bottom 207. The parameterized tests at the end run one body over a table of keys and one
// over a table of ways to close.
constexpr RECT kDesigned{192, 107, 192 + 140, 107 + 100};

::testing::AssertionResult HasRect(HWND window, const RECT& expected) {
    const RECT actual = WindowRect(window);
    if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
    // The message carries the actual rectangle, which a bare EXPECT_TRUE would not show.
    return ::testing::AssertionFailure() << "rectangle (" << actual.left << ", " << actual.top << ", " << actual.right
                                         << ", " << actual.bottom << ")";
}

TEST(MainWindow, OpensAsDesignedWithTheFocusedButtonDrawnAsDefault) {
    VorlentProgram vorlent;
    HWND main = vorlent.MainWindow();
    EXPECT_TRUE(HasRect(main, kDesigned));
    EXPECT_EQ(WindowText(main), L"Vorlent");
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    // The style is several bits together, so the masked value is compared with all of them; a test
    // for non-zero would pass with just one set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW) << "sizeable frame, caption, menu, min and max";

    // The taskbar entry belongs to the hidden application window, which owns
    // the main window and carries the program's title.
    HWND application = vorlent.ApplicationWindow();
    ASSERT_NE(application, nullptr);
    EXPECT_TRUE(IsWindowVisible(application));
    EXPECT_EQ(WindowText(application), L"Vorlent");
    const RECT applicationRect = WindowRect(application);
    // Visible but without area: the window can have a taskbar entry while nothing of it shows on
    // the screen.
    EXPECT_TRUE(IsRectEmpty(&applicationRect));

    HWND button = vorlent.Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(WindowText(button), L"Convert");
    const RECT buttonRect = RectInParent(button);
    const RECT designedButton{32, 24, 32 + 75, 24 + 25};
    EXPECT_TRUE(EqualRect(&buttonRect, &designedButton));
    EXPECT_EQ(vorlent.Focus(), button);
    // The button type is a number in the low bits, not a flag. Testing the bit of BS_DEFPUSHBUTTON
    // (1) alone would also accept an automatic check box (3).
    EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

TEST(MainWindow, KeepsItsSizeWhenTheFrameIsDragged) {
    VorlentProgram vorlent;
    vorlent.BringToFront();
    HWND main = vorlent.MainWindow();

    // Moving by the caption shows that drags reach the window at all.
    const POINT caption{kDesigned.left + 40, kDesigned.top + 8};
    // From (232, 115) to (282, 145), which should put the window at (242, 137) with its far corner
    // at (382, 237).
    DragMouse(caption, POINT{caption.x + 50, caption.y + 30});
    vorlent.WaitUntilIdle();
    const RECT moved{kDesigned.left + 50, kDesigned.top + 30, kDesigned.right + 50, kDesigned.bottom + 30};
    // Fatal on failure, because the corner for the next drags is computed from this position.
    ASSERT_TRUE(HasRect(main, moved));

    // Bottom-right corner outwards, then inwards: the size stays.
    const POINT corner{moved.right - 2, moved.bottom - 2};
    DragMouse(corner, POINT{corner.x + 120, corner.y + 90});
    vorlent.WaitUntilIdle();
    EXPECT_TRUE(HasRect(main, moved));
    DragMouse(corner, POINT{corner.x - 60, corner.y - 40});
    vorlent.WaitUntilIdle();
    EXPECT_TRUE(HasRect(main, moved));

    // Another program asking for a new size fares no better.
    SetWindowPos(main, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(HasRect(main, moved));
}

// Maximizes the main window and says whether it stayed maximized. Wine
// gives a window back the state the X server last reported for it, and on a
// busy machine the report of its first showing can arrive after the
// maximize: then the command is given again, a few times at most. A program
// that does not maximize fails every time.
bool MaximizeAndSettle(const VorlentProgram& vorlent) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        SendMessageW(vorlent.MainWindow(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        vorlent.WaitUntilIdle();
        // The pause gives a late report time to arrive and the second wait lets the program act on
        // it. Without them IsZoomed could say yes just before the state is taken back.
        Sleep(250);
        vorlent.WaitUntilIdle();
        if (IsZoomed(vorlent.MainWindow())) return true;
    }
    return false;
}

TEST(MainWindow, MaximizeKeepsTheSizeInTheTopLeftCornerAndRestoreReturns) {
    VorlentProgram vorlent;
    HWND main = vorlent.MainWindow();
    EXPECT_TRUE(MaximizeAndSettle(vorlent));
    // The window counts as maximized and moves to the corner, yet stays 140 by 100.
    EXPECT_TRUE(HasRect(main, RECT{0, 0, 140, 100}));

    SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    vorlent.WaitUntilIdle();
    EXPECT_FALSE(IsZoomed(main));
    EXPECT_TRUE(HasRect(main, kDesigned));
}

TEST(MainWindow, MinimizeMinimizesTheProgramAndItsTaskbarEntryRestoresIt) {
    VorlentProgram vorlent;
    HWND main = vorlent.MainWindow();
    SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    vorlent.WaitUntilIdle();
    // The minimize command went to the main window, but the application window becomes the icon
    // and the main window is merely hidden. That is why the restore below is sent to the
    // application window.
    EXPECT_TRUE(IsIconic(vorlent.ApplicationWindow()));
    EXPECT_FALSE(IsWindowVisible(main));

    SendMessageW(vorlent.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    vorlent.WaitUntilIdle();
    EXPECT_FALSE(IsIconic(vorlent.ApplicationWindow()));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(HasRect(main, kDesigned));
}

TEST(MainWindow, OpensAsWhoeverStartedTheProgramAskedFor) {
    {
        // The inner blocks end each program object before the next one is created, so the three
        // starts do not overlap.
        VorlentProgram maximized(VorlentExecutable(), SW_SHOWMAXIMIZED);
        EXPECT_TRUE(IsZoomed(maximized.MainWindow()));
        EXPECT_TRUE(HasRect(maximized.MainWindow(), RECT{0, 0, 140, 100}));
    }
    {
        VorlentProgram minimized(VorlentExecutable(), SW_SHOWMINNOACTIVE);
        EXPECT_TRUE(IsIconic(minimized.ApplicationWindow()));
        EXPECT_FALSE(IsWindowVisible(minimized.MainWindow()));
        SendMessageW(minimized.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(IsWindowVisible(minimized.MainWindow()));
        EXPECT_TRUE(HasRect(minimized.MainWindow(), kDesigned));
    }
    VorlentProgram normal(VorlentExecutable(), SW_SHOWNORMAL);
    EXPECT_FALSE(IsZoomed(normal.MainWindow()));
    EXPECT_TRUE(HasRect(normal.MainWindow(), kDesigned));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct KeyCase {
    const char* name;
    WORD key;
    std::vector<WORD> modifiers;
    bool converts;
};

class KeysOnTheButton : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysOnTheButton, StartAConversionOnlyWhenTheyShould) {
    const KeyCase& keys = GetParam();
    VorlentProgram vorlent;
    vorlent.BringToFront();
    PressKey(keys.key, keys.modifiers);
    vorlent.WaitUntilIdle();
    // A case that should convert ends as soon as the dialog appears; one that should not has to
    // sit out the whole waiting time, since only that shows that nothing came.
    if (keys.converts) {
        HWND dialog = vorlent.WaitForOpenDialog();
        ASSERT_NE(dialog, nullptr);
        // The dialog disables the main window while open, so it must be closed before the last
        // check, which both branches share.
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(vorlent.WaitForNoDialog());
    } else {
        // A conversion would show its dialog at once; give it a moment.
        EXPECT_FALSE(WaitUntil([&] { return vorlent.OpenDialog() != nullptr; }, 1000));
    }
    vorlent.WaitUntilIdle();
    EXPECT_TRUE(IsWindowEnabled(vorlent.MainWindow()));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysOnTheButton,
                         ::testing::Values(KeyCase{"Enter", VK_RETURN, {}, true}, KeyCase{"Space", VK_SPACE, {}, true},
                                           KeyCase{"Escape", VK_ESCAPE, {}, false},
                                           KeyCase{"ShiftEnter", VK_RETURN, {VK_SHIFT}, false},
                                           KeyCase{"CtrlEnter", VK_RETURN, {VK_CONTROL}, false},
                                           KeyCase{"AltEnter", VK_RETURN, {VK_MENU}, false}),
                         [](const ::testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

// A plain function pointer takes only lambdas without captures, so the program is passed in as an
// argument.
struct CloseCase {
    const char* name;
    void (*close)(VorlentProgram& vorlent);
};

class ClosingTheWindow : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingTheWindow, EndsTheProgram) {
    VorlentProgram vorlent;
    // Alt+F4 and the click go to whatever is in front, not to a given window; the two posted
    // commands would not need this.
    vorlent.BringToFront();
    GetParam().close(vorlent);
    // Fatal on failure, as the exit code means nothing while the process is still running.
    ASSERT_TRUE(vorlent.WaitForExit(kPatience));
    EXPECT_EQ(vorlent.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTheWindow,
                         ::testing::Values(CloseCase{"AltF4", [](VorlentProgram&) { PressKey(VK_F4, {VK_MENU}); }},
                                           CloseCase{"CloseBox",
                                                     [](VorlentProgram& vorlent) {
                                                         const RECT frame = WindowRect(vorlent.MainWindow());
                                                         // Ten pixels in from the top right corner, (322,
                                                         // 117) for a window where it was designed to open,
                                                         // which lands on the close box.
                                                         ClickAt(POINT{frame.right - 10, frame.top + 10});
                                                     }},
                                           CloseCase{"SystemMenu",
                                                     [](VorlentProgram& vorlent) {
                                                         // Posted, so that the test does not wait for an
                                                         // answer from a window that is about to be
                                                         // destroyed.
                                                         PostMessageW(vorlent.MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
                                                     }},
                                           CloseCase{"TaskbarEntry",
                                                     [](VorlentProgram& vorlent) {
                                                         // Closing the hidden owner has to end the program
                                                         // just as closing the main window does.
                                                         PostMessageW(vorlent.ApplicationWindow(), WM_SYSCOMMAND,
                                                                      SC_CLOSE, 0);
                                                     }}),
                         [](const ::testing::TestParamInfo<CloseCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vorlent::test
