/*
 * Turns the text of a sprite description into a SpriteDescription and back, and tells from a path
 * or a file's first bytes whether it is one. Reading goes over JsonEvents by index: a list's items
 * start one past its kArrayStart, and json.After steps from item to item until kArrayEnd. A top
 * object with "meta" goes to ReadSpriteSheet, any other to ReadDescribed, which takes the frames
 * before the cycles because cycle numbers are checked against the frame count. Writing applies the
 * same limits and counts its own lines as it goes, so a refusal can name the line where the
 * mistake would have stood.
 */
#include "conversion/animation/sprite_description.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "conversion/animation/description_values.h"
#include "conversion/animation/json_events.h"
#include "conversion/animation/sprite_sheet.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// Passed to IntegerList as its `refuse`, so a wrong kind, a wrong count and a value out of range
// all give this one message.
[[noreturn]] void RefuseCentre(int line) {
    RaiseMistake(line, "\"centre\" muss [x, y] sein, zwei ganze Zahlen von -32768 bis 32767",
                 "\"centre\" must be [x, y], two integers from -32768 to 32767");
}

// Shared by reading and writing: IntegerList calls it for a bad list, ReadFrame for sides or sums
// out of range, FrameLine for an area that cannot be written.
[[noreturn]] void RefuseArea(int line) {
    RaiseMistake(line,
                 "\"area\" muss [x, y, Breite, Höhe] sein: ganze Zahlen ab 0, Breite und Höhe von 1 bis 65535, "
                 "x + Breite und y + Höhe unter 4294967296",
                 "\"area\" must be [x, y, width, height], integers from 0, width and height from 1 to 65535, "
                 "x + width and y + height below 4294967296");
}

// The integers of a list that must hold `count` of them from `least` to
// `most`; anything else is refused by `refuse` at its line.
std::vector<std::int64_t> IntegerList(const JsonEvents& json, std::size_t at, std::size_t count, std::int64_t least,
                                      std::int64_t most, void (*refuse)(int line)) {
    // `refuse` must not return: the walk below relies on standing inside an array, and its type
    // cannot show that both functions passed here are [[noreturn]].
    if (json.At(at).token != JsonToken::kArrayStart) refuse(json.Line(at));
    std::vector<std::int64_t> values;
    std::size_t item = at + 1;
    for (; json.At(item).token != JsonToken::kArrayEnd; item = json.After(item)) {
        const JsonEvent& event = json.At(item);
        // The count is tested before the item is stored, so a surplus item is refused at its own
        // line.
        if (values.size() == count || !json.IsInteger(item)) refuse(json.Line(item));
        const bool negative = event.token == JsonToken::kSigned;
        // A positive value is compared while still unsigned, because one beyond the signed range
        // would turn negative in the cast below and might then pass. Where `least` is 0 or more, a
        // negative number is refused at once.
        if ((negative && least >= 0) || (!negative && event.value > static_cast<std::uint64_t>(most))) {
            refuse(json.Line(item));
        }
        const auto value = static_cast<std::int64_t>(event.value);
        // This is what catches a negative number that is too small: -40000 in a "centre" passes
        // the test above and fails here against -32768.
        if (value < least || value > most) refuse(json.Line(item));
        values.push_back(value);
    }
    // Too few items: `item` now stands on the closing bracket, so its line is the one named.
    if (values.size() != count) refuse(json.Line(item));
    return values;
}

// Reads one entry of "frames". A key that is left out keeps the default of DescribedFrame: no
// picture, the whole picture, centre (0, 0). The line is kept for later messages about the
// picture.
DescribedFrame ReadFrame(const JsonEvents& json, std::size_t at) {
    if (json.At(at).token != JsonToken::kObjectStart) {
        RaiseMistake(json.Line(at), "ein Bild muss ein Objekt { } sein", "a frame must be an object");
    }
    const KnownMembers members(json, at, {"picture", "area", "centre"}, true);
    DescribedFrame frame;
    frame.line = json.Line(at);
    if (const auto picture = members.Find("picture")) frame.picture = PictureName(json, *picture, "picture");
    if (const auto area = members.Find("area")) {
        const std::vector<std::int64_t> v = IntegerList(json, *area, 4, 0, kLargestPosition, RefuseArea);
        // IntegerList has only held all four numbers to one common range, so the sides get their
        // narrower one here. The sums are taken in 64 bits and cannot wrap: x = 4294967295 with
        // width 1 gives 4294967296 and is refused.
        if (v[2] < 1 || v[2] > kMostAreaSide || v[3] < 1 || v[3] > kMostAreaSide || v[0] + v[2] > kLargestPosition ||
            v[1] + v[3] > kLargestPosition) {
            RefuseArea(json.Line(*area));
        }
        frame.area = PictureArea{static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]),
                                 static_cast<std::uint32_t>(v[2]), static_cast<std::uint32_t>(v[3])};
    }
    if (const auto centre = members.Find("centre")) {
        const std::vector<std::int64_t> v = IntegerList(json, *centre, 2, -32768, 32767, RefuseCentre);
        frame.centreX = static_cast<std::int16_t>(v[0]);
        frame.centreY = static_cast<std::int16_t>(v[1]);
    }
    return frame;
}

// Reads one cycle, whose numbers must name frames already read; `frames` is their final count. An
// empty list gives an empty cycle.
std::vector<std::uint16_t> ReadCycle(const JsonEvents& json, std::size_t at, std::size_t frames) {
    if (json.At(at).token != JsonToken::kArrayStart) {
        RaiseMistake(json.Line(at), "ein Zyklus muss eine Liste [ ] von Bildnummern sein",
                     "a cycle must be an array of frame numbers");
    }
    std::vector<std::uint16_t> cycle;
    for (std::size_t item = at + 1; json.At(item).token != JsonToken::kArrayEnd; item = json.After(item)) {
        // Tested before the number is read, so 65535 entries pass and the next one is refused at
        // its line.
        if (cycle.size() == kMostCycleEntries) {
            RaiseMistake(json.Line(item), "ein Zyklus mit mehr als 65535 Bildnummern",
                         "a cycle of more than 65535 frame numbers");
        }
        cycle.push_back(FrameNumber(json, item, frames));
    }
    return cycle;
}

SpriteDescription ReadDescribed(const JsonEvents& json) {
    const KnownMembers top(json, 0, {"frames", "cycles"}, true);
    SpriteDescription description;
    // "frames" is looked up by name and read first even if the file puts "cycles" before it, since
    // ReadCycle needs the number of frames.
    const std::size_t frames = top.Require("frames");
    ExpectKind(json, frames, JsonKind::kArray, "frames");
    for (std::size_t at = frames + 1; json.At(at).token != JsonToken::kArrayEnd; at = json.After(at)) {
        if (description.frames.size() == kMostDescribedFrames) {
            RaiseMistake(json.Line(at), "mehr als 65535 Bilder", "more than 65535 frames");
        }
        description.frames.push_back(ReadFrame(json, at));
    }
    const std::size_t cycles = top.Require("cycles");
    ExpectKind(json, cycles, JsonKind::kArray, "cycles");
    for (std::size_t at = cycles + 1; json.At(at).token != JsonToken::kArrayEnd; at = json.After(at)) {
        if (description.cycles.size() == kMostDescribedCycles) {
            RaiseMistake(json.Line(at), "mehr als 255 Zyklen", "more than 255 cycles");
        }
        description.cycles.push_back(ReadCycle(json, at, description.frames.size()));
    }
    return description;
}

// The length of the UTF-8 character `text` holds at `at` (RFC 3629: no
// overlong forms, no surrogates, nothing beyond U+10FFFF), 0 where it
// holds none: what a JSON reader takes in a string.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
    // Past the end this gives 0, which lies in none of the ranges `follow` is asked for, so a
    // character cut off by the end of the text counts as none.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto follow = [&](std::size_t i, unsigned low, unsigned high) {
        return byte(at + i) >= low && byte(at + i) <= high;
    };
    if (lead < 0x80) return 1;
    // C0 and C1 match no branch: they could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) return follow(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The narrowed second byte bars what the lead alone would let through: E0 80 AF would be
        // an overlong "/", ED A0 80 the surrogate U+D800.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follow(1, low, high) && follow(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // In the same way, F0 80 would begin an overlong form, and F4 90 80 80 would be U+110000,
        // one past the last character.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follow(1, low, high) && follow(2, 0x80, 0xBF) && follow(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The picture's name as a JSON string. People read it, so only what JSON
// must escape is escaped.
std::string JsonString(const std::string& text, int line) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        if (length == 0 || text[i] == '\0') {
            RaiseMistake(line, "der Name der Bilddatei ist kein gültiger UTF-8-Text oder enthält ein Nullzeichen",
                         "a picture's name that is not UTF-8 or holds a NUL character cannot be written");
        }
        // Quotes, backslashes and control characters are single bytes, so looking at the first
        // byte is enough; longer characters are copied whole below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

// Writes a frame on one line. "centre" is always there and comes last, so the optional parts
// before it can each end in a comma. `line` is where the frame will stand in the new text; the
// frame's own `line` is not used.
std::string FrameLine(const DescribedFrame& frame, int line) {
    std::string out = "{ ";
    if (!frame.picture.empty()) out += "\"picture\": " + JsonString(frame.picture, line) + ", ";
    if (frame.area) {
        const PictureArea& a = *frame.area;
        // The bounds ReadFrame sets. x is widened first, because in 32 bits 4294967295 + 1 would
        // wrap to 0 and pass.
        if (a.width < 1 || a.width > kMostAreaSide || a.height < 1 || a.height > kMostAreaSide ||
            std::uint64_t{a.x} + a.width > kLargestPosition || std::uint64_t{a.y} + a.height > kLargestPosition) {
            RefuseArea(line);
        }
        out += "\"area\": [" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " + std::to_string(a.width) +
               ", " + std::to_string(a.height) + "], ";
    }
    return out + "\"centre\": [" + std::to_string(frame.centreX) + ", " + std::to_string(frame.centreY) + "] }";
}

// Writes a cycle on one line, refusing a number that names no frame, so that the text can be read
// back.
std::string CycleLine(const std::vector<std::uint16_t>& cycle, std::size_t frames, int line) {
    if (cycle.size() > kMostCycleEntries) {
        RaiseMistake(line, "ein Zyklus mit mehr als 65535 Bildnummern", "a cycle of more than 65535 frame numbers");
    }
    std::string out = "[";
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        if (cycle[i] >= frames) {
            RaiseMistake(line, "Bildnummer " + std::to_string(cycle[i]) + " gibt es nicht",
                         "frame number " + std::to_string(cycle[i]) + " " + FramesCounted(frames));
        }
        if (i > 0) out += ", ";
        out += std::to_string(cycle[i]);
    }
    return out + "]";
}

// Cuts off at the largest int, so that a line number can never turn negative in the cast.
int AsLine(std::size_t line) {
    return static_cast<int>(std::min<std::size_t>(line, std::numeric_limits<int>::max()));
}

}  // namespace

SpriteDescription ReadSpriteDescription(const std::string& text) {
    const JsonEvents json(text);
    if (json.At(0).token != JsonToken::kObjectStart) {
        RaiseMistake(json.Line(0), "die Beschreibung muss ein Objekt { } sein", "a description must be a JSON object");
    }
    // The key "meta" alone decides. A file that has it is read by the sheet's rules, where other
    // keys are left alone, and does not get ReadDescribed's complaint about an unknown key.
    return IsSpriteSheet(json) ? ReadSpriteSheet(json) : ReadDescribed(json);
}

std::string WriteSpriteDescription(const SpriteDescription& description) {
    const std::size_t frames = description.frames.size();
    // The lines as they are written: "{", "  "frames": [", a frame a line.
    std::size_t line = 3;
    if (frames > kMostDescribedFrames) {
        RaiseMistake(AsLine(line + kMostDescribedFrames), "mehr als 65535 Bilder", "more than 65535 frames");
    }
    std::string out = "{\n";
    if (frames == 0) {
        out += "  \"frames\": [],\n";
        line = 2;
    } else {
        out += "  \"frames\": [\n";
        for (std::size_t f = 0; f < frames; ++f, ++line) {
            out += "    " + FrameLine(description.frames[f], AsLine(line)) + (f + 1 < frames ? ",\n" : "\n");
        }
        out += "  ],\n";
    }
    // Past "  ]," (or the empty list's line), then "  "cycles": [".
    line += 2;
    const std::size_t cycles = description.cycles.size();
    if (cycles > kMostDescribedCycles) {
        RaiseMistake(AsLine(line + kMostDescribedCycles), "mehr als 255 Zyklen", "more than 255 cycles");
    }
    if (cycles == 0) {
        out += "  \"cycles\": []\n";
    } else {
        out += "  \"cycles\": [\n";
        // `line` moves with `c`, as it did with the frames, so CycleLine always gets the line it
        // is writing.
        for (std::size_t c = 0; c < cycles; ++c, ++line) {
            out += "    " + CycleLine(description.cycles[c], frames, AsLine(line)) + (c + 1 < cycles ? ",\n" : "\n");
        }
        out += "  ]\n";
    }
    return out + "}\n";
}

namespace {

bool NamedAsDescription(const std::string& path) {
    constexpr char kSuffix[] = ".json";
    constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
    // The length is tested first, since stepping back five characters from the end of a shorter
    // path would leave the string.
    return path.size() >= kSuffixLength &&
           std::equal(path.end() - kSuffixLength, path.end(), kSuffix,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

bool LooksLikeSpriteDescription(const std::string& path) {
    // The name settles it without opening the file, so a ".json" file that is missing or broken
    // still counts as a description.
    if (NamedAsDescription(path)) return true;
    try {
        RawFile file = RawFile::OpenForReading(path);
        // Enough for the blanks any editor puts before the first brace.
        const std::uint64_t size = std::min<std::uint64_t>(file.StampWhenOpened().size, kDescriptionStartLooked);
        // Sized to what the file holds, at most kDescriptionStartLooked, so ReadExact is not asked
        // for more than a short file has. An empty file gives an empty start and thus false.
        std::string start(static_cast<std::size_t>(size), '\0');
        file.ReadExact(&start[0], start.size());
        return LooksLikeSpriteDescription(path, start);
    } catch (const Exception&) {
        // Whatever keeps it from being read shows when it is converted.
        return false;
    }
}

bool LooksLikeSpriteDescription(const std::string& path, const std::string& start) {
    if (NamedAsDescription(path)) return true;
    // A start shorter than three bytes simply compares unequal, so no length test is needed here.
    std::size_t at = start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\n' || start[at] == '\r')) {
        ++at;
    }
    // False also when nothing but blanks was found in the bytes looked at.
    return at < start.size() && start[at] == '{';
}

}  // namespace vorlent
