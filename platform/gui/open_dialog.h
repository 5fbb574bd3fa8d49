// The system's open-file dialog: Explorer style, resizable, without the
// read-only box, filter, title, initial folder or default extension. It opens centred across and a third
// of the way down the monitor of its form, with the path chosen last time
// filled in, accepts names of files that do not exist, and is modal to the
// whole program.
#pragma once

#include <windows.h>

#include <string>

#include "platform/gui/component.h"

namespace vorlent::gui {

class TForm;

class TOpenDialog : public TComponent {
public:
    TOpenDialog(TForm& owner, std::string name);

    void ReadProperties(PropertyReader& properties, const PublishedMembers& published) override;

    // True only when the user confirmed a file; cancelling, closing the
    // dialog and a failure of the dialog itself give false.
    bool Execute();
    // The full path of the file confirmed last (UTF-8), "" before the first.
    std::string FileName() const;

private:
    static UINT_PTR CALLBACK Hook(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);
    void PlaceOnMonitorOfForm(HWND dialog) const;

    TForm& owner_;
    std::wstring fileName_;
};

}  // namespace vorlent::gui
