// A sprite description: a small JSON file, written and read by people, that
// says which pictures are the frames of a sprite, where each frame's centre
// is, and which frames each cycle shows. The sprite builder makes a sprite
// file from it; a sprite file is written back as one, so that a sprite can
// be changed by hand and built again.
//
//   {
//     "frames": [
//       { "picture": "walk-0.png", "centre": [12, 40] },
//       { "picture": "sheet.png", "area": [32, 0, 32, 48], "centre": [-3, 7] },
//       { "centre": [0, 0] }
//     ],
//     "cycles": [
//       [0, 1, 1, 0],
//       [2]
//     ]
//   }
//
// "frames" and "cycles" must both be there, and nothing else. A frame may
// hold:
//   "picture"  the picture file, relative to the description's folder; a
//              frame without one has no pixels (0 x 0)
//   "area"     [x, y, width, height]: only this rectangle of the picture,
//              width and height from 1 to 65535, x + width and y + height
//              below 2^32; without it the whole picture
//   "centre"   [x, y], each from -32768 to 32767; without it [0, 0]
// Frames are numbered from 0 in their order; a cycle is a list of frame
// numbers, each frame as often as it is shown. At most 65535 frames, 255
// cycles and 65535 numbers in a cycle, as the sprite layout holds.
// Any key not named here is a mistake, so that a misspelt one shows.
//
// A sprite sheet as pixel-art editors export it is read too (Aseprite's
// JSON, TexturePacker's "JSON (Hash)" and "JSON (Array)"): a file whose
// top object has "meta" with "image", the one picture of all frames.
// "frames" is a list, or an object of names to frames, in the file's
// order; each frame's "frame" {x, y, w, h} is its area of the picture, and
// its "spriteSourceSize" {x, y} where the trimmed area stood on the
// untrimmed canvas, so its centre is (-x, -y) and every frame is drawn at
// the same place of the canvas. "rotated": true is refused. Each of
// "meta"'s "frameTags" {from, to, direction} is a cycle: "forward" from..to,
// "reverse" to..from, "pingpong" from..to and back without showing either
// end twice, "pingpong_reverse" the same from the other end; without tags,
// one cycle shows every frame. Keys the editors add beside these are left
// alone.
//
// Every mistake is refused with EDescriptionError, which names its line and
// what is wrong there. Whether a picture file exists is the builder's to
// find, with the frame's line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/animation/description_error.h"
#include "conversion/animation/picture_area.h"

namespace vorlent {

constexpr std::size_t kMostDescribedFrames = 65535;
constexpr std::size_t kMostDescribedCycles = 255;
constexpr std::size_t kMostCycleEntries = 65535;
constexpr std::uint32_t kMostAreaSide = 65535;

struct DescribedFrame {
    // The picture's path as written, relative to the description's folder;
    // empty: a frame without pixels (0 x 0).
    std::string picture;
    // Only this rectangle of the picture; none: the whole picture.
    std::optional<PictureArea> area;
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    // The description's line where this frame stands, for messages about
    // its picture.
    int line = 0;
};

struct SpriteDescription {
    std::vector<DescribedFrame> frames;              // at most 65535
    std::vector<std::vector<std::uint16_t>> cycles;  // at most 255, each at most 65535 numbers below frames.size()
};

// Reads a description or a sprite sheet (UTF-8, an optional byte order
// mark); raises EDescriptionError for every mistake.
SpriteDescription ReadSpriteDescription(const std::string& text);

// The description's text, in the shape shown above: two spaces of
// indentation, a frame or a cycle a line, "area" only where there is one,
// "centre" always, a newline at the end. The same description always gives
// the same text, and ReadSpriteDescription reads it back to the same one
// (with the lines it stands on now). A description ReadSpriteDescription
// would refuse (too many frames, a number beyond them, a picture's name
// that is not UTF-8) is refused with EDescriptionError, with the line it
// would have stood on.
std::string WriteSpriteDescription(const SpriteDescription& description);

// Whether the file at `path` is to be read as a description: its name ends
// in ".json" (any case), or its first byte after blanks (and a byte order
// mark) is '{', which begins no picture or sprite file. A ".json" file
// that is broken is then told about by its line, not as an unknown
// picture. False for anything else, and for a file that cannot be read.
bool LooksLikeSpriteDescription(const std::string& path);
// The same for a file whose first bytes (up to kDescriptionStartLooked, all
// of them for a shorter file) are `start`.
inline constexpr std::size_t kDescriptionStartLooked = 4096;
bool LooksLikeSpriteDescription(const std::string& path, const std::string& start);

}  // namespace vorlent
