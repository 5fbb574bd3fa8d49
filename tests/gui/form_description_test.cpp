// Reading a form description: what a well-formed one yields, and that every
// kind of mistake is refused with its line rather than built into a window.
#include <gtest/gtest.h>

#include "platform/gui/form_description.h"

namespace vorlent::gui {
namespace {

// Text goes through ParseFormDescription, which yields one form and a list of components, and a
// PropertyReader then hands out the properties of one object by name and kind. Mistakes in the
// layout of the text are thrown while parsing; a value of the wrong kind is noticed only when it
// is read as that kind. RefuseUnread has to come after the reads, since it objects to whatever has
// not been asked for by then.
TEST(FormDescription, YieldsTheFormAndItsComponentsWithTheirProperties) {
    const FormDescription description = ParseFormDescription(
        "# a comment\n"
        "object Form1: TForm1\n"
        "  Left = -5\n"
        "  Caption = \"Grüße = \"x\"\"\n"
        "  Font.Style = [fsBold, fsItalic]\n"
        "\n"
        "object Button1: TButton\n"
        "  OnClick = Button1Click\n"
        "object OpenDialog1: TOpenDialog\n");
    EXPECT_EQ(description.form.name, "Form1");
    EXPECT_EQ(description.form.className, "TForm1");
    ASSERT_EQ(description.components.size(), 2u);
    EXPECT_EQ(description.components[1].className, "TOpenDialog");

    PropertyReader form(description.form);
    EXPECT_EQ(form.Integer("Left", 0), -5);
    // Top is not in the text, so the default comes back; Left is, so its -5 wins over the default
    // 0.
    EXPECT_EQ(form.Integer("Top", 107), 107);
    // Quotes inside the value need no escaping, and its own equals sign does not split it.
    EXPECT_EQ(form.String("Caption", ""), "Grüße = \"x\"");
    EXPECT_EQ(form.Set("Font.Style"), (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_NO_THROW(form.RefuseUnread());

    // The first object is the form and is not counted among the components, so index 0 is Button1.
    PropertyReader button(description.components[0]);
    EXPECT_EQ(button.Identifier("OnClick"), "Button1Click");
}

TEST(FormDescription, RefusesMistakesNamingTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Zeile 0: kein Objekt beschrieben"},
        {"Left = 1\n", "Zeile 1: Eigenschaft vor dem ersten Objekt"},
        {"object Form1 TForm1\n", "Zeile 1: \"object Name: Klasse\" erwartet"},
        {"object Form1: TForm1\n  Left 192\n", "Zeile 2: \"Eigenschaft = Wert\" erwartet"},
        {"object Form1: TForm1\n  Caption = \"open\n", "Zeile 2: Zeichenkette ohne schließendes Anführungszeichen"},
        {"object Form1: TForm1\n  Left = 1\n  Left = 2\n", "Zeile 3: Left doppelt angegeben"},
        {"object A: TForm1\nobject A: TButton\n", "Zeile 2: A doppelt angegeben"},
        {"object Form1: TForm1\n  Left =\n", "Zeile 2: Wert fehlt"},
    };
    for (const auto& c : cases) {
        try {
            ParseFormDescription(c.text);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EFormDescriptionError& error) {
            EXPECT_EQ(error.Message(), std::string("Formularbeschreibung, ") + c.message);
        }
    }
}

TEST(FormDescription, RefusesValuesOfTheWrongKindAndPropertiesNobodyReads) {
    const ObjectDescription object = ParseFormDescription(
                                         "object Form1: TForm1\n"
                                         "  Left = \"192\"\n"
                                         "  Top = 99999\n"
                                         "  Caption = Vorlent\n"
                                         "  OldCreateOrder = Nein\n"
                                         "  Colour = clBtnFace\n")
                                         .form;
    PropertyReader properties(object);
    EXPECT_THROW(properties.Integer("Left", 0), EFormDescriptionError);
    // A number in form, but too large to be accepted.
    EXPECT_THROW(properties.Integer("Top", 0), EFormDescriptionError);
    EXPECT_THROW(properties.String("Caption", ""), EFormDescriptionError);
    EXPECT_THROW(properties.Boolean("OldCreateOrder", false), EFormDescriptionError);
    try {
        properties.RefuseUnread();
        ADD_FAILURE() << "a misspelt property passed";
    } catch (const EFormDescriptionError& error) {
        EXPECT_EQ(error.Message(), "Formularbeschreibung, Zeile 6: TForm1 kennt keine Eigenschaft Colour");
    }
}

}  // namespace
}  // namespace vorlent::gui
