// On a screen of another density than 96 dots per inch the text keeps its
// size in points and the button grows with it; the window keeps its size.
// Runs only in a Wine prefix set to 120 dots per inch.
#include <gtest/gtest.h>

#include "platform/gui/screen_density.h"
#include "tests/gui/support/vorlent_program.h"

namespace vorlent::test {
namespace {

using gui::ScreenPixelsPerInch;

// Height of a line in the window's font as designed for 96 dpi (8 points,
// -11 pixels), at the screen's density, measured as the window measures it.
int TextHeightOfTheDesignedFontAt(int pixelsPerInch) {
    HFONT font = CreateFontW(MulDiv(-11, pixelsPerInch, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             0, 0, 0, 0, L"MS Sans Serif");
    const int height = gui::TextHeight(font);
    DeleteObject(font);
    return height;
}

TEST(Density120, ScalesTheButtonWithTheTextAndKeepsTheWindowSize) {
    ASSERT_EQ(ScreenPixelsPerInch(), 120) << "run in a prefix set to 120 dpi";
    const int textHeight = TextHeightOfTheDesignedFontAt(120);
    ASSERT_NE(textHeight, 13) << "the text would not grow, so nothing would be scaled";

    VorlentProgram vorlent;
    const RECT window = WindowRect(vorlent.MainWindow());
    const RECT designedWindow{192, 107, 332, 207};
    EXPECT_TRUE(EqualRect(&window, &designedWindow))
        << window.left << ", " << window.top << ", " << window.right << ", " << window.bottom;

    const RECT button = RectInParent(vorlent.Button());
    auto scaled = [textHeight](int designed) { return MulDiv(designed, textHeight, 13); };
    EXPECT_EQ(button.left, scaled(32));
    EXPECT_EQ(button.top, scaled(24));
    EXPECT_EQ(button.right - button.left, scaled(75));
    EXPECT_EQ(button.bottom - button.top, scaled(25));
    std::printf("text height %d at 120 dpi; button at (%ld, %ld), %ld x %ld\n", textHeight, button.left, button.top,
                button.right - button.left, button.bottom - button.top);
}

}  // namespace
}  // namespace vorlent::test
