// Sprites of many frames and cycles: what the writer stores comes back
// frame for frame and cycle for cycle through the reader, repeated frames
// are stored once, each frame is coded the shorter way, a sprite of one
// frame keeps the single picture's layout, and sprites taken apart into
// pictures come back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "conversion/animation/animation_file.h"
#include "conversion/animation/sprite_building.h"
#include "conversion/image_file_conversion.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/memory_sink.h"
#include "platform/memory_source.h"
#include "platform/raw_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {

// Found by argument-dependent lookup, which searches FramePlaces' own
// namespace only.
bool operator==(const FramePlaces& a, const FramePlaces& b) {
    return a.width == b.width && a.height == b.height && a.centreX == b.centreX && a.centreY == b.centreY &&
           a.places == b.places;
}

std::ostream& operator<<(std::ostream& out, const FramePlaces& f) {
    return out << f.width << "x" << f.height << " at " << f.centreX << "," << f.centreY << ", " << f.places.size()
               << " places";
}

namespace {

using test::Bytes;

// A frame of `width` x `height` whose places follow `place(x, y)`.
template <typename Place>
FramePlaces Frame(std::uint16_t width, std::uint16_t height, std::int16_t centreX, std::int16_t centreY, Place place) {
    FramePlaces frame{width, height, centreX, centreY, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) frame.places.push_back(static_cast<std::uint8_t>(place(x, y)));
    }
    return frame;
}

// What a reader sees of a sprite: each frame as the cycles show it.
struct Shown {
    std::vector<FramePlaces> frames;  // by the numbers the cycles use
    CycleList cycles;
};

Shown ReadShown(const Bytes& file, SpriteFile* read = nullptr) {
    MemorySource source(file.data(), file.size());
    const SpriteFile sprite = ReadSpriteFile(source);
    Shown shown;
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        const SpriteFrame& entry = sprite.frames[f];
        FramePlaces frame{entry.width, entry.height, entry.centreX, entry.centreY, {}};
        DecodeSpriteFrame(source, sprite, f, [&](const std::uint8_t* row) {
            frame.places.insert(frame.places.end(), row, row + entry.width);
        });
        shown.frames.push_back(frame);
    }
    for (const SpriteCycle& cycle : sprite.cycles) {
        shown.cycles.emplace_back(sprite.lookup.begin() + cycle.firstLookup,
                                  sprite.lookup.begin() + cycle.firstLookup + cycle.frameCount);
    }
    if (read) *read = sprite;
    return shown;
}

Bytes Write(const std::vector<FramePlaces>& frames, const CycleList& cycles, const ColourTable& table) {
    MemorySink sink;
    AnimationFileWriter writer(sink);
    for (const FramePlaces& frame : frames) writer.AddFrame(frame);
    writer.Finish(cycles, table);
    return sink.Bytes();
}

TEST(AnimationFile, FramesAndCyclesComeBackAsWrittenWithRepeatsStoredOnce) {
    // Mostly transparent: run-length coded. No transparent pixel: as it is.
    const FramePlaces sparse = Frame(9, 4, -5, 12, [](int x, int y) { return x == y ? 3 : 0; });
    const FramePlaces dense = Frame(3, 5, 300, -32768, [](int x, int y) { return 2 + (x + y) % 4; });
    const FramePlaces empty = Frame(0, 0, 7, 7, [](int, int) { return 0; });
    // The same pixels at another centre are another frame.
    FramePlaces moved = sparse;
    moved.centreX = 32767;
    // A run longer than 256 pixels, across rows.
    const FramePlaces wide = Frame(300, 2, 0, 0, [](int x, int y) { return x == 299 && y == 1 ? 4 : 0; });

    struct Case {
        const char* name;
        std::vector<FramePlaces> frames;
        CycleList cycles;
        std::size_t stored;
    };
    const Case cases[] = {
        {"one cycle, frames of different sizes", {sparse, dense, wide}, {{0, 1, 2}}, 3},
        {"a frame in several cycles and several times", {sparse, dense}, {{0, 1, 0}, {1}, {1, 1, 0}}, 2},
        {"a repeat is stored once", {sparse, dense, sparse, moved}, {{0, 1, 2, 3}}, 3},
        {"a frame no cycle shows, an empty cycle, an empty frame", {dense, empty, sparse}, {{2}, {}, {1, 2}}, 3},
        {"one frame at a centre of its own", {moved}, {{0, 0}}, 1},
    };
    const ColourTable table = ColourTable::WithPositions({kPureGreen, {0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFile sprite;
        const Shown shown = ReadShown(Write(c.frames, c.cycles, table), &sprite);
        EXPECT_EQ(sprite.frames.size(), c.stored);
        ASSERT_EQ(shown.cycles.size(), c.cycles.size());
        for (std::size_t k = 0; k < c.cycles.size(); ++k) {
            ASSERT_EQ(shown.cycles[k].size(), c.cycles[k].size());
            for (std::size_t i = 0; i < c.cycles[k].size(); ++i) {
                EXPECT_EQ(shown.frames[shown.cycles[k][i]], c.frames[c.cycles[k][i]])
                    << "cycle " << k << " entry " << i;
            }
        }
        EXPECT_EQ(sprite.compressedIndex, 0);
        EXPECT_EQ(sprite.transparentIndex, 0);
        EXPECT_EQ(sprite.palette[4].red, 9);
        for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
            const FramePlaces& frame = shown.frames[f];
            const bool shorterCoded = RunLengthBytes(frame.places.data(), frame.places.size()) < frame.places.size();
            EXPECT_EQ(sprite.frames[f].runLengthCoded, shorterCoded) << "frame " << f;
        }
    }
}

TEST(AnimationFile, CyclesTheLayoutCannotHoldAreRefused) {
    const ColourTable table = CreateColourTable();
    const FramePlaces frame = Frame(2, 2, 1, 1, [](int, int) { return 1; });
    const CycleList tooMany(256, std::vector<std::uint16_t>{0});
    const CycleList tooLong{std::vector<std::uint16_t>(65536, 0)};
    const CycleList beyond{{0, 1}};
    for (const CycleList& cycles : {tooMany, tooLong, beyond}) {
        MemorySink sink;
        AnimationFileWriter writer(sink);
        writer.AddFrame(frame);
        EXPECT_THROW(writer.Finish(cycles, table), ERangeError);
    }
}

// The picture of a sprite of one frame is converted by the one loop as any
// single picture is, so that the window's sprite and every existing output
// stay as they are.
TEST(AnimationBuilding, OnePictureGivesTheSinglePicturesSpriteByteForByte) {
    test::TempFolder folder;
    const PixelTriple red{0x00, 0x00, 0xFF};
    const PixelTriple blue{0xFF, 0x00, 0x00};
    const std::string bitmap =
        folder.Write("pic.bmp", test::BuildBitmap(3, 2, {blue, test::kGreen, red, red, blue, PixelTriple{}}));
    ConvertImageFile(bitmap, folder.File("single.bam"));
    BuildSprite(PlanFromPictures({bitmap}), folder.File("built.bam"), nullptr, ReplacePermit::AnyFile());
    EXPECT_EQ(test::ReadWholeFile(folder.File("built.bam")), test::ReadWholeFile(folder.File("single.bam")));
}

// Three pictures, the third the first again, with colours in order of
// first appearance across the frames; taken apart into pictures and made
// into a sprite again, it is the same file: the pictures carry the
// sprite's palette, and their colours take their old places.
TEST(AnimationBuilding, FramesFromPicturesComeBackByteForByteFromTheirPictures) {
    test::TempFolder folder;
    const auto png = [](std::uint32_t width, std::uint32_t height, std::uint32_t shift) {
        test::PngRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.samples = [=](std::uint32_t x, std::uint32_t y) -> std::vector<std::uint32_t> {
            if ((x + y) % 3 == 0) return {0, 0, 0, 0};
            return {(x * 40 + shift) % 256, (y * 30) % 256, shift, 255};
        };
        return test::BuildPng(recipe);
    };
    const std::string a = folder.Write("a.png", png(7, 5, 10));
    const std::string b = folder.Write("b.png", png(4, 9, 90));
    const std::string walk = folder.File("walk.bam");
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({"--frames", "-o", walk, a, b, a}, out, err), kExitConverted) << err.str();
    SpriteFile sprite;
    const Shown shown = ReadShown(test::ReadWholeFile(folder.File("walk.bam")), &sprite);
    EXPECT_EQ(sprite.frames.size(), 2u);
    EXPECT_EQ(shown.cycles, (CycleList{{0, 1, 0}}));

    // Its frames as pictures, in a cycle of each stored frame once, make
    // the same sprite when the cycle is given back.
    ASSERT_EQ(RunCommandLine({walk}, out, err), kExitConverted) << err.str();
    SpritePlan plan = PlanFromPictures({folder.File("walk.frames/walk-0.png"), folder.File("walk.frames/walk-1.png")});
    plan.cycles = CycleList{{0, 1, 0}};
    BuildSprite(plan, folder.File("again.bam"), nullptr, ReplacePermit::AnyFile());
    EXPECT_EQ(test::ReadWholeFile(folder.File("again.bam")), test::ReadWholeFile(folder.File("walk.bam")));
}

// A bottom-up bitmap's colours take their places from the bottom row up;
// its picture lists them top row first, and still comes back to the same
// sprite, since the picture keeps the sprite's palette order.
TEST(AnimationBuilding, ASinglePicturesSpriteComesBackFromItsPicture) {
    test::TempFolder folder;
    const PixelTriple red{0x00, 0x00, 0xFF};
    const PixelTriple blue{0xFF, 0x00, 0x00};
    const std::string bitmap = folder.Write("pic.bmp", test::BuildBitmap(2, 2, {blue, test::kGreen, red, red}));
    ConvertImageFile(bitmap, folder.File("pic.bam"));
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({folder.File("pic.bam")}, out, err), kExitConverted) << err.str();
    ConvertImageFile(folder.File("pic.frames/pic.png"), folder.File("again.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("again.bam")), test::ReadWholeFile(folder.File("pic.bam")));
}

// With reduction, one palette serves every frame: two frames of 200
// colours each, 400 together, share 253 places; frames whose colours fit
// together convert exactly, as without reduction.
TEST(AnimationBuilding, ReductionChoosesOnePaletteForAllFrames) {
    test::TempFolder folder;
    const auto ramp = [](std::uint32_t offset) {
        test::PngRecipe recipe;
        recipe.width = 20;
        recipe.height = 10;
        recipe.colourType = 2;
        recipe.samples = [=](std::uint32_t x, std::uint32_t y) -> std::vector<std::uint32_t> {
            const std::uint32_t n = y * 20 + x + offset;
            return {n % 256, (n * 7) % 256, 60};
        };
        return test::BuildPng(recipe);
    };
    const std::string first = folder.Write("first.png", ramp(0));
    const std::string second = folder.Write("second.png", ramp(200));
    ReductionOptions options;
    const ConversionSummary reduced =
        BuildSprite(PlanFromPictures({first, second}), folder.File("reduced.bam"), &options, ReplacePermit::AnyFile());
    EXPECT_EQ(reduced.unplacedColours, 0u);
    SpriteFile sprite;
    const Shown shown = ReadShown(test::ReadWholeFile(folder.File("reduced.bam")), &sprite);
    ASSERT_EQ(sprite.frames.size(), 2u);
    EXPECT_EQ(sprite.transparentIndex, 0);
    EXPECT_EQ(sprite.palette[1].red + sprite.palette[1].green + sprite.palette[1].blue, 0);
    std::vector<bool> used(256, false);
    for (const FramePlaces& frame : shown.frames) {
        for (const std::uint8_t place : frame.places) used[place] = true;
    }
    // Each frame alone would fit; together they fill the table.
    EXPECT_FALSE(used[0]) << "no pixel is transparent";
    EXPECT_GT(std::count(used.begin(), used.end(), true), 200);

    const ConversionSummary exact =
        BuildSprite(PlanFromPictures({first, first}), folder.File("fits.bam"), &options, ReplacePermit::AnyFile());
    BuildSprite(PlanFromPictures({first, first}), folder.File("exact.bam"), nullptr, ReplacePermit::AnyFile());
    EXPECT_EQ(test::ReadWholeFile(folder.File("fits.bam")), test::ReadWholeFile(folder.File("exact.bam")));
    EXPECT_EQ(exact.unplacedColours, 0u);
}

TEST(AnimationBuilding, AFailingPictureIsNamedAndNothingIsWritten) {
    test::TempFolder folder;
    const std::string good = folder.Write("good.bmp", test::BuildBitmap(1, 1, {PixelTriple{}}));
    const std::string broken = folder.Write("broken.png", {0x89, 'P', 'N', 'G'});
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"--frames", good, broken}, out, err), kExitSomeFailed);
    EXPECT_NE(err.str().find(broken + ": "), std::string::npos) << err.str();
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"broken.png", "good.bmp"}));

    // The output is never one of the pictures.
    EXPECT_EQ(RunCommandLine({"--frames", "-o", good, good, good}, out, err), kExitSomeFailed);
    EXPECT_EQ(test::ReadWholeFile(folder.File("good.bmp")), test::BuildBitmap(1, 1, {PixelTriple{}}));
}

}  // namespace
}  // namespace vorlent
