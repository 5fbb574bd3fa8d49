/*
 * Reads the JSON of an exported sprite sheet into the same SpriteDescription that a handwritten
 * description gives. IsSpriteSheet looks for "meta" in the top object, and ReadSpriteSheet then
 * does the reading: the one picture's name from "meta", the frames from a list or an object, and
 * last the tags, each turned into a cycle. The tags must follow the frames, because their numbers
 * are checked against the frame count. Keys outside the lists given to KnownMembers are left
 * alone, and mistakes are raised with their line.
 */
#include "conversion/animation/sprite_sheet.h"

#include <algorithm>
#include <cstdint>

#include "conversion/animation/description_values.h"

namespace vorlent {

namespace {

// Where the frame's rectangle lies in the sheet's picture: "frame".
PictureArea ReadRectangle(const JsonEvents& json, std::size_t at) {
    // The kind is checked before KnownMembers goes through the value's members.
    ExpectKind(json, at, JsonKind::kObject, "frame");
    const KnownMembers members(json, at, {"x", "y", "w", "h"}, false);
    PictureArea area;
    area.x = static_cast<std::uint32_t>(IntegerWithin(json, members.Require("x"), 0, kLargestPosition, "x"));
    area.y = static_cast<std::uint32_t>(IntegerWithin(json, members.Require("y"), 0, kLargestPosition, "y"));
    area.width = static_cast<std::uint32_t>(IntegerWithin(json, members.Require("w"), 1, kMostAreaSide, "w"));
    area.height = static_cast<std::uint32_t>(IntegerWithin(json, members.Require("h"), 1, kMostAreaSide, "h"));
    // Each number is within its own bounds by now, but the far edges may still pass the limit. The
    // sums are made in 64 bits, where x = 4294967295 and w = 1 give 4294967296 instead of wrapping
    // to 0.
    if (std::uint64_t{area.x} + area.width > kLargestPosition ||
        std::uint64_t{area.y} + area.height > kLargestPosition) {
        RaiseMistake(json.Line(at), "das Rechteck in \"frame\" reicht über 4294967295 Bildpunkte hinaus",
                     "the rectangle of \"frame\" reaches beyond 4294967295 pixels");
    }
    return area;
}

// Reads one frame of the sheet, in either form. `line` comes from the caller, which knows where
// the entry stands in its list or object, and is kept for messages about the picture; `image` is
// the same for every frame.
DescribedFrame ReadSheetFrame(const JsonEvents& json, std::size_t at, int line, const std::string& image) {
    if (json.At(at).token != JsonToken::kObjectStart) {
        RaiseMistake(json.Line(at), "ein Bild muss ein Objekt { } sein", "a frame must be an object");
    }
    const KnownMembers members(json, at, {"frame", "rotated", "spriteSourceSize"}, false);
    // "rotated": false is accepted like a missing key; only true is refused.
    if (const auto rotated = members.Find("rotated")) {
        ExpectKind(json, *rotated, JsonKind::kBoolean, "rotated");
        if (json.At(*rotated).token == JsonToken::kTrue) {
            RaiseMistake(json.Line(*rotated), "gedrehte Bilder im Bogen werden nicht unterstützt",
                         "a rotated frame: export the sheet without rotating frames");
        }
    }
    DescribedFrame frame;
    frame.picture = image;
    frame.area = ReadRectangle(json, members.Require("frame"));
    frame.line = line;
    if (const auto placed = members.Find("spriteSourceSize")) {
        // The trimmed rectangle's place on the untrimmed canvas; the centre
        // is the canvas's corner seen from the rectangle, which the layout
        // holds in 16 bits.
        ExpectKind(json, *placed, JsonKind::kObject, "spriteSourceSize");
        const KnownMembers offset(json, *placed, {"x", "y"}, false);
        // The bounds mirror those of 16 bits, so the negated value always fits: 32768 becomes
        // -32768 and -32767 becomes 32767. A rectangle trimmed by 5 on the left and 3 at the top
        // gets the centre (-5, -3); without "spriteSourceSize" it stays (0, 0).
        frame.centreX = static_cast<std::int16_t>(-IntegerWithin(json, offset.Require("x"), -32767, 32768, "x"));
        frame.centreY = static_cast<std::int16_t>(-IntegerWithin(json, offset.Require("y"), -32767, 32768, "y"));
    }
    return frame;
}

// The frames of a tag in the order its direction shows them.
std::vector<std::uint16_t> TagCycle(std::uint16_t from, std::uint16_t to, const std::string& direction) {
    std::vector<std::uint16_t> forward;
    // The counter is wider than the numbers, because with to = 65535 a 16-bit one would wrap to 0
    // and the loop would never end.
    for (std::uint32_t f = from; f <= to; ++f) forward.push_back(static_cast<std::uint16_t>(f));
    // Turned round before the way back is added, so the loop below serves both pingpong
    // directions.
    if (direction == "reverse" || direction == "pingpong_reverse") {
        std::reverse(forward.begin(), forward.end());
    }
    if (direction == "pingpong" || direction == "pingpong_reverse") {
        // Back again, without either end a second time.
        for (std::size_t i = forward.size() - 1; i > 1; --i) forward.push_back(forward[i - 1]);
    }
    return forward;
}

// Turns one tag into its cycle. Both ends are included and must be frames of the sheet; a tag
// without "direction" runs forward.
std::vector<std::uint16_t> ReadTag(const JsonEvents& json, std::size_t at, std::size_t frames) {
    if (json.At(at).token != JsonToken::kObjectStart) {
        RaiseMistake(json.Line(at), "ein Eintrag in \"frameTags\" muss ein Objekt { } sein",
                     "an entry of \"frameTags\" must be an object");
    }
    const KnownMembers members(json, at, {"from", "to", "direction"}, false);
    const std::uint16_t from = FrameNumber(json, members.Require("from"), frames);
    const std::uint16_t to = FrameNumber(json, members.Require("to"), frames);
    if (from > to) {
        RaiseMistake(json.Line(at), "\"from\" liegt hinter \"to\"", "\"from\" is after \"to\"");
    }
    std::string direction = "forward";
    if (const auto written = members.Find("direction")) {
        ExpectKind(json, *written, JsonKind::kString, "direction");
        direction = json.Text(*written);
        if (direction != "forward" && direction != "reverse" && direction != "pingpong" &&
            direction != "pingpong_reverse") {
            RaiseMistake(json.Line(*written), "unbekannte Richtung " + Quoted(direction),
                         "unknown direction " + Quoted(direction) +
                             "; it is \"forward\", \"reverse\", \"pingpong\" or \"pingpong_reverse\"");
        }
    }
    const std::uint32_t span = std::uint32_t{to} - from;
    // The length TagCycle will give, worked out before anything is built. The first eight letters
    // match both pingpong directions: 2 to 5 has span 3 and shows 6 frames, while a single frame
    // shows 1, not 0. From 0 to 40000 a pingpong would show 80000 and is refused.
    const std::uint32_t shown = direction.compare(0, 8, "pingpong") == 0 && span > 0 ? 2 * span : span + 1;
    if (shown > kMostCycleEntries) {
        RaiseMistake(json.Line(at), "ein Zyklus mit mehr als 65535 Bildnummern",
                     "the tag makes a cycle of " + std::to_string(shown) + " frame numbers, more than 65535");
    }
    return TagCycle(from, to, direction);
}

}  // namespace

bool IsSpriteSheet(const JsonEvents& json) {
    if (json.At(0).token != JsonToken::kObjectStart) return false;
    // Only the keys of the top object count, so a "meta" deeper in the file does not make it a
    // sheet. What "meta" holds is checked later, in ReadSpriteSheet.
    for (const JsonMember& member : json.Members(0)) {
        if (*member.key == "meta") return true;
    }
    return false;
}

SpriteDescription ReadSpriteSheet(const JsonEvents& json) {
    const KnownMembers top(json, 0, {"frames", "meta"}, false);
    const std::size_t meta = top.Require("meta");
    ExpectKind(json, meta, JsonKind::kObject, "meta");
    const KnownMembers metaMembers(json, meta, {"image", "frameTags"}, false);
    const std::string image = PictureName(json, metaMembers.Require("image"), "image");

    SpriteDescription sheet;
    const std::size_t frames = top.Require("frames");
    // Both forms of "frames" add through this, so the limit and the shared picture hold for
    // either.
    const auto add = [&](std::size_t at, int line) {
        if (sheet.frames.size() == kMostDescribedFrames) {
            RaiseMistake(line, "mehr als 65535 Bilder", "more than 65535 frames");
        }
        sheet.frames.push_back(ReadSheetFrame(json, at, line, image));
    };
    if (json.At(frames).token == JsonToken::kArrayStart) {
        for (std::size_t at = frames + 1; json.At(at).token != JsonToken::kArrayEnd; at = json.After(at)) {
            add(at, json.Line(at));
        }
    } else if (json.At(frames).token == JsonToken::kObjectStart) {
        // The hash form: each frame under its name, in the file's order.
        for (const JsonMember& member : json.Members(frames)) add(member.value, member.line);
    } else {
        RaiseMistake(json.Line(frames), "\"frames\" muss eine Liste [ ] oder ein Objekt { } sein",
                     "\"frames\" must be an array or an object");
    }

    if (const auto tags = metaMembers.Find("frameTags")) {
        ExpectKind(json, *tags, JsonKind::kArray, "frameTags");
        for (std::size_t at = *tags + 1; json.At(at).token != JsonToken::kArrayEnd; at = json.After(at)) {
            if (sheet.cycles.size() == kMostDescribedCycles) {
                RaiseMistake(json.Line(at), "mehr als 255 Zyklen", "more than 255 tags, each a cycle");
            }
            // By now sheet.frames is complete, so its size is the bound for "from" and "to".
            sheet.cycles.push_back(ReadTag(json, at, sheet.frames.size()));
        }
    }
    // Reached with no "frameTags" and with an empty list alike. The numbers fit 16 bits, as at
    // most 65535 frames make 65534 the highest; a sheet without frames gets one empty cycle.
    if (sheet.cycles.empty()) {
        std::vector<std::uint16_t> all;
        for (std::size_t f = 0; f < sheet.frames.size(); ++f) all.push_back(static_cast<std::uint16_t>(f));
        sheet.cycles.push_back(all);
    }
    return sheet;
}

}  // namespace vorlent
