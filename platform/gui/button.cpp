/*
 * Wraps the system's BUTTON window and turns its input into one event. ReadProperties must run
 * before CreateHandle, which takes position, size, caption and tab stop from the members as they
 * are then; scaling afterwards does not move the window. Clicks arrive on two paths, as BN_CLICKED
 * through Notify and as Enter through the subclass procedure, and both end in Click. The window
 * holds a plain pointer to the object, which must therefore outlive it.
 */
#include "platform/gui/button.h"

#include <commctrl.h>

#include "platform/gui/application.h"
#include "platform/gui/form.h"
#include "platform/gui/form_description.h"
#include "platform/gui/published_members.h"
#include "platform/utf16.h"

namespace vorlent::gui {

namespace {

bool AnyModifierDown() {
    // The high bit marks a key as down, which makes the returned SHORT negative. The state is that
    // of the message being handled, not of the keyboard at this instant.
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

TButton::TButton(TForm& owner, std::string name) : TControl(std::move(name)), owner_(owner) {}

void TButton::ReadProperties(PropertyReader& properties, const PublishedMembers& published) {
    left_ = properties.Integer("Left", 0);
    top_ = properties.Integer("Top", 0);
    width_ = properties.Integer("Width", 75);
    height_ = properties.Integer("Height", 25);
    caption_ = Utf16FromUtf8(properties.String("Caption", Name()));
    tabOrder_ = properties.Integer("TabOrder", 0);
    tabStop_ = properties.Boolean("TabStop", true);
    const std::string onClick = properties.Identifier("OnClick");
    // Without an OnClick property the handler stays empty, and Click does nothing; calling an
    // empty std::function would throw.
    if (!onClick.empty()) onClick_ = published.Handler(onClick);
    properties.RefuseUnread();
}

void TButton::CreateHandle(HWND parent, HFONT font) {
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | (tabStop_ ? WS_TABSTOP : 0);
    handle_ = CreateWindowExW(0, L"BUTTON", caption_.c_str(), style, left_, top_, width_, height_, parent, nullptr,
                              owner_.Application().Instance(), nullptr);
    if (handle_ == nullptr) throw Exception("Schaltfläche " + Name() + " konnte nicht angelegt werden");
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // `this` comes back as `self` in each call of the procedure. The procedure and the id 0
    // together name the subclass, so its removal must use the same pair.
    SetWindowSubclass(handle_, &TButton::SubclassProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

void TButton::Click() {
    if (onClick_) onClick_(*this);
}

// The system's button clicks on the mouse and on Space by itself; Enter and
// the default look are what a button in a dialog gets from the dialog
// manager, which a form does not have.
LRESULT CALLBACK TButton::SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self) {
    auto* button = reinterpret_cast<TButton*>(self);
    switch (message) {
        case WM_KEYDOWN: return button->OnKeyDown(window, wParam, lParam);
        case WM_SETFOCUS: SendMessageW(window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE); break;
        // The last message a window gets: the subclass is removed while the window still exists,
        // and Handle() gives null from then on. The message still goes on to the button's own
        // procedure below.
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &TButton::SubclassProcedure, 0);
            button->handle_ = nullptr;
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TButton::OnKeyDown(HWND window, WPARAM key, LPARAM lParam) {
    // Enter with a modifier goes on to the system's button like other keys; plain Enter is used up
    // here.
    if (key == VK_RETURN && !AnyModifierDown()) {
        // This path comes straight from a window callback, without Notify, so Deliver has to catch
        // what the handler throws.
        return owner_.Application().Deliver([this] {
            Click();
            return LRESULT{0};
        });
    }
    return DefSubclassProc(window, WM_KEYDOWN, key, lParam);
}

}  // namespace vorlent::gui
