// A push button. It clicks on a left mouse click, on Space, and on Enter
// without Shift, Ctrl or Alt while it has the focus; Escape does nothing.
// With the focus it is drawn as the default button.
#pragma once

#include <string>

#include "platform/gui/control.h"

namespace vorlent::gui {

class TForm;

class TButton : public TControl {
public:
    TButton(TForm& owner, std::string name);

    void ReadProperties(PropertyReader& properties, const PublishedMembers& published) override;
    void CreateHandle(HWND parent, HFONT font) override;
    void Notify(WORD code) override;

    // Fires OnClick.
    void Click();

private:
    static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR self);
    LRESULT OnKeyDown(HWND window, WPARAM key, LPARAM lParam);

    TForm& owner_;
    std::wstring caption_;
    TNotifyEvent onClick_;
};

}  // namespace vorlent::gui
