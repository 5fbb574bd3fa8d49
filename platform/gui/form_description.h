// A form's design as data: the form and the components it holds, each with
// the properties that differ from their defaults. The text lives in the
// program's resources under the form class's name in capitals ("TFORM1").
//
// The text format, one item per line ('#' starts a comment line):
//
//   object Form1: TForm1        the form itself, always first
//     Caption = "Vorlent"       a string
//     Left = 192                a whole number
//     Color = clBtnFace         a name (colours, charsets, booleans, handlers)
//     Font.Style = []           a set of names, here empty
//   object Button1: TButton     every further object is a component of the form
//
// Indentation carries no meaning. Every mistake is reported with its line.
#pragma once

#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace vorlent::gui {

struct PropertyValue {
    std::string name;
    std::string text;     // the value without quotes
    bool quoted = false;  // written as a string
    int line = 0;
};

struct ObjectDescription {
    std::string name;       // "Button1"
    std::string className;  // "TButton"
    std::vector<PropertyValue> properties;
    int line = 0;
};

struct FormDescription {
    ObjectDescription form;
    std::vector<ObjectDescription> components;
};

// A description that cannot be read or does not fit the form it describes.
class EFormDescriptionError : public Exception {
public:
    EFormDescriptionError(int line, const std::string& problem);
};

FormDescription ParseFormDescription(const std::string& text);

// Reads the properties of one object, each exactly once, and refuses names
// that nobody asked for, so that a typing mistake in a description cannot
// pass unnoticed.
class PropertyReader {
public:
    explicit PropertyReader(const ObjectDescription& object);

    int Integer(const std::string& name, int fallback);
    std::string String(const std::string& name, const std::string& fallback);
    // A name such as clBtnFace or Button1Click; "" when absent.
    std::string Identifier(const std::string& name);
    bool Boolean(const std::string& name, bool fallback);
    // The members of a set written as "[a, b]".
    std::vector<std::string> Set(const std::string& name);

    // Raises for the first property that was not read.
    void RefuseUnread() const;

private:
    const PropertyValue* Take(const std::string& name);

    const ObjectDescription& object_;
    std::vector<bool> read_;
};

}  // namespace vorlent::gui
