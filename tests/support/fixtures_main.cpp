// Writes fixtures with the tests' own builders, for the scripts that need
// them as files.
//   vorlent-fixtures fuzz-seeds FOLDER   the fuzzer's seeds: small bitmaps
//                                        that convert, small bitmaps broken
//                                        in one way each, and small PNG
//                                        images of every colour type and depth
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"

namespace {

using vorlent::PixelTriple;
using namespace vorlent::test;

// A bitmap of `width` x `rows` distinct colours, each row padded to 4 bytes.
BitmapRecipe DistinctPixels(std::int32_t width, std::int32_t height) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    const std::int32_t rows = height < 0 ? -height : height;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::vector<PixelTriple> row;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>(r * width + x);
            row.push_back(PixelTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                      static_cast<std::uint8_t>(1 + i % 251)});
        }
        recipe.rows.push_back(row);
    }
    return recipe;
}

Bytes Distinct(std::int32_t width, std::int32_t height) {
    return BuildBitmap(DistinctPixels(width, height));
}

// A 2 x 2 bitmap with the 32-bit field at `at` set to `value`.
Bytes TwoByTwoWith(std::size_t at, std::uint32_t value) {
    Bytes bytes = Distinct(2, 2);
    Put32(bytes, at, value);
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes Claiming(std::int32_t width, std::int32_t height, std::int32_t claimedWidth, std::int32_t claimedHeight) {
    Bytes bytes = Distinct(width, height);
    Put32(bytes, 18, static_cast<std::uint32_t>(claimedWidth));
    Put32(bytes, 22, static_cast<std::uint32_t>(claimedHeight));
    return bytes;
}

std::map<std::string, Bytes> Bitmaps() {
    std::map<std::string, Bytes> seeds;
    // Bitmaps that convert.
    seeds["good-1x1.bmp"] = Distinct(1, 1);
    seeds["good-2x2.bmp"] = Distinct(2, 2);
    seeds["good-2x2-top-down.bmp"] = Distinct(2, -2);
    seeds["good-4x1.bmp"] = Distinct(4, 1);
    BitmapRecipe recipe = DistinctPixels(2, 1);
    recipe.omitLastRowPadding = true;
    seeds["good-2x1-last-padding-missing.bmp"] = BuildBitmap(recipe);
    recipe = DistinctPixels(3, 2);
    recipe.gapBeforePixels = 8;
    recipe.coloursUsed = 2;
    seeds["good-palette-before-pixels.bmp"] = BuildBitmap(recipe);
    recipe = DistinctPixels(2, 2);
    recipe.gapBeforePixels = 108 - 40;
    Bytes version4 = BuildBitmap(recipe);
    Put32(version4, 14, 108);  // the header's size
    seeds["good-version4-header.bmp"] = version4;
    seeds["good-300-colours.bmp"] = Distinct(20, 15);
    recipe = DistinctPixels(2, 2);
    recipe.trailingBytes = 5;
    seeds["good-trailing-bytes.bmp"] = BuildBitmap(recipe);
    // Run-length coded, with four palette entries: runs, an absolute run
    // with its padding, a delta and the end marks.
    const Bytes rle8 = {3, 1, 1, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 3, 0, 1};
    const Bytes rle4 = {4, 0x12, 0, 0, 0, 3, 0x23, 0x10, 0, 2, 0, 1, 1, 0x30, 0, 1};
    seeds["good-rle8.bmp"] = BuildRunLengthBitmap(4, 4, 8, rle8, 4);
    seeds["good-rle4.bmp"] = BuildRunLengthBitmap(4, 4, 4, rle4, 4);

    // Bitmaps broken in one way each.
    seeds["empty.bmp"] = {};
    seeds["header-cut-short.bmp"] = Cut(Distinct(2, 2), 53);
    Bytes wrongSignature = Distinct(2, 2);
    wrongSignature[1] = 'A';
    seeds["wrong-signature.bmp"] = wrongSignature;
    seeds["core-header.bmp"] = TwoByTwoWith(14, 12);
    for (const std::uint16_t bits : {1, 4, 8, 16, 32}) {
        Bytes bytes = Distinct(2, 2);
        Put16(bytes, 28, bits);
        seeds["bits-" + std::to_string(bits) + ".bmp"] = bytes;
    }
    seeds["compressed.bmp"] = TwoByTwoWith(30, 1);
    seeds["rle8-run-past-row-end.bmp"] = BuildRunLengthBitmap(3, 4, 8, rle8, 4);
    seeds["rle8-without-end.bmp"] = BuildRunLengthBitmap(4, 4, 8, Cut(rle8, 16), 4);
    seeds["width-zero.bmp"] = TwoByTwoWith(18, 0);
    seeds["width-negative.bmp"] = TwoByTwoWith(18, static_cast<std::uint32_t>(-2));
    seeds["width-too-large.bmp"] = TwoByTwoWith(18, 65536);
    seeds["height-zero.bmp"] = TwoByTwoWith(22, 0);
    seeds["height-most-negative.bmp"] = TwoByTwoWith(22, 0x80000000u);
    seeds["height-too-large.bmp"] = TwoByTwoWith(22, 65536);
    seeds["pixel-offset-negative.bmp"] = TwoByTwoWith(10, 0x80000036u);
    seeds["pixel-offset-at-end.bmp"] = TwoByTwoWith(10, 70);
    seeds["cut-in-first-row.bmp"] = Cut(Distinct(2, 2), 54 + 5);
    seeds["cut-in-last-row.bmp"] = Cut(Distinct(2, 2), 54 + 13);
    seeds["claims-65535x65535.bmp"] = Claiming(1, 1, 65535, 65535);
    seeds["claims-65535x65535-top-down.bmp"] = Claiming(1, 1, 65535, -65535);
    seeds["claims-1x65535.bmp"] = Claiming(1, 3, 1, 65535);
    return seeds;
}

// Every colour type and depth, plain and interlaced, some with a tRNS chunk,
// deflated for real and with every filter type.
std::map<std::string, Bytes> PngImages() {
    struct Kind {
        std::uint8_t colourType;
        std::uint32_t samples;
        std::vector<std::uint8_t> depths;
    };
    const Kind kinds[] = {
        {0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}}, {6, 4, {8, 16}}};
    std::map<std::string, Bytes> seeds;
    for (const Kind& kind : kinds) {
        for (const std::uint8_t depth : kind.depths) {
            for (const bool interlaced : {false, true}) {
                PngRecipe recipe;
                recipe.width = 5;
                recipe.height = 3;
                recipe.bitDepth = depth;
                recipe.colourType = kind.colourType;
                recipe.interlaced = interlaced;
                recipe.deflated = true;
                recipe.everyFilter = true;
                // Varied samples over the whole range of the depth (a 16-bit
                // one repeats its byte), so alpha is partly transparent too.
                const std::uint32_t largest = depth == 16 ? 0xFF : (1u << depth) - 1;
                const std::uint32_t scale = depth == 16 ? 257 : 1;
                recipe.samples = [&kind, largest, scale](std::uint32_t x, std::uint32_t y) {
                    std::vector<std::uint32_t> samples;
                    for (std::uint32_t s = 0; s < kind.samples; ++s)
                        samples.push_back(((x * 37 + y * 11 + s * 13) & largest) * scale);
                    return samples;
                };
                if (kind.colourType == 3) {
                    for (std::uint32_t i = 0; i < 3 * (1u << depth); ++i)
                        recipe.palette.push_back(static_cast<std::uint8_t>(i));
                    recipe.transparency = {0x00, 0x80};
                } else if (kind.colourType == 0 || kind.colourType == 2) {
                    recipe.transparency = Bytes(2 * kind.samples, 0);
                }
                const std::string name = "good-" + std::to_string(kind.colourType) + "-" + std::to_string(depth) +
                                         (interlaced ? "-interlaced" : "") + ".png";
                seeds[name] = BuildPng(recipe);
            }
        }
    }
    return seeds;
}

bool WriteAll(const std::string& folder, const std::map<std::string, Bytes>& files) {
    for (const auto& [name, bytes] : files) {
        const std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "vorlent-fixtures: cannot write " << path << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "fuzz-seeds") {
        std::cerr << "usage: vorlent-fixtures fuzz-seeds FOLDER\n";
        return 2;
    }
    try {
        if (!WriteAll(argv[2], Bitmaps()) || !WriteAll(argv[2], PngImages())) return 1;
    } catch (const std::exception& e) {
        std::cerr << "vorlent-fixtures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
