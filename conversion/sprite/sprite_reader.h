// Reads sprite files of the BAM V1 layout back: the head, every frame
// entry, the cycles, the palette and the frame lookup table, and each
// frame's pixels row by row.
//
// A reader of the layout takes these bytes (little-endian):
//   0  "BAM V1  ", frame count (16 bits), cycle count (8 bits), the
//      compressed colour index (8 bits), then the offsets of the frame
//      entries, of the palette and of the frame lookup table (32 bits each)
//   frame entries: width, height (16 bits each, unsigned), centre x and y
//      (16 bits each, signed), the frame data's offset in bits 0 to 30 and,
//      in bit 31, whether the data is stored as it is (set) or run-length
//      coded (clear)
//   cycle entries, straight after the frame entries: how many frame indices
//      the cycle shows and where they start in the frame lookup table (16
//      bits each)
//   palette: 256 x (blue, green, red, one byte not used)
//   frame lookup table: 16-bit frame indices
// Run-length coded data: a byte equal to the compressed colour index is
// followed by a count c and stands for c + 1 pixels of that index; every
// other byte is one pixel. Rows run from the top, each from left to right.
//
// Every offset and count is checked against what it must hold before
// anything is taken from it; a file that breaks the layout is refused as a
// damaged sprite, one of the layout's other kinds (zlib-packed files,
// other versions) as unsupported.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace vorlent {

struct SpriteColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct SpriteFrame {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    std::uint32_t dataOffset = 0;
    bool runLengthCoded = false;
};

struct SpriteCycle {
    std::uint16_t frameCount = 0;
    std::uint16_t firstLookup = 0;
};

struct SpriteFile {
    std::uint8_t compressedIndex = 0;
    std::vector<SpriteFrame> frames;
    std::vector<SpriteCycle> cycles;
    std::array<SpriteColour, 256> palette{};
    // The frame lookup table as far as the cycles use it: cycle c shows
    // frames lookup[firstLookup], ... lookup[firstLookup + frameCount - 1].
    std::vector<std::uint16_t> lookup;
    // The palette index shown transparent: the first entry that is pure
    // green, as in every file this tool writes; -1 when there is none.
    int transparentIndex = -1;
};

// Whether a file whose first bytes (as many as it has, up to 8 or more) are
// `start` is a sprite file of the BAM V1 layout ("BAM V1  ").
bool StartsAsSpriteFile(const std::string& start);

// Reads everything but the frames' pixels from `source`, from its start.
SpriteFile ReadSpriteFile(ByteSource& source);

// The pixels of all the sprite's frames together, each frame counted once.
std::uint64_t SpritePixels(const SpriteFile& sprite);

// Refuses (ImageProblem::kTooManyPixels) a sprite whose frames hold more
// pixels than a file of `fileBytes` bytes may make (pixel_budget.h): frames
// that all show one block of data, or runs of 256 pixels for every 2 bytes,
// would otherwise make work without end from a small file. Called before
// anything is decoded.
void CheckSpritePixelBudget(const SpriteFile& sprite, std::uint64_t fileBytes);

// Decodes frame `frame` of `sprite` from `source`, handing `row` each row of
// palette indices (the frame's width of them), top row first. A frame whose
// data ends early, or whose runs go beyond its last pixel, is refused as
// damaged. Needs memory for one row only, whatever the frame's size.
void DecodeSpriteFrame(ByteSource& source, const SpriteFile& sprite, std::size_t frame,
                       const std::function<void(const std::uint8_t* row)>& row);

}  // namespace vorlent
