/*
 * Both measurements borrow the screen's device context for a single call and keep nothing between
 * calls.
 */
#include "platform/gui/screen_density.h"

namespace vorlent::gui {

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch;
}

int TextHeight(HFONT font) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, L"0", 1, &size);
    // The caller's font is selected out before the context is released.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return size.cy;
}

}  // namespace vorlent::gui
