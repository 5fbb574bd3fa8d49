// Sprites of many frames and cycles: what the writer stores comes back
// frame for frame and cycle for cycle through the reader, repeated frames
// are stored once, each frame is coded the shorter way, a sprite of one
// frame keeps the single picture's layout, and sprites taken apart into
// pictures come back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "conversion/animation/animation_file.h"
#include "conversion/animation/sprite_building.h"
#include "conversion/animation/sprite_description.h"
#include "conversion/image_file_conversion.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/memory_sink.h"
#include "platform/memory_source.h"
#include "platform/raw_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/sprite_builder.h"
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
    // Its colours fit, so reduction converts it exactly, as without.
    ConvertImageFileReduced(folder.File("pic.frames/pic.png"), folder.File("reduced.bam"), ReductionOptions{});
    EXPECT_EQ(test::ReadWholeFile(folder.File("reduced.bam")), test::ReadWholeFile(folder.File("pic.bam")));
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

// What a player sees of a sprite: for each cycle, each frame it shows with
// its size, centre and pixels as colours (transparent or red, green, blue).
using SeenFrame = std::vector<std::uint32_t>;
using Seen = std::vector<std::vector<SeenFrame>>;

Seen SeenOf(const Bytes& file) {
    SpriteFile sprite;
    const Shown shown = ReadShown(file, &sprite);
    Seen seen;
    for (const auto& cycle : shown.cycles) {
        std::vector<SeenFrame> frames;
        for (const std::uint16_t f : cycle) {
            const FramePlaces& frame = shown.frames[f];
            SeenFrame pixels{frame.width, frame.height, static_cast<std::uint16_t>(frame.centreX),
                             static_cast<std::uint16_t>(frame.centreY)};
            for (const std::uint8_t place : frame.places) {
                const SpriteColour& c = sprite.palette[place];
                pixels.push_back(place == sprite.transparentIndex ? 0x1000000u
                                                                  : std::uint32_t{c.red} << 16 | c.green << 8 | c.blue);
            }
            frames.push_back(pixels);
        }
        seen.push_back(frames);
    }
    return seen;
}

// Takes the sprite at `sprite` apart with the command line and builds it
// again from the description it wrote; the rebuilt file's bytes.
Bytes TakenApartAndRebuilt(const test::TempFolder& folder, const std::string& sprite) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({sprite}, out, err), kExitConverted) << err.str();
    EXPECT_EQ(RunCommandLine({folder.File("walk.frames/walk.json"), "-o", folder.File("again.bam")}, out, err),
              kExitConverted)
        << err.str();
    return test::ReadWholeFile(folder.File("again.bam"));
}

// Sprites this program writes come back byte for byte from their pictures
// and description; sprites of the layout as others write them (frames
// stored raw and run-length coded with any index, frames shared or shown by
// no cycle, the transparent entry anywhere) come back showing the same.
TEST(AnimationRoundTrip, SpritesComeBackFromTheirPicturesAndDescription) {
    const ColourTable table = ColourTable::WithPositions(
        {kPureGreen, {0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {0, 0xFE, 0}, {255, 255, 255}});
    const FramePlaces ball =
        Frame(6, 5, -3, 40, [](int x, int y) { return (x - 3) * (x - 3) + (y - 2) * (y - 2) < 5 ? 2 + x % 3 : 0; });
    const FramePlaces block = Frame(3, 7, 12, -9, [](int x, int y) { return 1 + (x + y) % 6; });
    const FramePlaces wide = Frame(400, 1, 0, 0, [](int x, int) { return x == 399 ? 6 : 0; });
    struct Made {
        const char* name;
        std::vector<FramePlaces> frames;
        CycleList cycles;
    };
    const Made made[] = {
        {"frames in several cycles, several times", {ball, block, wide}, {{0, 1, 0, 2}, {2, 2}, {1}}},
        {"a frame no cycle shows and an empty cycle", {block, ball}, {{1}, {}}},
        {"one frame at centre 0/0", {Frame(2, 2, 0, 0, [](int x, int) { return 5 + x; })}, {{0}}},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        test::TempFolder folder;
        const Bytes original = Write(m.frames, m.cycles, table);
        const std::string sprite = folder.Write("walk.bam", original);
        EXPECT_EQ(TakenApartAndRebuilt(folder, sprite), original);
    }

    // Written by another program: index 9 transparent and coded with 5.
    test::SpriteRecipe recipe;
    recipe.compressedIndex = 5;
    recipe.frames = {
        {3, 3, 1, -1, true, {7, 5, 2, 9, 5, 3}, -1},  // a run across the row's end, and to the frame's end
        {2, 2, -300, 200, false, {5, 7, 9, 9}, -1},   // stored as it is
        {3, 3, 1, -1, true, {}, 0},                   // the first frame's data again
        {1, 2, 0, 0, false, {200, 9}, -1},            // shown by no cycle
    };
    recipe.cycles = {{1, 0, 2}, {0}};
    Bytes foreign = test::BuildSprite(recipe);
    const std::size_t palette =
        foreign[16] | foreign[17] << 8 | foreign[18] << 16 | static_cast<std::size_t>(foreign[19]) << 24;
    // Entry 0 an ordinary colour, entry 9 the transparent pure green.
    foreign[palette] = 1;
    foreign[palette + 1] = 2;
    foreign[palette + 2] = 3;
    foreign[palette + 36] = 0;
    foreign[palette + 37] = 255;
    foreign[palette + 38] = 0;
    test::TempFolder folder;
    const std::string sprite = folder.Write("walk.bam", foreign);
    const Bytes rebuilt = TakenApartAndRebuilt(folder, sprite);
    EXPECT_EQ(SeenOf(rebuilt), SeenOf(foreign));
    SpriteFile read;
    ReadShown(rebuilt, &read);
    // The frame no cycle shows is kept; the repeated one is stored once.
    EXPECT_EQ(read.frames.size(), 3u);
}

// Mistakes in a description are told with their line, and nothing is
// written.
TEST(AnimationRoundTrip, DescriptionMistakesAreToldByLineAndWriteNothing) {
    test::TempFolder folder;
    folder.Write("f.png", [] {
        test::PngRecipe recipe;
        recipe.width = 2;
        recipe.height = 2;
        recipe.samples = [](std::uint32_t x, std::uint32_t) -> std::vector<std::uint32_t> {
            return {x * 99, 0, 0, 255};
        };
        return test::BuildPng(recipe);
    }());
    struct Mistake {
        const char* text;
        const char* shown;
    };
    const Mistake mistakes[] = {
        {"{\n  \"frames\": [\n    {\"picture\": \"f.png\"},\n    {\"picture\": \"gone.png\"}\n  ],\n  \"cycles\": [[0, "
         "1]]\n}\n",
         "line 4: the picture gone.png cannot be read (no such file)"},
        {"{\"frames\": [{\"picture\": \"f.png\"}],\n \"cycles\": [[0, 1]]}",
         "line 2: frame number 1 is beyond the 1 frame"},
        {"{\"frames\": [{\"picture\": \"f.png\", \"centre\": [0,\n 40000]}], \"cycles\": [[0]]}",
         "line 2: \"centre\" must be [x, y]"},
        {"{\"frames\": [{\"picture\": \"f.png\", \"area\": [1, 1, 2, 2]}], \"cycles\": [[0]]}", "f.png"},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.text);
        const std::string description = folder.Write("walk.json", Bytes(m.text, m.text + std::strlen(m.text)));
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine({description}, out, err), kExitSomeFailed);
        EXPECT_NE(err.str().find(m.shown), std::string::npos) << err.str();
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"f.png", "walk.json"}));
    }
}

// A sprite sheet as an editor exports it: each rectangle one frame, its
// trimmed offset its centre, each tag a cycle. The sheet is a bottom-up
// bitmap here, whose rows the areas still count from the top.
TEST(AnimationRoundTrip, ASpriteSheetWithTagsBecomesFramesAndCycles) {
    test::TempFolder folder;
    std::vector<PixelTriple> pixels;
    // In file order, the bottom row first: frame 0 is the left 2 x 2
    // square, frame 1 the right.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) pixels.push_back(test::DistinctColour(static_cast<std::uint32_t>(1 + y * 4 + x)));
    }
    folder.Write("sheet.bmp", test::BuildBitmap(4, 2, pixels));
    const std::string sheet = R"({"frames": [
  {"filename": "a", "frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "rotated": false, "trimmed": true,
   "spriteSourceSize": {"x": 3, "y": 1, "w": 2, "h": 2}, "sourceSize": {"w": 8, "h": 8}, "duration": 100},
  {"filename": "b", "frame": {"x": 2, "y": 0, "w": 2, "h": 2}, "rotated": false, "trimmed": false,
   "spriteSourceSize": {"x": 0, "y": 0, "w": 2, "h": 2}, "sourceSize": {"w": 2, "h": 2}, "duration": 100}],
 "meta": {"image": "sheet.bmp", "size": {"w": 4, "h": 2},
          "frameTags": [{"name": "walk", "from": 0, "to": 1, "direction": "forward"},
                        {"name": "back", "from": 0, "to": 1, "direction": "reverse"}]}}
)";
    const std::string json = folder.Write("walk.json", Bytes(sheet.begin(), sheet.end()));
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({json}, out, err), kExitConverted) << err.str();
    SpriteFile sprite;
    const Shown shown = ReadShown(test::ReadWholeFile(folder.File("walk.bam")), &sprite);
    EXPECT_EQ(shown.cycles, (CycleList{{0, 1}, {1, 0}}));
    ASSERT_EQ(shown.frames.size(), 2u);
    EXPECT_EQ(shown.frames[0].centreX, -3);
    EXPECT_EQ(shown.frames[0].centreY, -1);
    for (int f = 0; f < 2; ++f) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                const SpriteColour& c = sprite.palette[shown.frames[f].places[y * 2 + x]];
                const PixelTriple expected = pixels[(1 - y) * 4 + f * 2 + x];
                EXPECT_EQ(std::uint32_t{c.red} << 16 | c.green << 8 | c.blue,
                          std::uint32_t{expected.red} << 16 | expected.green << 8 | expected.blue)
                    << "frame " << f << " pixel " << x << "," << y;
            }
        }
    }
}

// An animated GIF is a sprite of all its frames in one cycle, as the GIF
// composes them, its transparency place 0; with --frames its frames follow
// one another among the other pictures' frames.
TEST(AnimationBuilding, AnAnimatedGifBecomesOneCycleOfItsFrames) {
    test::TempFolder folder;
    test::GifRecipe gif;
    gif.width = 3;
    gif.height = 2;
    gif.globalTable = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {9, 9, 9}};
    test::GifImageRecipe first;
    first.width = 3;
    first.height = 2;
    first.transparentIndex = 3;
    first.disposal = 1;
    first.indices = {1, 1, 3, 3, 2, 2};
    test::GifImageRecipe second;  // paints one pixel over the first
    second.left = 2;
    second.top = 1;
    second.width = 1;
    second.height = 1;
    second.indices = {1};
    gif.images = {first, second};
    const std::string anim = folder.Write("anim.gif", test::BuildGif(gif));
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({anim}, out, err), kExitConverted) << err.str();
    SpriteFile sprite;
    Shown shown = ReadShown(test::ReadWholeFile(folder.File("anim.bam")), &sprite);
    ASSERT_EQ(shown.cycles, (CycleList{{0, 1}}));
    // Places by first appearance: red 2, blue 3; transparent 0.
    EXPECT_EQ(shown.frames[0].places, (std::vector<std::uint8_t>{2, 2, 0, 0, 3, 3}));
    EXPECT_EQ(shown.frames[1].places, (std::vector<std::uint8_t>{2, 2, 0, 0, 3, 2}));
    EXPECT_EQ(sprite.palette[2].red, 255);

    const std::string still = folder.Write("still.bmp", test::BuildBitmap(1, 1, {PixelTriple{1, 2, 3}}));
    ASSERT_EQ(RunCommandLine({"--frames", "-o", folder.File("both.bam"), still, anim}, out, err), kExitConverted)
        << err.str();
    shown = ReadShown(test::ReadWholeFile(folder.File("both.bam")));
    EXPECT_EQ(shown.cycles, (CycleList{{0, 1, 2}}));
}

}  // namespace
}  // namespace vorlent
