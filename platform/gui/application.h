// The application object: the program's title, the hidden window that
// stands for the program on the taskbar and owns every form, the message
// loop, and the one place where failures are shown to the user.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace vorlent::gui {

class TForm;

class TApplication {
public:
    // `showCommand` is how whoever started the program asked for its main
    // window to appear (normal, maximized or minimized).
    TApplication(HINSTANCE instance, int showCommand);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a form from its description; the first one becomes the main
    // form, whose closing ends the program. A failure is shown and ends the
    // program when Run is called.
    template <class Form>
    void CreateForm() {
        try {
            auto form = std::make_unique<Form>(*this);
            form->CreateFromDescription();
            AdoptForm(std::move(form));
        } catch (...) {
            HandleException();
            startupFailed_ = true;
        }
    }

    // Shows the main form and handles messages until it is closed; returns
    // the program's exit code.
    int Run();

    // Shows the exception being handled in the error box. Only to be called
    // from a catch block; never lets an exception out.
    void HandleException() noexcept;
    // The error box: stop icon, one OK button, the title as caption, owned
    // by the application window and modal to the whole program. A "." is
    // added to a message that does not end in punctuation.
    void ShowException(const std::string& message) noexcept;

    // Runs one message handler; any exception that leaves it is shown, so
    // that no failure can unwind through the system's code or end the
    // program.
    template <class Handler>
    LRESULT Deliver(Handler&& handler) noexcept {
        try {
            return handler();
        } catch (...) {
            HandleException();
            return 0;
        }
    }

    void Minimize();
    void Restore();

    HINSTANCE Instance() const { return instance_; }
    HWND Handle() const { return window_; }
    TForm* MainForm() const { return mainForm_.get(); }

private:
    void AdoptForm(std::unique_ptr<TForm> form);
    void ShowMainForm();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    int showCommand_;
    std::wstring title_;
    HWND window_ = nullptr;
    std::unique_ptr<TForm> mainForm_;
    bool startupFailed_ = false;
};

}  // namespace vorlent::gui
