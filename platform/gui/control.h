// A component with a window of its own inside the form: placed in client
// coordinates given at 96 dots per inch and scaled with the form's font.
#pragma once

#include <windows.h>

#include "platform/gui/component.h"

namespace vorlent::gui {

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    // Creates the control's window inside `parent`, drawn with `font`.
    virtual void CreateHandle(HWND parent, HFONT font) = 0;
    // The form passes on a notification (WM_COMMAND) from the control.
    virtual void Notify(WORD /*code*/) {}

    // Scales position and size by multiplier / divisor, rounded.
    void ScaleBy(int multiplier, int divisor) {
        left_ = MulDiv(left_, multiplier, divisor);
        top_ = MulDiv(top_, multiplier, divisor);
        width_ = MulDiv(width_, multiplier, divisor);
        height_ = MulDiv(height_, multiplier, divisor);
    }

    HWND Handle() const { return handle_; }
    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabStop_; }

protected:
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int tabOrder_ = 0;
    bool tabStop_ = true;
    HWND handle_ = nullptr;
};

}  // namespace vorlent::gui
