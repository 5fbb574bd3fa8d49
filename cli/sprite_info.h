// What `vorlent-convert --info` prints about a sprite file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vorlent {

// Describes the sprite file at `path` on `out`: its frames (size, centre,
// how the data is stored), its cycles, and every palette index its frames
// use, with the colour and how many pixels show it. Failures are raised as
// exceptions, before anything is printed.
void DescribeSpriteFile(const std::string& path, std::ostream& out);

// --info: describes each sprite file on `out`, and each that fails as one
// line on `err`, the others still described; the exit status.
int DescribeSprites(const std::vector<std::string>& sprites, std::ostream& out, std::ostream& err);

}  // namespace vorlent
