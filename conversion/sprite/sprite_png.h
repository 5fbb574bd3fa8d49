// Writes a frame of a sprite file as an indexed PNG image, so a user can
// look at what the converter made with any picture viewer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/sprite/sprite_reader.h"
#include "platform/byte_sink.h"
#include "platform/byte_source.h"

namespace vorlent {

// Writes frame `frame` of `sprite`, read from `source`, to `output` as a PNG
// image of 8-bit palette indices: the sprite's 256 palette entries, and its
// transparent entry (if any) with alpha 0. A frame without pixels has no
// PNG form and is refused with a range error.
void WriteSpriteFrameAsPng(ByteSource& source, const SpriteFile& sprite, std::size_t frame, ByteSink& output);

// Writes every frame of the sprite file at `spritePath` as a PNG image: to
// `outputPath` when it has one frame, else to FramePngPath(outputPath, f)
// for each frame f. Each output has the promises of every conversion's
// (WriteOutputFile); a failure on the output's side names the output.
// Returns the paths written.
std::vector<std::string> ConvertSpriteToPng(const std::string& spritePath, const std::string& outputPath);

// "dir/pic.png", frame 2 -> "dir/pic-2.png".
std::string FramePngPath(const std::string& outputPath, std::size_t frame);

}  // namespace vorlent
