// What `vorlent-convert --info` prints about a sprite file.
#pragma once

#include <ostream>
#include <string>

namespace vorlent {

// Describes the sprite file at `path` on `out`: its frames (size, centre,
// how the data is stored), its cycles, and every palette index its frames
// use, with the colour and how many pixels show it. Failures are raised as
// exceptions, before anything is printed.
void DescribeSpriteFile(const std::string& path, std::ostream& out);

}  // namespace vorlent
