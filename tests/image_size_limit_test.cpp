// The largest images a header may claim. Every size the conversion computes
// from width and height must hold its value where size_t has 32 bits. The
// conversion holds a block of rows at a time, not the image, so even the
// largest claim needs no more memory than a small one: a file that does not
// hold what its header claims ends in a short read, never in a wrapped size,
// a crash or a stray file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "conversion/image_file_conversion.h"
#include "conversion/output_file.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/exceptions.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

struct ClaimedSize {
    const char* name;
    std::int32_t width;
    std::int32_t height;  // negative: top-down
};

const ClaimedSize kClaimedSizes[] = {
    {"Largest", 65535, 65535},
    {"LargestTopDown", 65535, -65535},
    {"OneRowShort", 65535, 65534},
    {"OneColumnShort", 65534, 65535},
    {"JustAbove2To31Pixels", 46341, 46341},
    {"JustBelow2To31Pixels", 32768, 65535},
    {"RowsOfMoreThan64KiB", 21846, 65535},
};

std::uint64_t AbsoluteHeight(const ClaimedSize& size) {
    return static_cast<std::uint64_t>(size.height < 0 ? -std::int64_t{size.height} : size.height);
}

// A header that claims the size, followed by a few pixel bytes only.
Bytes TinyFileClaiming(const ClaimedSize& size) {
    test::BitmapRecipe bitmap;
    bitmap.width = size.width;
    bitmap.height = size.height;
    bitmap.trailingBytes = 16;
    return test::BuildBitmap(bitmap);
}

class ClaimedImageSize : public ::testing::TestWithParam<ClaimedSize> {};

TEST_P(ClaimedImageSize, SizesHoldTheirValues) {
    const Bytes file = TinyFileClaiming(GetParam());
    std::uint8_t header[kBitmapHeaderSize];
    std::copy(file.begin(), file.begin() + kBitmapHeaderSize, header);
    const BitmapLayout layout = ParseBitmapHeader(header);
    const std::uint64_t width = static_cast<std::uint64_t>(GetParam().width);
    EXPECT_EQ(std::uint64_t{layout.frame.width}, width);
    EXPECT_EQ(std::uint64_t{layout.frame.height}, AbsoluteHeight(GetParam()));
    EXPECT_EQ(std::uint64_t{layout.PixelCount()}, width * AbsoluteHeight(GetParam()));
    EXPECT_EQ(std::uint64_t{layout.RowBytes() + layout.RowPadding()}, (width * 3 + 3) / 4 * 4);
}

TEST_P(ClaimedImageSize, TinyFileIsAShortRead) {
    test::TempFolder folder;
    const std::string source = folder.Write("in.bmp", TinyFileClaiming(GetParam()));
    try {
        ConvertBitmapFile(source, folder.File("out.bam"));
        FAIL() << "converted";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 100);
        EXPECT_EQ(error.Message(), "Versuch hinter dem Dateiende zu lesen");
    }
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"in.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Limits, ClaimedImageSize, ::testing::ValuesIn(kClaimedSizes),
                         [](const auto& param) { return std::string(param.param.name); });

// Each side at its limit, with every pixel in the file, converts.
TEST(LargestSide, ConvertsAtEitherSide) {
    for (const ClaimedSize& size : {ClaimedSize{"Wide", 65535, 1}, ClaimedSize{"Tall", 1, -65535}}) {
        test::TempFolder folder;
        const std::string source =
            folder.Write("in.bmp", test::BuildBitmap(size.width, size.height, {test::DistinctColour(1)}));
        ConvertBitmapFile(source, folder.File("out.bam"));
        const Bytes written = test::ReadWholeFile(folder.File("out.bam"));
        ASSERT_EQ(written.size(), 1064u + 65535) << size.name;
        EXPECT_EQ(written[24] | written[25] << 8, size.width) << size.name;
        EXPECT_EQ(static_cast<std::uint64_t>(written[26] | written[27] << 8), AbsoluteHeight(size)) << size.name;
        EXPECT_EQ(written[1064], 3) << size.name;
        EXPECT_EQ(written.back(), 3) << size.name;
    }
}

// A PNG image of 4096 x 4096 pixels, 16,777,216 in all, converts whole:
// black and white columns, 1 bit a pixel, so the file stays small.
TEST(LargestSide, A4096By4096PngConverts) {
    Bytes rows;
    for (int y = 0; y < 4096; ++y) {
        rows.push_back(0);                   // filter type: none
        rows.insert(rows.end(), 512, 0x55);  // 0 (black) and 1 (white) in turn
    }
    Bytes png = test::PngHead(4096, 4096, 1, 0);
    for (const Bytes& chunk : {test::PngChunk("IDAT", test::ZlibStored(rows)), test::PngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    test::TempFolder folder;
    ConvertImageFile(folder.Write("in.png", png), folder.File("out.bam"));
    const Bytes written = test::ReadWholeFile(folder.File("out.bam"));
    ASSERT_EQ(written.size(), 1064u + 4096 * 4096);
    EXPECT_EQ(written[24] | written[25] << 8, 4096);
    EXPECT_EQ(written[26] | written[27] << 8, 4096);
    // Black takes value 2 (position 1), white the next free one.
    Bytes frame(4096 * 4096, 2);
    for (std::size_t at = 1; at < frame.size(); at += 2) frame[at] = 3;
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), written.begin() + 1064));
}

}  // namespace
}  // namespace vorlent
