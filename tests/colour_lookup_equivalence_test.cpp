// The colour table finds colours through a lookup instead of scanning its
// positions. These tests feed the same pixels to the table, one at a time
// and in rows, and to a plain scan kept here, and demand the same positions,
// the same count and the same values, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/core/colour_table.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/scanned_table.h"

namespace vorlent {
namespace {

using test::kBlack;
using test::kGreen;
using test::ScannedTable;
using Pixels = std::vector<PixelTriple>;

struct Expected {
    ScannedTable table;
    std::vector<std::uint8_t> values;
};

Expected Scan(const Pixels& pixels) {
    Expected expected;
    for (const PixelTriple& pixel : pixels) expected.values.push_back(expected.table.Add(pixel));
    return expected;
}

std::vector<std::uint8_t> BytesOf(const Pixels& pixels) {
    std::vector<std::uint8_t> bytes;
    for (const PixelTriple& p : pixels) bytes.insert(bytes.end(), {p.blue, p.green, p.red});
    return bytes;
}

void ExpectSame(const Expected& expected, const ColourTable& table, const IndexStream& stream, const std::string& how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(table.SearchBound(), expected.table.last);
    for (std::size_t p = 0; p < 256; ++p)
        ASSERT_EQ(table.Positions()[p], expected.table.positions[p]) << "position " << p;
    ASSERT_EQ(stream.Size(), expected.values.size());
    for (std::size_t i = 0; i < stream.Size(); ++i) ASSERT_EQ(stream[i], expected.values[i]) << "pixel " << i;
}

// Feeds `pixels` one at a time, in rows of random lengths (so new colours
// fall on every place of a row, first and last included), and in rows to a
// table copied halfway, and checks each against the plain scan.
void ExpectSameAsScan(const Pixels& pixels, std::uint32_t seed) {
    const Expected expected = Scan(pixels);
    const auto count = static_cast<std::int64_t>(pixels.size());

    ColourTable single = CreateColourTable();
    IndexStream singleStream = CreateIndexStream(count);
    for (std::size_t i = 0; i < pixels.size(); ++i) AddPixel(single, singleStream, i, pixels[i]);
    ExpectSame(expected, single, singleStream, "one pixel at a time");

    const std::vector<std::uint8_t> bytes = BytesOf(pixels);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> rowLength(1, 37);
    ColourTable rows = CreateColourTable();
    IndexStream rowsStream = CreateIndexStream(count);
    ColourTable copied;
    IndexStream copiedStream = CreateIndexStream(count);
    bool copiedYet = false;
    for (std::size_t first = 0; first < pixels.size();) {
        const std::size_t length = std::min(rowLength(random), pixels.size() - first);
        AddPixels(rows, rowsStream, first, bytes.data() + 3 * first, length);
        if (copiedYet) AddPixels(copied, copiedStream, first, bytes.data() + 3 * first, length);
        first += length;
        if (!copiedYet && first >= pixels.size() / 2) {
            copied = rows;  // from here on the two tables must not share anything
            std::copy_n(rowsStream.Data(), first, copiedStream.Data());
            copiedYet = true;
        }
    }
    ExpectSame(expected, rows, rowsStream, "in rows");
    ExpectSame(expected, copied, copiedStream, "in rows, copied halfway");
}

PixelTriple Colour(std::uint32_t key) {
    return PixelTriple{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                       static_cast<std::uint8_t>(key >> 16)};
}

// Pixels drawn at random from `palette`, with repeats.
Pixels RandomFrom(const Pixels& palette, std::size_t count, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, palette.size() - 1);
    Pixels pixels;
    for (std::size_t i = 0; i < count; ++i) pixels.push_back(palette[pick(random)]);
    return pixels;
}

Pixels RandomPalette(std::size_t colours, std::mt19937& random) {
    std::uniform_int_distribution<std::uint32_t> key(0, 0xFFFFFF);
    Pixels palette;
    for (std::size_t i = 0; i < colours; ++i) palette.push_back(Colour(key(random)));
    return palette;
}

struct StreamCase {
    const char* name;
    std::function<Pixels(std::mt19937&)> make;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StreamCase& streamCase, std::ostream* out) {
    *out << streamCase.name;
}

class SameAsScan : public testing::TestWithParam<StreamCase> {};

TEST_P(SameAsScan, GivesTheSameTableAndValues) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        const Pixels pixels = GetParam().make(random);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameAsScan(pixels, seed);
    }
}

const StreamCase kStreamCases[] = {
    {"FewColoursTableNeverFills", [](std::mt19937& r) { return RandomFrom(RandomPalette(40, r), 5000, r); }},
    {"ManyColoursTableFillsEarly", [](std::mt19937& r) { return RandomFrom(RandomPalette(3000, r), 20000, r); }},
    {"JustOverFullRepeatsAfterwards", [](std::mt19937& r) { return RandomFrom(RandomPalette(260, r), 20000, r); }},
    // Every colour shares its green and red bytes with the others, so all
    // land in the same part of the lookup and differ only in blue.
    {"SameGreenAndRedEveryBlue",
     [](std::mt19937& r) {
         Pixels palette;
         for (std::uint32_t blue = 0; blue < 256; ++blue)
             palette.push_back(PixelTriple{std::uint8_t(blue), 0x12, 0x34});
         return RandomFrom(palette, 8000, r);
     }},
    // Every colour has the same blue byte and its own green and red pair:
    // more pairs than the lookup has room for, were it to enter them all.
    {"SameBlueManyGreenRedPairs",
     [](std::mt19937& r) {
         Pixels palette;
         for (std::uint32_t pair = 0; pair < 600; ++pair) palette.push_back(Colour(pair * 0x9E37u << 8 | 0x5A));
         return RandomFrom(palette, 8000, r);
     }},
    // Green and black, the preset colours, between colours one bit away
    // from them, so a lookup that keyed on less than all 24 bits would mix
    // them up.
    {"PresetColoursAndTheirNeighbours",
     [](std::mt19937& r) {
         const Pixels palette = {kGreen,
                                 kBlack,
                                 {0x01, 0xFF, 0x00},
                                 {0x00, 0xFE, 0x00},
                                 {0x00, 0xFF, 0x01},
                                 {0x00, 0x00, 0x01},
                                 {0x00, 0x01, 0x00},
                                 {0x01, 0x00, 0x00},
                                 {0x00, 0x7F, 0x00},
                                 {0x80, 0x00, 0x00}};
         return RandomFrom(palette, 3000, r);
     }},
    // Each new colour comes again right after its first pixel, and green
    // and black keep coming between them, while the table fills and after.
    {"NewColoursRepeatAtOnceAcrossTheFill",
     [](std::mt19937& r) {
         const Pixels palette = RandomPalette(300, r);
         Pixels pixels;
         for (std::size_t i = 0; i < palette.size(); ++i) {
             pixels.insert(pixels.end(), {palette[i], palette[i], kBlack, palette[i], kGreen});
             if (i % 7 == 0) pixels.push_back(palette[i / 2]);
         }
         return pixels;
     }},
    // Exactly 253 new colours fill positions 2 to 254; the 254th and later
    // get nothing, and everything seen before keeps its value.
    {"FillsExactlyThenOverflows",
     [](std::mt19937& r) {
         Pixels pixels;
         for (std::uint32_t n = 0; n < 256; ++n) pixels.push_back(test::DistinctColour(n));
         const Pixels again = RandomFrom(pixels, 2000, r);
         pixels.insert(pixels.end(), again.begin(), again.end());
         return pixels;
     }},
};

INSTANTIATE_TEST_SUITE_P(Streams, SameAsScan, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& param) { return param.param.name; });

// A table made by hand, with black at position 0 as well, is searched like
// its positions say from its first pixel on.
TEST(ColourLookup, TableMadeByHandIsSearchedByItsPositions) {
    ColourTable table = ColourTable::WithPositions({kBlack, kBlack, {1, 2, 3}});
    EXPECT_EQ(table.SearchBound(), 2);
    IndexStream stream = CreateIndexStream(4);
    const PixelTriple row[] = {kBlack, {1, 2, 3}, kGreen, {1, 2, 3}};
    AddPixel(table, stream, 0, row[0]);
    AddPixels(table, stream, 1, BytesOf(Pixels(row + 1, row + 4)).data(), 3);
    EXPECT_EQ(stream[0], 1);  // the lowest of the positions that hold black
    EXPECT_EQ(stream[1], 3);
    EXPECT_EQ(stream[2], 4);  // green is new to this table
    EXPECT_EQ(stream[3], 3);
    EXPECT_EQ(table.Positions()[3], kGreen);
    EXPECT_EQ(table.Positions()[4], kBlack);

    // Position 255 is never given a colour, so at most 255 come by hand.
    EXPECT_THROW(ColourTable::WithPositions({}), std::invalid_argument);
    EXPECT_THROW(ColourTable::WithPositions(Pixels(256, kBlack)), std::invalid_argument);
    EXPECT_EQ(ColourTable::WithPositions(Pixels(255, kBlack)).SearchBound(), 254);
}

}  // namespace
}  // namespace vorlent
