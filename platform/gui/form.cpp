/*
 * Builds a top-level window from the description text in the program's resources and then answers
 * that window's messages. CreateFromDescription drives the build in a fixed order: parse, read the
 * form's own properties, create and bind the components, scale to the screen, and last create the
 * window and its controls. No window exists until that last step, so a mistake found in the
 * description leaves nothing on screen. Afterwards WindowProcedure finds the form behind a window
 * and hands its messages to HandleMessage, which works on the tab-ordered control list filled
 * during the build.
 */
#include "platform/gui/form.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/gui/application.h"
#include "platform/gui/button.h"
#include "platform/gui/form_description.h"
#include "platform/gui/open_dialog.h"
#include "platform/gui/published_members.h"
#include "platform/gui/screen_density.h"
#include "platform/gui/window_owner.h"
#include "platform/utf16.h"

namespace vorlent::gui {

namespace {

struct NamedValue {
    const char* name;
    int value;
};

// The values are system colour indexes, not RGB colours, because colour_ ends up in
// GetSysColorBrush.
constexpr NamedValue kColours[] = {{"clBtnFace", COLOR_BTNFACE},
                                   {"clBtnText", COLOR_BTNTEXT},
                                   {"clWindow", COLOR_WINDOW},
                                   {"clWindowText", COLOR_WINDOWTEXT}};
constexpr NamedValue kCharsets[] = {
    {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"ANSI_CHARSET", ANSI_CHARSET}, {"SYMBOL_CHARSET", SYMBOL_CHARSET}};

// Compares with exact case: "clWindow" gives COLOR_WINDOW, "clwindow" raises. The property name
// serves only the error text.
template <std::size_t Count>
int LookUp(const NamedValue (&table)[Count], const std::string& property, const std::string& name) {
    for (const NamedValue& entry : table) {
        if (name == entry.name) return entry.value;
    }
    throw Exception("Formularbeschreibung: " + property + " kennt den Wert " + name + " nicht");
}

// Finding, loading and locking each run only if the step before succeeded, so a failure of any of
// them leaves bytes null and ends in the one exception below.
std::string DescriptionText(HINSTANCE instance, const std::wstring& className) {
    std::wstring resourceName = className;
    CharUpperBuffW(&resourceName[0], static_cast<DWORD>(resourceName.size()));
    HRSRC resource = FindResourceW(instance, resourceName.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) throw Exception("Formularbeschreibung " + Utf8FromUtf16(resourceName) + " fehlt");
    // The length comes from the resource itself, not from a terminating zero. The copy lets the
    // caller keep the text without holding on to the module's memory, which needs no release.
    return std::string(static_cast<const char*>(bytes), SizeofResource(instance, resource));
}

// A new kind of component needs a branch here. The object gets only its owner and name at this
// point; CreateComponents has it read its properties afterwards.
std::unique_ptr<TComponent> NewComponent(TForm& form, const ObjectDescription& object) {
    if (object.className == "TButton") return std::make_unique<TButton>(form, object.name);
    if (object.className == "TOpenDialog") return std::make_unique<TOpenDialog>(form, object.name);
    throw EFormDescriptionError(object.line, "unbekannte Klasse " + object.className);
}

}  // namespace

// The base class is initialized first, so it reads className before the move into className_
// empties it.
TForm::TForm(TApplication& application, std::wstring className)
    : TComponent(Utf8FromUtf16(className)), application_(application), className_(std::move(className)) {}

// DestroyWindow delivers WM_DESTROY and WM_NCDESTROY before it returns, while the form's members
// still exist. A window closed earlier has already set handle_ to null and is not destroyed twice.
// The font goes last, after the windows that use it.
TForm::~TForm() {
    if (handle_ != nullptr) DestroyWindow(handle_);
    if (fontHandle_ != nullptr) DeleteObject(fontHandle_);
}

void TForm::CreateFromDescription() {
    const FormDescription description = ParseFormDescription(DescriptionText(application_.Instance(), className_));
    // The resource was found by its name in capitals, so this compares the exact class name and
    // catches a description stored under another form's name.
    if (description.form.className != Utf8FromUtf16(className_)) {
        throw EFormDescriptionError(description.form.line, "beschreibt " + description.form.className);
    }
    PublishedMembers published;
    Publish(published);
    PropertyReader properties(description.form);
    ReadProperties(properties, published);
    CreateComponents(description, published);
    // Only meaningful once CreateComponents has bound everything, and placed before the window is
    // created so that a missing component stops the build early.
    published.RefuseUnbound();
    // Has to precede the window step: it creates the font handle that the controls receive, and it
    // resizes controls that have no window yet.
    ScaleToScreenDensity();
    CreateWindowAndControls();
}

void TForm::ReadProperties(PropertyReader& properties, const PublishedMembers&) {
    left_ = properties.Integer("Left", CW_USEDEFAULT);
    top_ = properties.Integer("Top", CW_USEDEFAULT);
    width_ = properties.Integer("Width", CW_USEDEFAULT);
    height_ = properties.Integer("Height", CW_USEDEFAULT);
    caption_ = Utf16FromUtf8(properties.String("Caption", Name()));
    const std::string colour = properties.Identifier("Color");
    // An empty identifier can only mean that the property is absent, and then colour_ keeps its
    // default, COLOR_BTNFACE.
    if (!colour.empty()) colour_ = LookUp(kColours, "Color", colour);
    limits_.minWidth = properties.Integer("Constraints.MinWidth", 0);
    limits_.maxWidth = properties.Integer("Constraints.MaxWidth", 0);
    limits_.minHeight = properties.Integer("Constraints.MinHeight", 0);
    limits_.maxHeight = properties.Integer("Constraints.MaxHeight", 0);

    // A negative height asks Windows for a character height instead of a cell height. Scaling
    // keeps the sign.
    font_.lfHeight = properties.Integer("Font.Height", -11);
    font_.lfWeight = FW_NORMAL;
    const std::string charset = properties.Identifier("Font.Charset");
    font_.lfCharSet = static_cast<BYTE>(charset.empty() ? DEFAULT_CHARSET : LookUp(kCharsets, "Font.Charset", charset));
    const std::wstring face = Utf16FromUtf8(properties.String("Font.Name", "MS Sans Serif"));
    // copy writes no terminating zero. Stopping one short of LF_FACESIZE leaves the last element
    // of the zeroed font_ untouched, so longer names are cut and still end properly.
    face.copy(font_.lfFaceName, LF_FACESIZE - 1);
    // Styles add up: [fsBold, fsItalic] sets both the weight and the italic flag. An absent
    // property and [] both leave the regular font set above.
    for (const std::string& style : properties.Set("Font.Style")) {
        if (style == "fsBold")
            font_.lfWeight = FW_BOLD;
        else if (style == "fsItalic")
            font_.lfItalic = TRUE;
        else if (style == "fsUnderline")
            font_.lfUnderline = TRUE;
        else if (style == "fsStrikeOut")
            font_.lfStrikeOut = TRUE;
        else
            throw Exception("Formularbeschreibung: Font.Style kennt " + style + " nicht");
    }
    // Checked, but it has nothing to colour: the only control, a push button,
    // draws its caption in the system's button text colour.
    const std::string fontColour = properties.Identifier("Font.Color");
    if (!fontColour.empty()) LookUp(kColours, "Font.Color", fontColour);
    // The form has no create or destroy handlers whose order it could change.
    properties.Boolean("OldCreateOrder", false);

    designPixelsPerInch_ = properties.Integer("PixelsPerInch", 96);
    designTextHeight_ = properties.Integer("TextHeight", 0);
    // Has to stay last: a property that is not asked for above this line is refused as unknown.
    properties.RefuseUnread();
}

// Each component reads its properties before it is bound and stored. components_ owns them all,
// while controls_ holds plain pointers to those that are controls; a TOpenDialog is not one and
// appears only in the first list.
void TForm::CreateComponents(const FormDescription& description, const PublishedMembers& published) {
    for (const ObjectDescription& object : description.components) {
        std::unique_ptr<TComponent> component = NewComponent(*this, object);
        PropertyReader properties(object);
        component->ReadProperties(properties, published);
        published.Bind(*component);
        // Taken before the move below; moving the unique_ptr does not change the object's address,
        // so the pointer stays valid.
        if (auto* control = dynamic_cast<TControl*>(component.get())) controls_.push_back(control);
        components_.push_back(std::move(component));
    }
    // Equal tab orders keep the order of the description: A(1), B(0), C(0) become B, C, A.
    std::stable_sort(controls_.begin(), controls_.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
}

// The description is written at its own density (96 dots per inch). On a
// screen of another density the text keeps its size in points, and the
// controls grow or shrink with the text so that their captions still fit.
// The form's outer size stays as designed.
void TForm::ScaleToScreenDensity() {
    const int screenPixelsPerInch = ScreenPixelsPerInch();
    if (screenPixelsPerInch != designPixelsPerInch_) {
        // MulDiv rounds to the nearest whole number: a height of -11 designed at 96 becomes -14 on
        // a screen of 120, from -13.75.
        font_.lfHeight = MulDiv(font_.lfHeight, screenPixelsPerInch, designPixelsPerInch_);
    }
    // Created even when nothing was scaled, because the controls get this handle in any case.
    fontHandle_ = CreateFontIndirectW(&font_);
    if (fontHandle_ == nullptr) throw Exception("Schrift des Formulars konnte nicht angelegt werden");
    // A description without TextHeight leaves designTextHeight_ at 0, and its controls keep their
    // designed size.
    if (screenPixelsPerInch == designPixelsPerInch_ || designTextHeight_ <= 0) return;
    const int textHeight = TextHeight(fontHandle_);
    if (textHeight == designTextHeight_) return;
    // The ratio is that of measured to designed text height, not of the densities: with 16
    // measured and 13 designed the controls get 16 and 13, even if the densities are 120 and 96.
    for (TControl* control : controls_) control->ScaleBy(textHeight, designTextHeight_);
}

void TForm::CreateWindowAndControls() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TForm::WindowProcedure;
    windowClass.hInstance = application_.Instance();
    // The program's icon: the form has none of its own.
    windowClass.hIcon = LoadIconW(application_.Instance(), L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // This brush belongs to the system and must not be deleted.
    windowClass.hbrBackground = GetSysColorBrush(colour_);
    windowClass.lpszClassName = className_.c_str();
    // A class that is already registered is no error: a second form of the same class name shares
    // the first registration.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw Exception("Fensterklasse " + Name() + " konnte nicht angemeldet werden");
    }
    // The result is not used. The form travels along as the creation parameter, and handle_ is set
    // during the call by way of WindowProcedure, which is why the check below looks at handle_.
    CreateWindowExW(0, className_.c_str(), caption_.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left_, top_, width_,
                    height_, application_.Handle(), nullptr, application_.Instance(), this);
    if (handle_ == nullptr) throw Exception("Fenster " + Name() + " konnte nicht angelegt werden");
    // The system asks for the size limits before the window knows its form,
    // and so first applies its own: at a higher density its smallest width
    // exceeds ours. Asked again, the limits are the form's.
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    // Runs last because the controls need their parent window and the font.
    for (TControl* control : controls_) control->CreateHandle(handle_, fontHandle_);
}

void TForm::Show(int showCommand) {
    ShowWindow(handle_, showCommand);
}

// HandleMessage leaves WM_CLOSE to the default procedure, which destroys the window. The TForm
// object itself lives on.
void TForm::Close() {
    SendMessageW(handle_, WM_CLOSE, 0, 0);
}

// Relies on controls_ being in tab order. If no control is an enabled tab stop, the focus stays
// where it is.
void TForm::FocusFirstControl() {
    for (TControl* control : controls_) {
        if (control->TabStop() && IsWindowEnabled(control->Handle())) {
            SetFocus(control->Handle());
            return;
        }
    }
}

LRESULT CALLBACK TForm::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* form = WindowOwner(window, message, lParam, &TForm::handle_);
    // Messages that arrive before the window is tied to its form get the default treatment.
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return form->application_.Deliver([&] { return form->HandleMessage(message, wParam, lParam); });
}

// Returning 0 ends a message here; a break passes it on to the default procedure.
LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETMINMAXINFO: OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
        case WM_COMMAND: OnCommand(wParam, lParam); return 0;
        case WM_ACTIVATE:
            // Activated and not minimized: the focus goes to the control.
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
                // Returning without the default procedure matters, since that would put the focus
                // on the form itself.
                FocusFirstControl();
                return 0;
            }
            break;
        case WM_SETFOCUS: FocusFirstControl(); return 0;
        case WM_SYSCOMMAND:
            if (OnSysCommand(wParam)) return 0;
            break;
        case WM_DESTROY: OnDestroy(); return 0;
        // The last message a window gets. The default procedure runs first because it still needs
        // handle_; clearing handle_ afterwards tells the destructor that nothing is left to
        // destroy.
        case WM_NCDESTROY: {
            const LRESULT result = DefWindowProcW(handle_, message, wParam, lParam);
            SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
            handle_ = nullptr;
            return result;
        }
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

// Dragging the frame stays within the limits; a maximized form takes its
// largest size in the screen's top-left corner.
void TForm::OnGetMinMaxInfo(MINMAXINFO& info) const {
    // Windows fills in its own values beforehand, so a limit of 0 leaves the system's value in
    // place.
    if (limits_.minWidth > 0) info.ptMinTrackSize.x = limits_.minWidth;
    if (limits_.minHeight > 0) info.ptMinTrackSize.y = limits_.minHeight;
    if (limits_.maxWidth > 0) info.ptMaxTrackSize.x = info.ptMaxSize.x = limits_.maxWidth;
    if (limits_.maxHeight > 0) info.ptMaxTrackSize.y = info.ptMaxSize.y = limits_.maxHeight;
    if (limits_.maxWidth > 0 || limits_.maxHeight > 0) info.ptMaxPosition = POINT{0, 0};
}

void TForm::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    for (TControl* control : controls_) {
        // For a control's message lParam is its window and the high word of wParam the
        // notification code. Menu commands carry no window and match no control.
        if (control->Handle() == from) control->Notify(HIWORD(wParam));
    }
}

// The main form stands for the program: minimizing it minimizes the program.
bool TForm::OnSysCommand(WPARAM command) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF022 still
    // counts as SC_MINIMIZE, 0xF020.
    if ((command & 0xFFF0) != SC_MINIMIZE || application_.MainForm() != this) return false;
    application_.Minimize();
    return true;
}

void TForm::OnDestroy() {
    // Ends the message loop only for the main form; closing another form leaves the program
    // running.
    if (application_.MainForm() == this) PostQuitMessage(0);
}

}  // namespace vorlent::gui
