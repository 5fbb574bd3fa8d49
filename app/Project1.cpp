// Vorlent's program: the application object, the main window from its
// description, and the message loop until that window is closed.
#include <windows.h>

#include "app/Unit1.h"
#include "platform/gui/application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    vorlent::gui::TApplication application(instance, showCommand);
    application.CreateForm<TForm1>();
    return application.Run();
}
