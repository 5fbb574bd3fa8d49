// A source image decoded whole into memory, as the command-line converter
// holds every format but the streamed 24-bit bitmap: one pixel triple per
// pixel, rows in the order the file stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/frame_size.h"

namespace vorlent {

// The most pixels a decoded image may have (4096 x 4096, say). Decoding a
// 16-bit RGBA PNG of this size took 261 MiB at its peak, which a 32-bit
// process can still find; a larger image is refused before anything is
// allocated for it.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 24;

struct DecodedImage {
    FrameSize frame;  // rowsBottomUp tells the file's row order
    // Blue, green, red per pixel, rows without padding. A fully transparent
    // pixel stands here as pure green, the table's first colour.
    std::vector<std::uint8_t> triples;
    // Pixels whose alpha was neither 0 nor full: they keep their colour.
    std::uint64_t partlyTransparentPixels = 0;
};

// Refuses a width or height outside 1 to 65535 (ERangeError) and a pixel
// count above kMaxDecodedPixels (EOutOfMemory), then sets the frame. It
// allocates nothing: the pixels are given room as their rows are decoded,
// so a header that claims far more than its file holds costs no memory.
void SetDecodedFrame(DecodedImage& image, std::int64_t width, std::int64_t height, bool rowsBottomUp);

// Room for the next `rows` rows of pixels; returns the number of the first.
std::size_t AddDecodedRows(DecodedImage& image, std::size_t rows);

// Stores pixel `index`'s colour (its row added) by the transparency rule: alpha 0 becomes
// pure green, alpha 1 to 254 is counted and keeps its colour.
inline void StorePixel(DecodedImage& image, std::size_t index, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                       std::uint8_t alpha) {
    std::uint8_t* triple = image.triples.data() + 3 * index;
    if (alpha == 0) {
        blue = 0x00;
        green = 0xFF;
        red = 0x00;
    } else if (alpha != 0xFF) {
        ++image.partlyTransparentPixels;
    }
    triple[0] = blue;
    triple[1] = green;
    triple[2] = red;
}

}  // namespace vorlent
