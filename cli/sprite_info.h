// What `vorlent-convert --info` prints about a sprite file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/user_language.h"

namespace vorlent {

// How much --info tells of the colours: how many the frames use, or with
// --verbose every palette index they use, with its colour and pixels (a
// photograph's sprite lists 253 of them).
enum class InfoDetail { kShort, kEveryColour };

// Describes the sprite file at `path` on `out`: its frames (size, centre,
// how the data is stored), its cycles, and the colours its frames use, as
// `detail` asks. Failures are raised as exceptions, before anything is
// printed.
void DescribeSpriteFile(const std::string& path, std::ostream& out, InfoDetail detail);

// --info: describes each sprite file on `out`, and each that fails as one
// line on `err`, the others still described; the exit status.
// Failures are said in `language`; the descriptions are in English.
int DescribeSprites(const std::vector<std::string>& sprites, InfoDetail detail, std::ostream& out, std::ostream& err,
                    Language language = Language::kEnglish);

}  // namespace vorlent
