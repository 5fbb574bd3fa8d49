// The command-line converter's other sources: PNG images and bitmaps of 1 to
// 32 bits. Each must give the very sprite file that the 24-bit bitmap of the
// same picture, stored in the same row order, gives through the streaming
// conversion; a fully transparent pixel is pure green there.
#include <gtest/gtest.h>

#include <cstring>

#include "conversion/core/image_errors.h"
#include "conversion/image_file_conversion.h"
#include "conversion/output_file.h"
#include "conversion/readers/reader_choice.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"
#include "tests/refusal.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

struct Rgba {
    std::uint8_t red, green, blue, alpha;
};

// Colours exact at every depth used below (each channel 0 or 255), then one
// fully and one partly transparent colour.
const Rgba kColours[] = {{0, 0, 0, 255},     {255, 255, 255, 255}, {255, 0, 0, 255},
                         {0, 0, 255, 255},   {255, 255, 0, 255},   {255, 0, 255, 255},
                         {0, 255, 255, 255}, {10, 20, 30, 0},      {200, 100, 50, 128}};
constexpr int kTransparent = 7;
constexpr int kPartly = 8;

using Grid = std::vector<std::vector<int>>;  // colour numbers, top row first

// Odd width: bitmap rows are padded; no row mirrors another.
const Grid kOpaque = {{0, 1, 2, 3, 4}, {5, 0, 1, 1, 6}, {2, 2, 3, 0, 1}};
const Grid kTwoColours = {{0, 1, 1, 0, 1}, {1, 0, 0, 0, 1}, {0, 0, 1, 1, 1}};
const Grid kWithAlpha = {{7, 1, 8, 3, 7}, {5, 0, 1, 7, 6}, {2, 8, 3, 0, 1}};
const Grid kWithoutPartly = {{7, 1, 2, 3, 7}, {5, 0, 1, 7, 6}, {2, 4, 3, 0, 1}};
const std::uint8_t kGreys[] = {0, 85, 170, 255};  // exact at 2, 4, 8 and 16 bits

Rgba Grey(int n) {
    const std::uint8_t level = kGreys[n % 4];
    return {level, level, level, 255};
}

struct Picture {
    Grid grid;
    std::function<Rgba(int)> colour = [](int n) { return kColours[n]; };
    int Width() const { return static_cast<int>(grid[0].size()); }
    int Height() const { return static_cast<int>(grid.size()); }
    Rgba At(std::uint32_t x, std::uint32_t y) const { return colour(grid[y][x]); }
    std::uint64_t PartlyTransparent() const {
        std::uint64_t count = 0;
        for (const auto& row : grid) {
            for (const int n : row) count += colour(n).alpha != 0 && colour(n).alpha != 255;
        }
        return count;
    }
};

const Picture kColourPicture{kOpaque};
const Picture kGreyPicture{kOpaque, Grey};
const Picture kBlackAndWhite{kTwoColours, [](int n) { return n ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; }};
const Picture kAlphaPicture{kWithAlpha};
const Picture kBinaryAlphaPicture{kWithoutPartly};
// Rows of 1001 pixels, padded at every depth below 32 bits, and 200 of
// them: more than one read block of the bitmap reader holds (87 such rows,
// about 256 KiB of triples), so its blocks follow one another.
Grid TallGrid(int colours) {
    Grid grid(200, std::vector<int>(1001));
    for (std::size_t y = 0; y < grid.size(); ++y) {
        for (std::size_t x = 0; x < grid[y].size(); ++x) {
            grid[y][x] = static_cast<int>((7 * x + 3 * y + x / 13) % static_cast<std::size_t>(colours));
        }
    }
    return grid;
}
const Picture kTallPicture{TallGrid(7)};
const Picture kTallBlackAndWhite{TallGrid(2), kBlackAndWhite.colour};
// Every alpha but 0 keeps the pixel's colour, the smallest too.
const std::uint8_t kAlphaLevels[] = {0, 1, 127, 128, 254, 255};
const Picture kEveryAlpha{{{0, 1, 2, 3, 4, 5}}, [](int n) {
                              return Rgba{static_cast<std::uint8_t>(40 * n), 100, 50, kAlphaLevels[n % 6]};
                          }};

// The 24-bit bitmap of the picture, rows in the given order; a transparent
// pixel is pure green.
Bytes ReferenceBitmap(const Picture& picture, bool topDown) {
    test::BitmapRecipe recipe;
    recipe.width = picture.Width();
    recipe.height = topDown ? -picture.Height() : picture.Height();
    for (int r = 0; r < picture.Height(); ++r) {
        const int y = topDown ? r : picture.Height() - 1 - r;
        std::vector<PixelTriple> row;
        for (int x = 0; x < picture.Width(); ++x) {
            const Rgba c = picture.At(x, y);
            row.push_back(c.alpha == 0 ? test::kGreen : PixelTriple{c.blue, c.green, c.red});
        }
        recipe.rows.push_back(row);
    }
    return test::BuildBitmap(recipe);
}

// PNG samples of each colour type; `depth` is the sample depth.
test::PngRecipe PngOf(const Picture& picture, std::uint8_t colourType, std::uint8_t depth) {
    test::PngRecipe recipe;
    recipe.width = static_cast<std::uint32_t>(picture.Width());
    recipe.height = static_cast<std::uint32_t>(picture.Height());
    recipe.colourType = colourType;
    recipe.bitDepth = depth;
    recipe.samples = [picture, colourType, depth](std::uint32_t x, std::uint32_t y) {
        const Rgba c = picture.At(x, y);
        // 16 bits: the high byte is the colour, the low byte must be dropped.
        const auto sample = [depth](std::uint8_t v) -> std::uint32_t {
            return depth == 16 ? std::uint32_t{v} << 8 | 0x77 : std::uint32_t{v} >> (8 - depth);
        };
        switch (colourType) {
            case 0: return std::vector<std::uint32_t>{sample(c.red)};
            case 2: return std::vector<std::uint32_t>{sample(c.red), sample(c.green), sample(c.blue)};
            case 3: return std::vector<std::uint32_t>{static_cast<std::uint32_t>(picture.grid[y][x])};
            case 4: return std::vector<std::uint32_t>{sample(c.red), sample(c.alpha)};
            default: return std::vector<std::uint32_t>{sample(c.red), sample(c.green), sample(c.blue), sample(c.alpha)};
        }
    };
    if (colourType == 3) {
        for (int n = 0; n < 9; ++n) {
            const Rgba c = picture.colour(n);
            recipe.palette.insert(recipe.palette.end(), {c.red, c.green, c.blue});
            recipe.transparency.push_back(c.alpha);
        }
    }
    return recipe;
}

Bytes Png(const Picture& picture, std::uint8_t colourType, std::uint8_t depth,
          const std::function<void(test::PngRecipe&)>& change = nullptr) {
    test::PngRecipe recipe = PngOf(picture, colourType, depth);
    if (change) change(recipe);
    return test::BuildPng(recipe);
}

// A bitmap of the given depth: palette indices up to 8 bits, whole pixels
// packed by `pack` above.
Bytes Bitmap(const Picture& picture, std::uint16_t depth, bool topDown,
             const std::function<void(test::DepthBitmapRecipe&)>& change = nullptr,
             const std::function<std::uint32_t(Rgba)>& pack = nullptr) {
    test::DepthBitmapRecipe recipe;
    recipe.width = picture.Width();
    recipe.height = topDown ? -picture.Height() : picture.Height();
    recipe.bitsPerPixel = depth;
    if (depth <= 8) {
        for (int n = 0; n < (depth == 1 ? 2 : 9); ++n) {
            const Rgba c = picture.colour(n);
            recipe.palette.push_back({c.blue, c.green, c.red});
        }
        recipe.coloursUsed = static_cast<std::uint32_t>(recipe.palette.size());
    }
    for (int r = 0; r < picture.Height(); ++r) {
        const int y = topDown ? r : picture.Height() - 1 - r;
        std::vector<std::uint32_t> row;
        for (int x = 0; x < picture.Width(); ++x) {
            row.push_back(depth <= 8 ? static_cast<std::uint32_t>(picture.grid[y][x])
                                     : pack(picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))));
        }
        recipe.rows.push_back(row);
    }
    if (change) change(recipe);
    return test::BuildDepthBitmap(recipe);
}

std::uint32_t Pack555(Rgba c) {
    return std::uint32_t{c.red} >> 3 << 10 | std::uint32_t{c.green} >> 3 << 5 | std::uint32_t{c.blue} >> 3;
}
std::uint32_t Pack565(Rgba c) {
    return std::uint32_t{c.red} >> 3 << 11 | std::uint32_t{c.green} >> 2 << 5 | std::uint32_t{c.blue} >> 3;
}
std::uint32_t Pack1555(Rgba c) {
    return (c.alpha ? 0x8000u : 0) | Pack555(c);
}
// Blue, green, red and a fourth byte that is not alpha.
std::uint32_t PackXrgb(Rgba c) {
    return 0x5Au << 24 | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}
std::uint32_t PackArgb(Rgba c) {
    return std::uint32_t{c.alpha} << 24 | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}
std::uint32_t PackAbgr(Rgba c) {
    return std::uint32_t{c.alpha} << 24 | std::uint32_t{c.blue} << 16 | std::uint32_t{c.green} << 8 | c.red;
}

Bytes Append(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// The file ends right after the last row's pixels, without its padding.
Bytes WithoutLastRowPadding(Bytes bytes, const Picture& picture, std::uint16_t depth) {
    const std::size_t bits = static_cast<std::size_t>(picture.Width()) * depth;
    bytes.resize(bytes.size() - ((bits + 31) / 32 * 4 - (bits + 7) / 8));
    return bytes;
}

struct Case {
    std::string name;
    Bytes file;
    Picture picture;
    bool topDown;  // the file's row order
};

void PrintTo(const Case& value, std::ostream* os) {
    *os << value.name;
}

std::vector<Case> Cases() {
    const auto masks = [](std::uint32_t header, std::uint32_t compression, std::uint32_t r, std::uint32_t g,
                          std::uint32_t b, std::uint32_t a) {
        return [=](test::DepthBitmapRecipe& recipe) {
            recipe.infoHeaderSize = header;
            recipe.compression = compression;
            recipe.masks[0] = r;
            recipe.masks[1] = g;
            recipe.masks[2] = b;
            recipe.masks[3] = a;
        };
    };
    const auto interlaced = [](test::PngRecipe& recipe) { recipe.interlaced = true; };
    return {
        {"Bitmap1", Bitmap(kBlackAndWhite, 1, false), kBlackAndWhite, false},
        {"Bitmap4", Bitmap(kColourPicture, 4, false), kColourPicture, false},
        {"Bitmap4Grey", Bitmap(kGreyPicture, 4, false), kGreyPicture, false},
        {"Bitmap8TopDown", Bitmap(kColourPicture, 8, true), kColourPicture, true},
        {"Bitmap8HeaderV5", Bitmap(kColourPicture, 8, false, masks(124, 0, 0, 0, 0, 0)), kColourPicture, false},
        {"Bitmap16", Bitmap(kColourPicture, 16, false, nullptr, Pack555), kColourPicture, false},
        {"Bitmap16Masks565", Bitmap(kColourPicture, 16, false, masks(40, 3, 0xF800, 0x07E0, 0x001F, 0), Pack565),
         kColourPicture, false},
        {"Bitmap16Alpha1555",
         Bitmap(kBinaryAlphaPicture, 16, true, masks(56, 3, 0x7C00, 0x03E0, 0x001F, 0x8000), Pack1555),
         kBinaryAlphaPicture, true},
        // The fourth byte of a plain 32-bit bitmap is not alpha.
        {"Bitmap32", Bitmap(kColourPicture, 32, false, nullptr, PackXrgb), kColourPicture, false},
        {"Bitmap32AlphaBitFields",
         Bitmap(kAlphaPicture, 32, false, masks(40, 6, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), PackArgb), kAlphaPicture,
         false},
        {"Bitmap32HeaderV5RedLow",
         Bitmap(kAlphaPicture, 32, true, masks(124, 3, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), PackAbgr), kAlphaPicture,
         true},
        {"Bitmap1Tall", Bitmap(kTallBlackAndWhite, 1, false), kTallBlackAndWhite, false},
        {"Bitmap4Tall", Bitmap(kTallPicture, 4, false), kTallPicture, false},
        {"Bitmap8TallTopDown", Bitmap(kTallPicture, 8, true), kTallPicture, true},
        {"Bitmap16Tall", Bitmap(kTallPicture, 16, false, nullptr, Pack555), kTallPicture, false},
        {"Bitmap1WithoutLastRowPadding", WithoutLastRowPadding(Bitmap(kBlackAndWhite, 1, false), kBlackAndWhite, 1),
         kBlackAndWhite, false},
        {"Bitmap8WithoutLastRowPadding", WithoutLastRowPadding(Bitmap(kColourPicture, 8, true), kColourPicture, 8),
         kColourPicture, true},
        {"Bitmap16WithoutLastRowPadding",
         WithoutLastRowPadding(Bitmap(kColourPicture, 16, false, nullptr, Pack555), kColourPicture, 16), kColourPicture,
         false},
        {"PngGrey1", Png(kBlackAndWhite, 0, 1), kBlackAndWhite, true},
        {"PngGrey2", Png(kGreyPicture, 0, 2), kGreyPicture, true},
        {"PngGrey4Interlaced", Png(kGreyPicture, 0, 4, interlaced), kGreyPicture, true},
        {"PngGrey16", Png(kGreyPicture, 0, 16), kGreyPicture, true},
        {"PngGreyAlpha8", Png(kGreyPicture, 4, 8), kGreyPicture, true},
        {"PngRgb8", Png(kColourPicture, 2, 8), kColourPicture, true},
        {"PngRgb16Interlaced", Png(kColourPicture, 2, 16, interlaced), kColourPicture, true},
        {"PngPalette4", Png(kAlphaPicture, 3, 4), kAlphaPicture, true},
        {"PngPalette8Interlaced", Png(kAlphaPicture, 3, 8, interlaced), kAlphaPicture, true},
        {"PngRgba8", Png(kAlphaPicture, 6, 8), kAlphaPicture, true},
        {"PngRgba16Interlaced", Png(kAlphaPicture, 6, 16, interlaced), kAlphaPicture, true},
        {"PngRgba8EveryAlpha", Png(kEveryAlpha, 6, 8), kEveryAlpha, true},
        // Ancillary chunks are skipped; the data may come in several chunks.
        {"PngRgba8TextAndSplitData",
         Png(kAlphaPicture, 6, 8,
             [](test::PngRecipe& recipe) {
                 const Bytes text = test::PngChunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
                 recipe.extraChunks = text;
                 recipe.imageDataChunks = 3;
             }),
         kAlphaPicture, true},
        // A colour key in tRNS makes one grey (here 85) transparent.
        {"PngGrey8ColourKey",
         Png(kGreyPicture, 0, 8,
             [](test::PngRecipe& recipe) {
                 recipe.transparency = {0, 85};
             }),
         Picture{kOpaque,
                 [](int n) {
                     return n % 4 == 1 ? Rgba{85, 85, 85, 0} : Grey(n);
                 }},
         true},
        // The image data may begin with an empty chunk.
        {"PngRgba8EmptyFirstData",
         Png(kAlphaPicture, 6, 8, [](test::PngRecipe& recipe) { recipe.extraChunks = test::PngChunk("IDAT", {}); }),
         kAlphaPicture, true},
        // Nothing after IEND belongs to the image: it is not even read.
        {"PngRgba8BytesAfterEnd", Append(Png(kAlphaPicture, 6, 8), Bytes(1000, 0xAB)), kAlphaPicture, true},
    };
}

class ImageSource : public ::testing::TestWithParam<Case> {};

TEST_P(ImageSource, GivesTheSpriteOfTheSamePictureAsA24BitBitmap) {
    const Case& c = GetParam();
    test::TempFolder folder;
    ConvertBitmapFile(folder.Write("reference.bmp", ReferenceBitmap(c.picture, c.topDown)),
                      folder.File("reference.bam"));
    const ConversionSummary summary = ConvertImageFile(folder.Write("source", c.file), folder.File("out.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")), test::ReadWholeFile(folder.File("reference.bam")));
    EXPECT_EQ(summary.partlyTransparentPixels, c.picture.PartlyTransparent());
    EXPECT_EQ(summary.unplacedColours, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageSource, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

// A paletted bitmap's pixels are placed an entry at a time, not a colour at
// a time; the sprite and every count of the summary must still be those of
// its 24-bit twin: where entries share a colour, where one is pure green
// (it shows as transparent) and where the colours overflow the table (the
// pixels of each colour that found no place are counted every time).
TEST(ImageSource, PalettedBitmapsCountAsTheir24BitTwins) {
    const auto distinct = [](int e) {
        return PixelTriple{static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e), 7};
    };
    const auto greenAndTwins = [distinct](int e) {
        if (e == 3) return test::kGreen;
        if (e == 5) return distinct(1);  // the same colour as entry 1
        if (e == 0) return PixelTriple{0, 0, 0};
        return distinct(e);
    };
    struct Row {
        const char* name;
        std::uint16_t depth;
        int entries;
        std::function<PixelTriple(int)> colour;
        std::uint32_t unplacedColours;
    };
    const Row rows[] = {
        {"Bitmap8Overflowing", 8, 256, distinct, 3},
        {"Bitmap8GreenAndTwins", 8, 20, greenAndTwins, 0},
        {"Bitmap4GreenAndTwins", 4, 16, greenAndTwins, 0},
        {"Bitmap1Green", 1, 2,
         [](int e) {
             return e == 0 ? test::kGreen : PixelTriple{255, 255, 255};
         },
         0},
    };
    // 37 pixels a row: a last byte the row fills only in part at 4 and 1
    // bits; 555 pixels: every entry of 256 comes at least twice.
    constexpr int kWidth = 37;
    constexpr int kHeight = 15;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::DepthBitmapRecipe paletted;
        paletted.width = kWidth;
        paletted.height = kHeight;
        paletted.bitsPerPixel = row.depth;
        test::BitmapRecipe twin;
        twin.width = kWidth;
        twin.height = kHeight;
        for (int e = 0; e < row.entries; ++e) paletted.palette.push_back(row.colour(e));
        paletted.coloursUsed = static_cast<std::uint32_t>(row.entries);
        for (int y = 0; y < kHeight; ++y) {
            paletted.rows.emplace_back();
            twin.rows.emplace_back();
            for (int x = 0; x < kWidth; ++x) {
                const int entry = (y * kWidth + x) % row.entries;
                paletted.rows.back().push_back(static_cast<std::uint32_t>(entry));
                twin.rows.back().push_back(row.colour(entry));
            }
        }
        test::TempFolder folder;
        const ConversionSummary expected =
            ConvertImageFile(folder.Write("twin.bmp", test::BuildBitmap(twin)), folder.File("twin.bam"));
        const ConversionSummary summary =
            ConvertImageFile(folder.Write("paletted.bmp", test::BuildDepthBitmap(paletted)), folder.File("out.bam"));
        EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")), test::ReadWholeFile(folder.File("twin.bam")));
        EXPECT_EQ(summary.unplacedColours, row.unplacedColours);
        EXPECT_EQ(summary.unplacedColours, expected.unplacedColours);
        EXPECT_EQ(summary.unplacedPixels, expected.unplacedPixels);
        EXPECT_EQ(summary.greenPixelsMadeTransparent, expected.greenPixelsMadeTransparent);
        EXPECT_EQ(summary.pixels, expected.pixels);
    }
}

// The grid above has transparent pixels; spelled out once: they are value 1.
TEST(ImageSource, FullyTransparentPixelsTakeTheFirstPlace) {
    test::TempFolder folder;
    const ConversionSummary summary =
        ConvertImageFile(folder.Write("in.png", Png(kAlphaPicture, 6, 8)), folder.File("out.bam"));
    const Bytes sprite = test::ReadWholeFile(folder.File("out.bam"));
    ASSERT_EQ(sprite.size(), 1064u + 15);
    const Bytes topRow(sprite.begin() + 1064, sprite.begin() + 1069);
    EXPECT_EQ(topRow[0], 1);
    EXPECT_EQ(topRow[4], 1);
    EXPECT_NE(topRow[2], 1);  // partly transparent: keeps its colour
    // The partly transparent colour, in the table's third place (value 4:
    // after pure green, black, and the top row's white).
    EXPECT_EQ(topRow[2], 4);
    EXPECT_EQ(Bytes(sprite.begin() + 40 + 12, sprite.begin() + 40 + 15), (Bytes{50, 100, 200}));
    EXPECT_EQ(summary.partlyTransparentPixels, 2u);
}

// A channel of other than 8 bits is stretched to 0..255 and rounded; a wider
// one keeps its top 8 bits.
TEST(ImageSource, MaskedChannelsAreScaled) {
    struct Row {
        const char* name;
        std::uint16_t depth;
        std::uint32_t masks[3];
        std::uint32_t pixel;
        PixelTriple expected;
    };
    const Row rows[] = {
        {"565", 16, {0xF800, 0x07E0, 0x001F}, 16u << 11 | 32u << 5 | 1u, {8, 130, 132}},
        {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x200u << 20 | 0x3FFu << 10 | 0x1FFu, {127, 255, 128}},
        {"2-3-1", 16, {0x0030, 0x000E, 0x0001}, 1u << 4 | 3u << 1 | 1u, {255, 109, 85}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::DepthBitmapRecipe recipe;
        recipe.width = 1;
        recipe.height = 1;
        recipe.bitsPerPixel = row.depth;
        recipe.compression = 3;
        std::copy(std::begin(row.masks), std::end(row.masks), recipe.masks);
        recipe.rows = {{row.pixel}};
        const Bytes file = test::BuildDepthBitmap(recipe);
        MemorySource source(file.data(), file.size());
        const test::DecodedImage image = test::DecodeImage(source);
        EXPECT_EQ(image.triples, (Bytes{row.expected.blue, row.expected.green, row.expected.red}));
    }
}

// Real-world samples: the PNG of the suite's 24-bit bitmap decodes to its
// pixels, and the suite's 32-bit bitmaps give its sprite.
TEST(ImageSource, SuiteSamples) {
    const Bytes bitmap = test::ReadWholeFile(test::SampleFile("g/rgb24.bmp"));
    const Bytes png = test::ReadWholeFile(test::SampleFile("html/rgb24.png"));
    MemorySource source(png.data(), png.size());
    const test::DecodedImage image = test::DecodeImage(source);
    ASSERT_EQ(image.frame.width, 127);
    ASSERT_EQ(image.frame.height, 64);
    for (std::size_t y = 0; y < 64; ++y) {
        const auto fileRow = bitmap.begin() + 54 + static_cast<std::ptrdiff_t>((63 - y) * 384);
        const auto decodedRow = image.triples.begin() + static_cast<std::ptrdiff_t>(y * 127 * 3);
        ASSERT_TRUE(std::equal(decodedRow, decodedRow + 127 * 3, fileRow)) << "row " << y;
    }

    test::TempFolder folder;
    ConvertBitmapFile(test::SampleFile("g/rgb24.bmp"), folder.File("reference.bam"));
    const Bytes reference = test::ReadWholeFile(folder.File("reference.bam"));
    for (const char* name : {"g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp", "q/rgb32-xbgr.bmp",
                             "q/rgb32fakealpha.bmp", "q/rgb32h52.bmp"}) {
        SCOPED_TRACE(name);
        ConvertImageFile(test::SampleFile(name), folder.File("other.bam"));
        EXPECT_EQ(test::ReadWholeFile(folder.File("other.bam")), reference);
    }
}

// Every 24-bit bitmap still goes through the streaming conversion: even
// one the window refuses gets the window's answer.
TEST(ImageSource, TwentyFourBitBitmapsTakeTheWindowsPath) {
    test::TempFolder folder;
    Bytes tooWide = test::BuildBitmap(2, 2, {{1, 2, 3}});
    test::Put32(tooWide, 18, 70000);
    try {
        ConvertImageFile(folder.Write("in.bmp", tooWide), folder.File("out.bam"));
        FAIL() << "converted";
    } catch (const ERangeError&) {
    }
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(3, 2, {{1, 2, 3}, {4, 5, 6}}));
    ConvertImageFile(source, folder.File("a.bam"));
    ConvertBitmapFile(source, folder.File("b.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("a.bam")), test::ReadWholeFile(folder.File("b.bam")));
}

using test::Refusal;

Bytes Cut(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// A copy of the small RGBA image with one chunk's bytes changed.
Bytes ChangedPng(const std::function<void(Bytes&)>& change) {
    Bytes png = Png(kAlphaPicture, 6, 8);
    change(png);
    return png;
}

const char kDamagedPng[] = "Beschädigtes PNG-Bild";
const char kDamagedBitmap[] = "Beschädigte Bitmap";
const char kUnsupported[] = "Nicht unterstützte Art von Bitmap";
const char kBeyondEnd[] = "Versuch hinter dem Dateiende zu lesen";
const char kRange[] = "Fehler bei Bereichsprüfung";
const char kInterlacedTooLarge[] = "PNG-Bild mit Zeilensprung zu groß";

std::vector<Refusal> Refusals() {
    const Bytes png = Png(kAlphaPicture, 6, 8);
    const std::size_t dataStart = 8 + 25;  // signature, IHDR
    const Bytes bitmap8 = Bitmap(kColourPicture, 8, false);
    const auto changedBitmap = [](Bytes bytes, std::size_t at, std::uint32_t value, bool wide) {
        (wide ? test::Put32 : test::Put16)(bytes, at, value);
        return bytes;
    };
    const auto masked = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return Bitmap(
            kColourPicture, 16, false,
            [=](test::DepthBitmapRecipe& recipe) {
                recipe.compression = 3;
                recipe.masks[0] = r;
                recipe.masks[1] = g;
                recipe.masks[2] = b;
            },
            Pack555);
    };
    return {
        {"ATiffImage", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, "Weder PNG-, JPEG-, GIF- noch TGA-Bild noch Bitmap"},
        // Too short for either signature: no picture cut off, but none at all.
        {"EmptyFile", {}, "Weder PNG-, JPEG-, GIF- noch TGA-Bild noch Bitmap"},
        {"SixBytesOfText", {'h', 'e', 'l', 'l', 'o', '\n'}, "Weder PNG-, JPEG-, GIF- noch TGA-Bild noch Bitmap"},
        {"PngSignatureOnly", Cut(png, 8), kBeyondEnd},
        {"PngChecksumWrong", ChangedPng([](Bytes& b) { b[8 + 8 + 13] ^= 1; }), kDamagedPng},
        {"PngFirstChunkNotHeader", Append(Cut(png, 8), test::PngChunk("IDAT", {1, 2})), kDamagedPng},
        {"PngHeaderTwice", Append(Cut(png, dataStart), Bytes(png.begin() + 8, png.begin() + dataStart)), kDamagedPng},
        {"PngHeaderLength12", Append(Cut(png, 8), test::PngChunk("IHDR", Bytes(12, 1))), kDamagedPng},
        {"PngDepth3", test::PngHead(4, 4, 3, 0), kDamagedPng},
        {"PngRgbDepth4", test::PngHead(4, 4, 4, 2), kDamagedPng},
        {"PngPaletteDepth16", test::PngHead(4, 4, 16, 3), kDamagedPng},
        {"PngColourType5", test::PngHead(4, 4, 8, 5), kDamagedPng},
        {"PngInterlace2", test::PngHead(4, 4, 8, 6, 2), kDamagedPng},
        {"PngWidthZero", test::PngHead(0, 4, 8, 6), kRange},
        // The same width by damage, the header's checksum left as it was:
        // the checksum is looked at before the size.
        {"PngWidthDamagedToZero", ChangedPng([](Bytes& b) { b[8 + 8 + 3] = 0; }), kDamagedPng},
        // A header wrong in its size and in another field is damaged.
        {"PngDepth3WidthZero", test::PngHead(0, 4, 3, 0), kDamagedPng},
        {"PngColourType5HeightTooLarge", test::PngHead(4, 65536, 8, 5), kDamagedPng},
        {"PngHeightTooLarge", test::PngHead(4, 65536, 8, 6), kRange},
        {"PngWidthLargest", test::PngHead(0x7FFFFFFF, 1, 8, 6), kRange},
        // An interlaced image is held whole: refused from the header alone,
        // before the data is looked for. Any other size takes no memory of
        // its own: the largest claim ends where the file does.
        {"PngInterlacedTooLarge", test::PngHead(4097, 4096, 8, 6, 1), kInterlacedTooLarge},
        {"PngLargestWithoutData", test::PngHead(65535, 65535, 8, 6), kBeyondEnd},
        {"PngUnknownCriticalChunk", Append(Cut(png, dataStart), test::PngChunk("ABCD", {})), kDamagedPng},
        {"PngChunkTypeNotLetters", Append(Cut(png, dataStart), test::PngChunk("ID1T", {})), kDamagedPng},
        {"PngChunkLengthTopBitSet", Append(Cut(png, dataStart), {0x80, 0, 0, 0, 'I', 'D', 'A', 'T'}), kDamagedPng},
        {"PngChunkLongerThanTheFile", Append(Cut(png, dataStart), {0x7F, 0, 0, 0, 'I', 'D', 'A', 'T', 1, 2}),
         kBeyondEnd},
        {"PngCutInData", Cut(png, dataStart + 20), kBeyondEnd},
        {"PngWithoutEnd", Cut(png, png.size() - 12), kBeyondEnd},
        {"PngDataNotDeflate",
         Append(Append(Cut(png, dataStart), test::PngChunk("IDAT", Bytes(10, 0xFF))), test::PngChunk("IEND", {})),
         kDamagedPng},
        {"PngDataTooShort",
         Append(Append(Cut(png, dataStart), test::PngChunk("IDAT", {0x78, 0x01, 1, 1, 0, 0xFE, 0xFF, 0})),
                test::PngChunk("IEND", {})),
         kDamagedPng},
        // What the format forbids and the library would take: a palette
        // index beyond the palette, a second palette, a palette in a grey
        // image, and an end chunk with data.
        {"PngPaletteIndexBeyondPalette",
         Png(kAlphaPicture, 3, 4,
             [](test::PngRecipe& r) {
                 r.palette.resize(8 * 3);
                 r.transparency.resize(8);
             }),
         kDamagedPng},
        {"PngPaletteTwice",
         Png(kColourPicture, 3, 8,
             [](test::PngRecipe& r) {
                 r.transparency.clear();
                 r.extraChunks = test::PngChunk("PLTE", r.palette);
             }),
         kDamagedPng},
        {"PngPaletteInGreyImage",
         Png(kGreyPicture, 0, 8, [](test::PngRecipe& r) { r.extraChunks = test::PngChunk("PLTE", Bytes(12, 0x40)); }),
         kDamagedPng},
        {"PngEndWithData", Append(Cut(png, png.size() - 12), test::PngChunk("IEND", {0})), kDamagedPng},
        {"PngPaletteWithoutPalette",
         Png(kColourPicture, 3, 8,
             [](test::PngRecipe& r) {
                 r.palette.clear();
                 r.transparency.clear();
             }),
         kDamagedPng},
        {"BitmapCoreHeader", changedBitmap(bitmap8, 14, 12, true), kUnsupported},
        {"BitmapDepth2", changedBitmap(bitmap8, 28, 2, false), kUnsupported},
        {"BitmapDepth64", changedBitmap(bitmap8, 28, 64, false), kUnsupported},
        {"BitmapJpegInside", changedBitmap(bitmap8, 30, 4, true), kUnsupported},
        {"Bitmap24BitFields", changedBitmap(masked(0x7C00, 0x03E0, 0x001F), 28, 24, false), kUnsupported},
        {"BitmapPlanes2", changedBitmap(bitmap8, 26, 2, false), kDamagedBitmap},
        {"BitmapIndexBeyondPalette", changedBitmap(bitmap8, 46, 4, true), kDamagedBitmap},
        // The picture's largest index is 6: one past the 6 colours used.
        {"BitmapIndexEqualToColoursUsed", changedBitmap(bitmap8, 46, 6, true), kDamagedBitmap},
        // Pixels of 4 and 1 bits are read a whole byte at a time, the last
        // byte of a row that the row fills only in part pixel by pixel: a
        // pixel beyond the palette is found in either.
        {"Bitmap4IndexBeyondPaletteInAWholeByte", changedBitmap(Bitmap(Picture{{{5, 0, 0}}}, 4, false), 46, 4, true),
         kDamagedBitmap},
        {"Bitmap1IndexBeyondPaletteInAWholeByte",
         changedBitmap(Bitmap(Picture{{{0, 0, 0, 0, 0, 0, 0, 1, 0}}, kBlackAndWhite.colour}, 1, false), 46, 1, true),
         kDamagedBitmap},
        {"Bitmap1IndexBeyondPaletteInTheLastByte",
         changedBitmap(Bitmap(Picture{{{0, 0, 0, 0, 0, 0, 0, 0, 1}}, kBlackAndWhite.colour}, 1, false), 46, 1, true),
         kDamagedBitmap},
        // A run-length coded bitmap's pixels, as a conversion takes them.
        {"BitmapRle8IndexBeyondPalette", test::BuildRunLengthBitmap(4, 1, 8, {4, 2, 0, 1}, 2), kDamagedBitmap},
        {"BitmapRle4IndexBeyondPalette", test::BuildRunLengthBitmap(4, 1, 4, {4, 0x10, 0, 1}, 1), kDamagedBitmap},
        {"BitmapMasksOverlap", masked(0x7C00, 0x07E0, 0x001F), kDamagedBitmap},
        {"BitmapMaskWithAGap", masked(0x7C00, 0x03E0, 0x0015), kDamagedBitmap},
        {"BitmapMaskBeyondThePixel", masked(0x7C00, 0x03E0, 0x1F0000), kDamagedBitmap},
        // Masks that select no colour at all.
        {"BitmapMasksAllZero", masked(0, 0, 0), kDamagedBitmap},
        {"BitmapWidthZero", changedBitmap(bitmap8, 18, 0, true), kRange},
        {"BitmapHeightMostNegative", changedBitmap(bitmap8, 22, 0x80000000, true), kRange},
        // The largest claim takes no memory of its own: it ends where the file does.
        {"BitmapLargestCutAfterHeader",
         Cut(changedBitmap(changedBitmap(bitmap8, 18, 65535, true), 22, 65535, true), 54), kBeyondEnd},
        {"BitmapCutInHeader", Cut(bitmap8, 30), kBeyondEnd},
        {"BitmapCutInPalette", Cut(bitmap8, 54 + 10), kBeyondEnd},
        {"BitmapCutInPixels", Cut(bitmap8, bitmap8.size() - 9), kBeyondEnd},
        {"BitmapPixelOffsetBeyondEnd", changedBitmap(bitmap8, 10, 100000, true), kBeyondEnd},
    };
}

TEST(RefusedImage, OutputThatIsTheSourceItself) {
    test::TempFolder folder;
    const Bytes png = Png(kAlphaPicture, 6, 8);
    const std::string source = folder.Write("in.png", png);
    try {
        ConvertImageFile(source, source);
        FAIL() << "converted";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::kAccessDenied);
    }
    EXPECT_EQ(test::ReadWholeFile(source), png);
}

// Damage that libspng finds is told in libspng's own words; damage the
// reader finds before it keeps the table's cause.
TEST(RefusedImage, PngDamageNamesItsCause) {
    const Bytes png = Png(kAlphaPicture, 6, 8);
    const std::size_t dataStart = 8 + 25;  // signature, IHDR
    const std::string tableCause = UnreadableImageText(ImageProblem::kDamagedPng).cause;
    const struct {
        const char* name;
        Bytes file;
        bool libspngFindsIt;
    } cases[] = {
        {"DataNotDeflate",
         Append(Append(Cut(png, dataStart), test::PngChunk("IDAT", Bytes(10, 0xFF))), test::PngChunk("IEND", {})),
         true},
        {"HeaderChecksumWrong", ChangedPng([](Bytes& b) { b[8 + 8 + 13] ^= 1; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.file.data(), c.file.size());
        try {
            test::DecodeImage(source);
            ADD_FAILURE() << "decoded";
        } catch (const EUnreadableImage& error) {
            EXPECT_EQ(error.Message(), kDamagedPng);
            EXPECT_FALSE(error.Cause().empty());
            EXPECT_EQ(error.Cause() == tableCause, !c.libspngFindsIt) << error.Cause();
        }
    }
}

}  // namespace

std::vector<test::Refusal> test::ImageRefusals() {
    return Refusals();
}

}  // namespace vorlent
