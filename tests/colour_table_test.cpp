// The colour table: first-appearance order, green and black preset, position
// 255 never given away, no value for colours beyond the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "conversion/core/colour_table.h"
#include "platform/exceptions.h"
#include "tests/support/bitmap_builder.h"

namespace vorlent {
namespace {

using test::DistinctColour;
using test::kBlack;
using test::kGreen;

struct Fed {
    ColourTable table = CreateColourTable();
    IndexStream stream;
};

Fed Feed(const std::vector<PixelTriple>& pixels) {
    Fed fed;
    fed.stream = CreateIndexStream(static_cast<std::int64_t>(pixels.size()));
    for (std::size_t i = 0; i < pixels.size(); ++i) AddPixel(fed.table, fed.stream, i, pixels[i]);
    return fed;
}

TEST(ColourTable, StartsWithGreenThenBlackEverywhere) {
    const ColourTable table = CreateColourTable();
    EXPECT_EQ(table.Positions()[0], kGreen);
    for (int p = 1; p < kTablePositions; ++p) EXPECT_EQ(table.Positions()[p], kBlack) << p;
    EXPECT_EQ(table.SearchBound(), 1);
}

TEST(ColourTable, GreenAndBlackKeepTheirPresetValues) {
    const Fed fed = Feed({kBlack, kGreen, kBlack, kGreen});
    EXPECT_EQ(fed.table.SearchBound(), 1);
    const std::vector<std::uint8_t> values(fed.stream.Data(), fed.stream.Data() + 4);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{2, 1, 2, 1}));
    for (int p = 1; p < kTablePositions; ++p) EXPECT_EQ(fed.table.Positions()[p], kBlack) << p;
}

TEST(ColourTable, NewColoursTakePositionsInOrderOfFirstAppearance) {
    const PixelTriple a{0x0A, 0x14, 0x1E};
    const PixelTriple b{0xFF, 0x00, 0x00};
    const Fed fed = Feed({b, kGreen, a, kBlack, b, a, a});
    EXPECT_EQ(fed.table.Positions()[2], b);
    EXPECT_EQ(fed.table.Positions()[3], a);
    const std::vector<std::uint8_t> values(fed.stream.Data(), fed.stream.Data() + 7);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{3, 1, 4, 2, 3, 4, 4}));
}

// Colours are told apart by every one of their three bytes.
TEST(ColourTable, MatchesAllThreeBytesExactly) {
    const Fed fed = Feed({{1, 2, 3}, {1, 2, 4}, {1, 3, 3}, {2, 2, 3}, {1, 2, 3}});
    const std::vector<std::uint8_t> values(fed.stream.Data(), fed.stream.Data() + 5);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{3, 4, 5, 6, 3}));
}

// 253 new colours fill positions 2 to 254; the 254th and later get no value
// and are not stored, so position 255 stays black.
TEST(ColourTable, FillsUpToPosition254AndKeeps255Black) {
    std::vector<PixelTriple> pixels;
    for (std::uint32_t n = 0; n < 300; ++n) pixels.push_back(DistinctColour(n));
    pixels.push_back(DistinctColour(0));    // seen before: keeps its value
    pixels.push_back(DistinctColour(252));  // the 253rd: position 254
    pixels.push_back(DistinctColour(253));  // the 254th: still no value
    pixels.push_back(kBlack);               // black is not confused with 255
    const Fed fed = Feed(pixels);

    for (std::uint32_t n = 0; n < 253; ++n) {
        EXPECT_EQ(fed.table.Positions()[n + 2], DistinctColour(n)) << n;
        EXPECT_EQ(fed.stream[n], n + 3) << n;
    }
    EXPECT_EQ(fed.table.Positions()[255], kBlack);
    for (std::size_t i = 253; i < 300; ++i) EXPECT_EQ(fed.stream[i], 0) << i;
    EXPECT_EQ(fed.stream[300], 3);
    EXPECT_EQ(fed.stream[301], 255);
    EXPECT_EQ(fed.stream[302], 0);
    EXPECT_EQ(fed.stream[303], 2);
}

// The colours left without a position, counted one pixel at a time and in
// runs (which fill the table part way through a run), against a count made
// here from the values the pixels got.
TEST(ColourTable, CountsTheColoursAndPixelsLeftWithoutAPosition) {
    std::vector<PixelTriple> pixels;
    for (std::uint32_t n = 0; n < 400; ++n) pixels.push_back(DistinctColour(n % 290 + n % 3));
    for (std::uint32_t n = 0; n < 100; ++n) pixels.push_back(DistinctColour(7 * n));
    const Fed single = Feed(pixels);

    std::vector<std::uint8_t> bytes;
    for (const PixelTriple& p : pixels) bytes.insert(bytes.end(), {p.blue, p.green, p.red});
    ColourTable runs = CreateColourTable();
    IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(pixels.size()));
    for (std::size_t first = 0; first < pixels.size(); first += 37) {
        AddPixels(runs, stream, first, bytes.data() + 3 * first, std::min<std::size_t>(37, pixels.size() - first));
    }

    std::set<std::uint32_t> colours;
    std::uint64_t unplacedPixels = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (single.stream[i] != 0) continue;
        colours.insert(ColourLookup::KeyOf(pixels[i].blue, pixels[i].green, pixels[i].red));
        ++unplacedPixels;
    }
    ASSERT_GT(colours.size(), 30u);
    for (const ColourTable* table : {&single.table, static_cast<const ColourTable*>(&runs)}) {
        EXPECT_EQ(table->Unplaced().colours, colours.size());
        EXPECT_EQ(table->Unplaced().pixels, unplacedPixels);
    }
    EXPECT_EQ(CreateColourTable().Unplaced().colours, 0u);
}

// A move hands over the whole table, its unplaced colours included, and
// leaves a new table behind that works like one.
TEST(ColourTable, MovedFromIsLeftAsANewTable) {
    std::vector<PixelTriple> pixels;
    for (std::uint32_t n = 0; n < 260; ++n) pixels.push_back(DistinctColour(n));
    pixels.push_back(DistinctColour(258));
    const ColourTable before = Feed(pixels).table;

    const auto expectMoved = [&](const ColourTable& to, ColourTable& from) {
        EXPECT_EQ(to.Positions(), before.Positions());
        EXPECT_EQ(to.SearchBound(), before.SearchBound());
        EXPECT_EQ(to.Unplaced().colours, 7u);
        EXPECT_EQ(to.Unplaced().pixels, 8u);

        EXPECT_EQ(from.Positions(), CreateColourTable().Positions());
        EXPECT_EQ(from.SearchBound(), 1);
        EXPECT_EQ(from.Unplaced().colours, 0u);
        IndexStream stream = CreateIndexStream(4);
        const std::uint8_t bytes[] = {1, 2, 3, 0, 0, 0, 0, 0xFF, 0, 1, 2, 3};
        from.AddPixels(stream, 0, bytes, 4);
        EXPECT_EQ((std::vector<std::uint8_t>(stream.Data(), stream.Data() + 4)),
                  (std::vector<std::uint8_t>{3, 2, 1, 3}));
        EXPECT_EQ(from.Positions()[2], (PixelTriple{1, 2, 3}));
        EXPECT_EQ(from.Unplaced().colours, 0u);
    };
    {
        SCOPED_TRACE("move-constructed");
        ColourTable from = before;
        const ColourTable to(std::move(from));
        expectMoved(to, from);
    }
    {
        SCOPED_TRACE("move-assigned");
        ColourTable from = before;
        ColourTable to;
        to = std::move(from);
        expectMoved(to, from);
    }
}

TEST(IndexStream, IsZeroFilledAndRefusesNegativeAndHugeCounts) {
    const IndexStream stream = CreateIndexStream(1000);
    ASSERT_EQ(stream.Size(), 1000u);
    for (std::size_t i = 0; i < stream.Size(); ++i) ASSERT_EQ(stream[i], 0) << i;
    EXPECT_EQ(CreateIndexStream(0).Size(), 0u);
    EXPECT_THROW(CreateIndexStream(-1), ERangeError);
    // More than any address space holds.
    EXPECT_THROW(CreateIndexStream(std::int64_t{1} << 62), EOutOfMemory);
}

// A stream placed further on takes pixels by their number in the image.
TEST(IndexStream, PlacedFurtherOnTakesPixelsByTheirNumber) {
    ColourTable table = CreateColourTable();
    IndexStream stream = CreateIndexStream(4);
    stream.Place(100, 3);
    EXPECT_EQ(stream.FirstPixel(), 100u);
    EXPECT_EQ(stream.Size(), 3u);
    AddPixel(table, stream, 101, kBlack);
    const std::uint8_t greenBlack[] = {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
    AddPixels(table, stream, 100, greenBlack, 1);
    AddPixels(table, stream, 102, greenBlack + 3, 1);
    EXPECT_EQ((std::vector<std::uint8_t>(stream.Data(), stream.Data() + 3)), (std::vector<std::uint8_t>{1, 2, 2}));
    EXPECT_THROW(stream.Place(0, 5), std::length_error);
}

}  // namespace
}  // namespace vorlent
