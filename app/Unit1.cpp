#include "app/Unit1.h"

#include "conversion/conversion_run.h"
#include "platform/gui/published_members.h"

TForm1::TForm1(vorlent::gui::TApplication& application) : TForm(application, L"TForm1") {}

void TForm1::Publish(vorlent::gui::PublishedMembers& published) {
    published.Field("Button1", Button1);
    published.Field("OpenDialog1", OpenDialog1);
    published.Method("Button1Click", this, &TForm1::Button1Click);
}

// A failure leaves as an exception; the application shows it.
void TForm1::Button1Click(vorlent::gui::TComponent&) {
    vorlent::RunConversion(*OpenDialog1);
}
