#include "app/Unit1.h"

#include "conversion/convert_command.h"
#include "platform/gui/published_members.h"

namespace {

// The conversion asks whatever chooses its source; here that is the window's
// open-file dialog, which itself knows nothing of conversions.
class DialogSourceChooser : public vorlent::SourceFileChooser {
public:
    explicit DialogSourceChooser(vorlent::gui::TOpenDialog& dialog) : dialog_(dialog) {}
    bool Execute() override { return dialog_.Execute(); }
    std::string FileName() const override { return dialog_.FileName(); }

private:
    vorlent::gui::TOpenDialog& dialog_;
};

}  // namespace

TForm1::TForm1(vorlent::gui::TApplication& application) : TForm(application, L"TForm1") {}

void TForm1::Publish(vorlent::gui::PublishedMembers& published) {
    published.Field("Button1", Button1);
    published.Field("OpenDialog1", OpenDialog1);
    published.Method("Button1Click", this, &TForm1::Button1Click);
}

// A failure leaves as an exception; the application shows it.
void TForm1::Button1Click(vorlent::gui::TComponent&) {
    DialogSourceChooser source(*OpenDialog1);
    vorlent::RunConversion(source);
}
