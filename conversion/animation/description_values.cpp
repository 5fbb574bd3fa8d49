/*
 * Checks single values of a recorded JSON text and gives them as C++ values, raising a mistake in
 * German and English where one is not as it must be. A reader gathers an object's members with
 * KnownMembers, whose constructor walks the object once, then hands the positions from Find or
 * Require to the value checks. Those positions and the gathered keys refer into the JsonEvents,
 * which must outlive the KnownMembers.
 */
#include "conversion/animation/description_values.h"

#include <algorithm>
#include <limits>

#include "conversion/animation/description_error.h"

namespace vorlent {

namespace {

struct KindWords {
    const char* german;
    const char* english;
};

KindWords WordsFor(JsonKind kind) {
    switch (kind) {
        case JsonKind::kObject: return {"ein Objekt { }", "an object"};
        case JsonKind::kArray: return {"eine Liste [ ]", "an array"};
        case JsonKind::kString: return {"ein Text in Anführungszeichen", "a string"};
        case JsonKind::kInteger: return {"eine ganze Zahl", "an integer"};
        case JsonKind::kBoolean: return {"true oder false", "true or false"};
    }
    // No enumerator comes here; the line gives a JsonKind outside the enumeration a result.
    return {"?", "?"};
}

bool IsKind(const JsonEvents& json, std::size_t at, JsonKind kind) {
    const JsonToken token = json.At(at).token;
    switch (kind) {
        case JsonKind::kObject: return token == JsonToken::kObjectStart;
        case JsonKind::kArray: return token == JsonToken::kArrayStart;
        case JsonKind::kString: return token == JsonToken::kString;
        case JsonKind::kInteger: return json.IsInteger(at);
        case JsonKind::kBoolean: return token == JsonToken::kTrue || token == JsonToken::kFalse;
    }
    return false;
}

}  // namespace

std::string FramesCounted(std::size_t frames) {
    // Zero needs a sentence of its own: 1 gives "is beyond the 1 frame", 10 gives "is beyond the
    // 10 frames".
    if (frames == 0) return "is beyond the frames: there are none";
    return "is beyond the " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string Quoted(const std::string& text) {
    constexpr std::size_t kLongest = 60;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A UTF-8 continuation byte has 10 as its top bits, so the cut waits for the first byte
        // from offset 60 on that is not one. If a three-byte character fills offsets 59 to 61, it
        // stays whole and the cut falls at 62. A text of exactly 60 bytes ends the loop first and
        // gets no dots.
        const bool startsCharacter = (c & 0xC0) != 0x80;
        if (i >= kLongest && startsCharacter) {
            quoted += "...";
            break;
        }
        quoted += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return quoted + "\"";
}

void ExpectKind(const JsonEvents& json, std::size_t at, JsonKind kind, const std::string& key) {
    if (IsKind(json, at, kind)) return;
    const KindWords words = WordsFor(kind);
    RaiseMistake(json.Line(at), Quoted(key) + " muss " + words.german + " sein",
                 Quoted(key) + " must be " + words.english);
}

std::int64_t IntegerWithin(const JsonEvents& json, std::size_t at, std::int64_t least, std::int64_t most,
                           const std::string& key) {
    const JsonEvent& event = json.At(at);
    // An unsigned event reaches 2^64 - 1. Without this bound 18446744073709551615 would be cast to
    // -1 and could pass a range that includes -1.
    constexpr std::uint64_t kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const bool fits =
        event.token == JsonToken::kSigned || (event.token == JsonToken::kUnsigned && event.value <= kLargestSigned);
    // The event's value is a number only when it fits; for a string it is the index of its text.
    // The 0 is a filler, refused through !fits whatever the range.
    const std::int64_t value = fits ? static_cast<std::int64_t>(event.value) : 0;
    if (!fits || value < least || value > most) {
        const std::string range = std::to_string(least) + " to " + std::to_string(most);
        RaiseMistake(json.Line(at),
                     Quoted(key) + " muss eine ganze Zahl von " + std::to_string(least) + " bis " +
                         std::to_string(most) + " sein",
                     Quoted(key) + " must be an integer from " + range);
    }
    return value;
}

std::string PictureName(const JsonEvents& json, std::size_t at, const std::string& key) {
    ExpectKind(json, at, JsonKind::kString, key);
    const std::string& name = json.Text(at);
    if (name.empty()) {
        RaiseMistake(json.Line(at), "der Name der Bilddatei in " + Quoted(key) + " ist leer",
                     Quoted(key) + " is empty");
    }
    if (name.find('\0') != std::string::npos) {
        RaiseMistake(json.Line(at), "der Name der Bilddatei in " + Quoted(key) + " enthält ein Nullzeichen",
                     Quoted(key) + " holds a NUL character, which no file name has");
    }
    return name;
}

std::uint16_t FrameNumber(const JsonEvents& json, std::size_t at, std::size_t frames) {
    const JsonEvent& event = json.At(at);
    const int line = json.Line(at);
    // Negative numbers are told by their token, before the comparison with `frames`: the value
    // field holds their bits unsigned, so -1 would be reported as 18446744073709551615.
    if (event.token == JsonToken::kSigned) {
        const std::string number = std::to_string(static_cast<std::int64_t>(event.value));
        RaiseMistake(line, "Bildnummer " + number + " gibt es nicht",
                     "frame number " + number + " is negative: frames count from 0");
    }
    if (event.token != JsonToken::kUnsigned) {
        RaiseMistake(line, "eine Bildnummer muss eine ganze Zahl ab 0 sein",
                     "a frame number must be an integer from 0");
    }
    if (event.value >= frames) {
        const std::string number = std::to_string(event.value);
        RaiseMistake(line, "Bildnummer " + number + " gibt es nicht",
                     "frame number " + number + " " + FramesCounted(frames));
    }
    // The number is below `frames`, so the cast keeps it whole as long as the caller's `frames` is
    // at most 65536.
    return static_cast<std::uint16_t>(event.value);
}

KnownMembers::KnownMembers(const JsonEvents& json, std::size_t object, std::initializer_list<const char*> known,
                           bool strict)
    : json_(json), object_(object) {
    for (const JsonMember& member : json.Members(object)) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const char* key) { return *member.key == key; });
        if (isKnown) {
            // Only known keys enter found_, so one that is there already stands for the second
            // time, and the mistake names the second one's line. Unknown keys are not kept: where
            // `strict` is false, their repeats pass too.
            if (Find(*member.key)) {
                RaiseMistake(member.line, "der Schlüssel " + Quoted(*member.key) + " steht zweimal da",
                             "the key " + Quoted(*member.key) + " is given twice");
            }
            found_.push_back(member);
        } else if (strict) {
            std::string keys;
            for (const char* key : known) keys += (keys.empty() ? "" : ", ") + Quoted(key);
            RaiseMistake(member.line, "unbekannter Schlüssel " + Quoted(*member.key),
                         "unknown key " + Quoted(*member.key) + "; here the keys are " + keys);
        }
    }
}

std::optional<std::size_t> KnownMembers::Find(const std::string& key) const {
    for (const JsonMember& member : found_) {
        if (*member.key == key) return member.value;
    }
    return std::nullopt;
}

std::size_t KnownMembers::Require(const std::string& key) const {
    const std::optional<std::size_t> value = Find(key);
    // A missing key has no line of its own, which is why the object's position is kept.
    if (!value) {
        RaiseMistake(json_.Line(object_), "der Schlüssel " + Quoted(key) + " fehlt",
                     "the key " + Quoted(key) + " is missing");
    }
    return *value;
}

}  // namespace vorlent
