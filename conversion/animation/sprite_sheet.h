// Sprite sheets as pixel-art editors export them (Aseprite, TexturePacker),
// read into the same description as a description file of this program
// (sprite_description.h says what is taken from them and how).
#pragma once

#include "conversion/animation/json_events.h"
#include "conversion/animation/sprite_description.h"

namespace vorlent {

// Whether the JSON is a sprite sheet: its top object has "meta", which no
// description has.
bool IsSpriteSheet(const JsonEvents& json);

// Reads the sheet whose top object begins the JSON; raises
// EDescriptionError for every mistake.
SpriteDescription ReadSpriteSheet(const JsonEvents& json);

}  // namespace vorlent
