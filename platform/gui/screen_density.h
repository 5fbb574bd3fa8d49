// What a form scales its controls by: the density of the screen, and the
// height of a line of text in the form's font on it.
#pragma once

#include <windows.h>

namespace vorlent::gui {

// Dots per inch of the screen, vertically.
int ScreenPixelsPerInch();

// The height of a line of text in `font` on the screen, measured as the
// height of "0".
int TextHeight(HFONT font);

}  // namespace vorlent::gui
