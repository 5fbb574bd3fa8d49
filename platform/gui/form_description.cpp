/*
 * Turns description text into objects with named values, then hands those values out with a check
 * of their type. Parsing does not know which properties exist: it keeps each value as text, with
 * its line and whether it was quoted. PropertyReader converts a value only when a component asks
 * for it by name, so a wrong type is reported at that moment, with the stored line. A component
 * first asks for everything it knows and then calls RefuseUnread, which rejects the rest.
 */
#include "platform/gui/form_description.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vorlent::gui {

namespace {

// Also removes the carriage return that getline leaves on lines ending in CR LF. The casts are
// needed because isspace is undefined for negative char values, which bytes of UTF-8 text can be.
std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Dots are allowed for nested properties: "Constraints.MinWidth" is a name, while "2nd" and the
// empty string are not.
bool IsName(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    }
    return !std::isdigit(static_cast<unsigned char>(text[0]));
}

// "object Button1: TButton"
ObjectDescription ParseObjectLine(const std::string& rest, int line) {
    // Splits at the first colon. A second one ends up in the class name and is refused there by
    // IsName.
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) throw EFormDescriptionError(line, "\"object Name: Klasse\" erwartet");
    ObjectDescription object;
    object.name = Trim(rest.substr(0, colon));
    object.className = Trim(rest.substr(colon + 1));
    object.line = line;
    if (!IsName(object.name) || !IsName(object.className)) {
        throw EFormDescriptionError(line, "ungültiger Objekt- oder Klassenname");
    }
    return object;
}

// "Caption = "Convert""
PropertyValue ParsePropertyLine(const std::string& text, int line) {
    // Only the first equals sign separates, so Caption = "a=b" keeps a=b as its value.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw EFormDescriptionError(line, "\"Eigenschaft = Wert\" erwartet");
    PropertyValue value;
    value.name = Trim(text.substr(0, equals));
    value.text = Trim(text.substr(equals + 1));
    value.line = line;
    if (!IsName(value.name)) throw EFormDescriptionError(line, "ungültiger Eigenschaftsname");
    // Checked before the quotes come off, so a quoted empty string passes while a missing value
    // does not.
    if (value.text.empty()) throw EFormDescriptionError(line, "Wert fehlt");
    if (value.text.front() == '"') {
        // The length test catches a single quotation mark, which would otherwise count as both the
        // opening and the closing one.
        if (value.text.size() < 2 || value.text.back() != '"') {
            throw EFormDescriptionError(line, "Zeichenkette ohne schließendes Anführungszeichen");
        }
        // Only the outer pair is removed. There are no escapes, so quotation marks inside stay as
        // written.
        value.text = value.text.substr(1, value.text.size() - 2);
        value.quoted = true;
    }
    return value;
}

}  // namespace

EFormDescriptionError::EFormDescriptionError(int line, const std::string& problem)
    : Exception("Formularbeschreibung, Zeile " + std::to_string(line) + ": " + problem) {}

FormDescription ParseFormDescription(const std::string& text) {
    FormDescription description;
    std::vector<ObjectDescription> objects;
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        const std::string item = Trim(raw);
        // Skipped lines have already been counted, which keeps the reported numbers in step with
        // the text.
        if (item.empty() || item[0] == '#') continue;
        if (item.compare(0, 7, "object ") == 0) {
            objects.push_back(ParseObjectLine(item.substr(7), line));
            continue;
        }
        // A property belongs to the object line most recently seen, so there has to be one.
        if (objects.empty()) throw EFormDescriptionError(line, "Eigenschaft vor dem ersten Objekt");
        PropertyValue value = ParsePropertyLine(item, line);
        for (const PropertyValue& earlier : objects.back().properties) {
            if (earlier.name == value.name) throw EFormDescriptionError(line, value.name + " doppelt angegeben");
        }
        objects.back().properties.push_back(value);
    }
    // Here line is the number of the last line read, or 0 for an empty text.
    if (objects.empty()) throw EFormDescriptionError(line, "kein Objekt beschrieben");
    description.form = objects.front();
    description.components.assign(objects.begin() + 1, objects.end());
    // Compares each object with the earlier ones, the form included, and reports the later of two
    // equal names. Components are bound to fields by name, so a duplicate would replace the first
    // in its field.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (objects[i].name == objects[j].name) {
                throw EFormDescriptionError(objects[i].line, objects[i].name + " doppelt angegeben");
            }
        }
    }
    return description;
}

// Keeps a reference, so the object must outlive the reader. read_ holds one flag per property, at
// the same index.
PropertyReader::PropertyReader(const ObjectDescription& object)
    : object_(object), read_(object.properties.size(), false) {}

// Marks the property as read even if the caller then refuses its value. The pointer leads into the
// object's own list; null means absent, and the callers then use their default.
const PropertyValue* PropertyReader::Take(const std::string& name) {
    for (std::size_t i = 0; i < object_.properties.size(); ++i) {
        if (object_.properties[i].name == name) {
            read_[i] = true;
            return &object_.properties[i];
        }
    }
    return nullptr;
}

int PropertyReader::Integer(const std::string& name, int fallback) {
    const PropertyValue* value = Take(name);
    // The fallback is not held to the range below, which lets the form pass CW_USEDEFAULT.
    if (value == nullptr) return fallback;
    const char* begin = value->text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    // The end pointer shows whether the whole text was a number: "12px" stops at the p and is
    // refused, as is a quoted "12".
    if (value->quoted || end == begin || *end != '\0' || errno != 0 || number < -32768 || number > 32767) {
        throw EFormDescriptionError(value->line, name + ": ganze Zahl von -32768 bis 32767 erwartet");
    }
    return static_cast<int>(number);
}

std::string PropertyReader::String(const std::string& name, const std::string& fallback) {
    const PropertyValue* value = Take(name);
    if (value == nullptr) return fallback;
    if (!value->quoted) throw EFormDescriptionError(value->line, name + ": Zeichenkette in \"...\" erwartet");
    return value->text;
}

std::string PropertyReader::Identifier(const std::string& name) {
    const PropertyValue* value = Take(name);
    if (value == nullptr) return std::string();
    // An empty name is refused here, so an empty result tells the caller that the property is
    // absent.
    if (value->quoted || !IsName(value->text)) throw EFormDescriptionError(value->line, name + ": Name erwartet");
    return value->text;
}

bool PropertyReader::Boolean(const std::string& name, bool fallback) {
    const PropertyValue* value = Take(name);
    if (value == nullptr) return fallback;
    // The spelling is exact: "true" and a quoted "True" both raise.
    if (!value->quoted && value->text == "True") return true;
    if (!value->quoted && value->text == "False") return false;
    throw EFormDescriptionError(value->line, name + ": True oder False erwartet");
}

std::vector<std::string> PropertyReader::Set(const std::string& name) {
    const PropertyValue* value = Take(name);
    std::vector<std::string> members;
    if (value == nullptr) return members;
    const std::string& text = value->text;
    if (value->quoted || text.size() < 2 || text.front() != '[' || text.back() != ']') {
        throw EFormDescriptionError(value->line, name + ": Menge in [...] erwartet");
    }
    // For [] the inner text is empty, the loop below never runs and the set is empty. In [a,,b]
    // the middle member is empty and fails the name check.
    std::istringstream list(text.substr(1, text.size() - 2));
    std::string member;
    while (std::getline(list, member, ',')) {
        member = Trim(member);
        if (!IsName(member)) throw EFormDescriptionError(value->line, name + ": ungültiges Mengenelement");
        members.push_back(member);
    }
    return members;
}

// Call it after the last read. A misspelt Widht = 300 is never asked for, keeps its flag at false
// and is reported with its line.
void PropertyReader::RefuseUnread() const {
    for (std::size_t i = 0; i < read_.size(); ++i) {
        if (!read_[i]) {
            const PropertyValue& value = object_.properties[i];
            throw EFormDescriptionError(value.line, object_.className + " kennt keine Eigenschaft " + value.name);
        }
    }
}

}  // namespace vorlent::gui
