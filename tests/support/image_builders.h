// Builds PNG images and bitmaps of 1 to 32 bits per pixel in memory for the
// tests and the fuzzer's seeds: the PNG data is compressed with stored
// (uncompressed) deflate blocks, so every byte is laid down here, and every
// field can be broken; or, for a seed that reaches the inflater's real work,
// deflated by zlib.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/core/frame_size.h"
#include "platform/byte_source.h"
#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count);

// A zlib stream of `data` in stored (uncompressed) blocks.
Bytes ZlibStored(const Bytes& data);
// A zlib stream of `data`, compressed by zlib.
Bytes ZlibDeflated(const Bytes& data);

// One chunk: length, type, data, and its checksum.
Bytes PngChunk(const std::string& type, const Bytes& data);

struct PngRecipe {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    // The samples of pixel (x, y) in PNG order, one entry per sample (a
    // 16-bit sample is one entry up to 65535); packed here.
    std::function<std::vector<std::uint32_t>(std::uint32_t x, std::uint32_t y)> samples;
    Bytes palette;       // PLTE data (red, green, blue per entry), if any
    Bytes transparency;  // tRNS data, if any
    // Chunks put before the image data, as they stand.
    Bytes extraChunks;
    int imageDataChunks = 1;  // how many IDAT chunks the data is split into
    bool deflated = false;    // compressed by zlib, not in stored blocks
    // Row n (counted through the passes) carries filter type n % 5 over its
    // bytes as packed: still a valid image, of other pixels.
    bool everyFilter = false;
};

// The image's filtered rows (filter type 0 unless everyFilter), in passes
// when interlaced, wrapped in a zlib stream of stored blocks unless deflated.
Bytes BuildPng(const PngRecipe& recipe);

// The signature and the IHDR chunk alone.
Bytes PngHead(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colourType,
              std::uint8_t interlace = 0);

struct DepthBitmapRecipe {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bitsPerPixel = 8;
    std::uint32_t infoHeaderSize = 40;
    std::uint32_t compression = 0;
    // Red, green, blue, alpha: in the header for headers of 52 bytes and
    // more (alpha from 56), after a 40-byte one for compression 3 (three)
    // and 6 (four).
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<PixelTriple> palette;
    std::uint32_t coloursUsed = 0;
    // Pixel values (palette indices or whole 16/32-bit pixels), rows in
    // file order.
    std::vector<std::vector<std::uint32_t>> rows;
};

Bytes BuildDepthBitmap(const DepthBitmapRecipe& recipe);

// An image's rows as the conversion receives them, gathered whole: blue,
// green, red per pixel, rows in file order, without padding.
struct DecodedImage {
    FrameSize frame;
    Bytes triples;
};

DecodedImage DecodeImage(ByteSource& source);

}  // namespace vorlent::test
