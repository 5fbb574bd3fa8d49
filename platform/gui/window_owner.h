// Ties a window to the object that created it: the object passes itself as
// the creation parameter, and its window procedure finds it again here, so
// a window's state lives with the window and not in globals.
#pragma once

#include <windows.h>

namespace vorlent::gui {

// The owner of `window`, or nullptr before it is known. On WM_NCCREATE the
// owner also learns its window through `handle`.
template <class Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lParam, HWND Owner::*handle) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->*handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace vorlent::gui
