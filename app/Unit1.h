// The main window: one "Convert" button and the open-file dialog that asks
// for the bitmap. Its look lives in its description, Unit1.form.
#pragma once

#include "platform/gui/button.h"
#include "platform/gui/form.h"
#include "platform/gui/open_dialog.h"

class TForm1 : public vorlent::gui::TForm {
public:
    explicit TForm1(vorlent::gui::TApplication& application);

    vorlent::gui::TButton* Button1 = nullptr;
    vorlent::gui::TOpenDialog* OpenDialog1 = nullptr;
    void Button1Click(vorlent::gui::TComponent& sender);

protected:
    void Publish(vorlent::gui::PublishedMembers& published) override;
};
