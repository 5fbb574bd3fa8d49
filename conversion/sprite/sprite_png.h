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

// What taking a sprite apart wrote.
struct SpritePictures {
    std::vector<std::string> written;  // the pictures' paths, frame by frame; never empty
    std::size_t emptyFrames = 0;       // frames without pixels, which have no picture
    std::string description;           // the description's path
};

// Writes every frame of the sprite file at `spritePath` that has pixels as
// a PNG image into the new folder `folderPath`, named after the sprite
// (FramePictureName), and beside them the sprite's description
// (DescriptionName, sprite_description.h), from which the sprite is built
// again: each frame's picture by its name in the folder and its centre,
// and the cycles. The folder appears with all its pictures or not at
// all (NewFolder): a damaged frame, an interrupt or any other failure
// leaves nothing, and an existing file or folder at `folderPath` is never
// replaced; a sprite without a frame that has pixels makes no folder and is
// refused (ImageProblem::kNoPixels). A
// sprite whose frames hold more pixels than its size allows is
// refused before anything is written. A failure on the output's side
// names the folder.
SpritePictures ConvertSpriteToPictures(const std::string& spritePath, const std::string& folderPath);

// Writes the one frame of the sprite file at `spritePath` as a PNG image to
// `pngPath`, a name the user gave, with the promises of every output
// (WriteOutputFile). A sprite of another number of frames is refused: its
// pictures need a folder.
void ConvertSpriteToPng(const std::string& spritePath, const std::string& pngPath);

// The name of frame `frame`'s picture in the folder of a sprite named
// `spriteName` ("walk.bam") of `frames` frames: "walk.png" for the only
// frame, else "walk-0.png", "walk-1.png", ...
std::string FramePictureName(const std::string& spriteName, std::size_t frame, std::size_t frames);

// The name of the description in the folder of a sprite named `spriteName`:
// "walk.bam" -> "walk.json".
std::string DescriptionName(const std::string& spriteName);

// Where the pictures of the sprite at `spritePath` go unless the user says
// otherwise: a folder beside it, named after it ("dir/walk.bam" ->
// "dir/walk.frames"), which no picture of the user's can be.
std::string PicturesFolderBeside(const std::string& spritePath);

}  // namespace vorlent
