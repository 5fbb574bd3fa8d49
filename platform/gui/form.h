// A top-level window built from its form description: caption, position,
// outer size with its limits, colour and font, and the components it holds.
// A derived class names its class ("TForm1", whose description is the
// resource "TFORM1") and publishes its fields and handlers.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/component.h"

namespace vorlent::gui {

class TApplication;
class TControl;
struct FormDescription;

class TForm : public TComponent {
public:
    TForm(TApplication& application, std::wstring className);
    ~TForm() override;

    // Reads the description resource named after the class in capitals and
    // creates the window (hidden) with every component in it.
    void CreateFromDescription();

    void Show(int showCommand);
    void Close();

    HWND Handle() const { return handle_; }
    TApplication& Application() const { return application_; }

    void ReadProperties(PropertyReader& properties, const PublishedMembers& published) override;

protected:
    virtual void Publish(PublishedMembers& published) = 0;

private:
    struct SizeLimits {
        int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;  // 0: no limit
    };

    void CreateComponents(const FormDescription& description, const PublishedMembers& published);
    void CreateFont();
    void ScaleToScreenDensity();
    void CreateWindowAndControls();
    void FocusFirstControl();

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO& info) const;
    void OnCommand(WPARAM wParam, LPARAM lParam);
    bool OnSysCommand(WPARAM command);
    void OnDestroy();

    TApplication& application_;
    std::wstring className_;
    HWND handle_ = nullptr;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TControl*> controls_;  // in tab order

    // As the description gives them, at its own density.
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::wstring caption_;
    int colour_ = COLOR_BTNFACE;
    SizeLimits limits_;
    LOGFONTW font_{};
    int designPixelsPerInch_ = 96;
    int designTextHeight_ = 0;
    HFONT fontHandle_ = nullptr;
};

}  // namespace vorlent::gui
