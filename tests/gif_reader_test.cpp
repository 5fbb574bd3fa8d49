// GIFs built here byte by byte come out as the frames a browser shows,
// composed by hand: disposals, colour tables, transparency, interlacing and
// images beyond the screen; damaged and hostile files are refused with
// their problem, and OpenFrames gives every other picture as one frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/readers/gif_reader.h"
#include "conversion/readers/reader_choice.h"
#include "platform/memory_source.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_builders.h"

namespace vorlent {
namespace {

using test::Bytes;
using test::GifColour;
using test::GifImageRecipe;
using test::GifRecipe;

// The colours of the pictures, by the letter a frame is drawn with. Pure
// green painted ('G') and a pixel no image painted ('.') come out alike;
// only the count of transparent pixels tells them apart.
const std::map<char, GifColour> kColours = {
    {'R', {255, 0, 0}},   {'B', {0, 0, 255}},   {'G', {0, 255, 0}}, {'K', {0, 0, 0}},
    {'Y', {255, 255, 0}}, {'C', {0, 255, 255}}, {'.', {0, 255, 0}},
};

GifColour Colour(char letter) {
    return kColours.at(letter);
}

// A frame as it came: its rows drawn in the letters above ('.' for pure
// green, painted or not), and its count of transparent pixels.
struct Drawn {
    std::vector<std::string> rows;
    std::uint64_t transparent = 0;
    friend bool operator==(const Drawn& a, const Drawn& b) {
        return a.rows == b.rows && a.transparent == b.transparent;
    }
};

std::ostream& operator<<(std::ostream& out, const Drawn& drawn) {
    for (const std::string& row : drawn.rows) out << row << "/";
    return out << " with " << drawn.transparent << " transparent";
}

char Letter(const std::uint8_t* triple) {
    for (const auto& [letter, colour] : kColours) {
        if (letter != 'G' && triple[0] == colour.blue && triple[1] == colour.green && triple[2] == colour.red) {
            return letter;
        }
    }
    return '?';
}

// What is expected: the rows as drawn by hand, where '.' is transparent.
Drawn Expect(const std::vector<std::string>& rows) {
    Drawn drawn;
    for (std::string row : rows) {
        for (char& letter : row) {
            if (letter == '.') ++drawn.transparent;
            if (letter == 'G') letter = '.';
        }
        drawn.rows.push_back(row);
    }
    return drawn;
}

Drawn Draw(PixelRows& rows) {
    const FrameSize frame = rows.Frame();
    EXPECT_FALSE(frame.rowsBottomUp);
    Drawn drawn;
    while (drawn.rows.size() < frame.height) {
        const RowBlock block = rows.NextRows(frame.height - drawn.rows.size());
        for (std::size_t r = 0; r < block.rows; ++r) {
            std::string row;
            for (std::size_t x = 0; x < frame.width; ++x) row += Letter(block.triples + r * block.stride + 3 * x);
            drawn.rows.push_back(row);
        }
    }
    drawn.transparent = rows.TransparentPixels();
    return drawn;
}

std::vector<Drawn> DrawAll(FrameSequence& frames) {
    std::vector<Drawn> drawn;
    while (PixelRows* rows = frames.NextFrame()) drawn.push_back(Draw(*rows));
    EXPECT_EQ(frames.NextFrame(), nullptr) << "a frame after the end";
    return drawn;
}

std::vector<Drawn> ReadGif(const Bytes& file) {
    MemorySource source(file.data(), file.size());
    return DrawAll(*OpenGif(source));
}

// The indices of an image, given as one string of digits.
Bytes Indices(const std::string& digits) {
    Bytes indices;
    for (char digit : digits) indices.push_back(static_cast<std::uint8_t>(digit - '0'));
    return indices;
}

// Four images on a 4 x 3 screen, one of each kind of disposal, through the
// global table (red, blue, painted pure green, black) and a local one
// (yellow, cyan).
GifRecipe Animation() {
    GifRecipe gif;
    gif.width = 4;
    gif.height = 3;
    gif.globalTable = {Colour('R'), Colour('B'), Colour('G'), Colour('K')};
    GifImageRecipe whole;  // the whole screen; index 3 transparent; left
    whole.width = 4;
    whole.height = 3;
    whole.disposal = 1;
    whole.transparentIndex = 3;
    whole.indices = Indices(
        "0011"
        "0331"
        "2222");
    GifImageRecipe local;  // 2 x 2 in the middle, its own colours; cleared
    local.left = 1;
    local.top = 1;
    local.width = 2;
    local.height = 2;
    local.localTable = {Colour('Y'), Colour('C')};
    local.disposal = 2;
    local.indices = Indices(
        "01"
        "10");
    GifImageRecipe corner;  // 2 x 1 at the top left, index 0 transparent; restored
    corner.width = 2;
    corner.height = 1;
    corner.disposal = 3;
    corner.transparentIndex = 0;
    corner.indices = Indices("03");
    GifImageRecipe beyond;  // 2 x 2 from the bottom right pixel, mostly off the screen
    beyond.left = 3;
    beyond.top = 2;
    beyond.width = 2;
    beyond.height = 2;
    beyond.indices = Indices("1000");
    gif.images = {whole, local, corner, beyond};
    return gif;
}

TEST(GifReader, ComposesEachFrameAsItsDisposalsLeaveTheScreen) {
    const std::vector<Drawn> frames = ReadGif(test::BuildGif(Animation()));
    const std::vector<Drawn> expected = {
        Expect({"RRBB", "R..B", "GGGG"}),  // transparent index: never painted
        Expect({"RRBB", "RYCB", "GCYG"}),  // the local table
        Expect({"RKBB", "R..B", "G..G"}),  // disposal 2 cleared the middle; index 0 left red
        Expect({"RRBB", "R..B", "G..B"}),  // disposal 3 gave the corner back; the rest cut off
    };
    EXPECT_EQ(frames, expected);
}

TEST(GifReader, TakesTheLastControlBlockBeforeAnImageAndForgetsItAfter) {
    GifRecipe gif = Animation();
    gif.images.resize(3);
    // The whole screen's block is followed by another, which makes nothing
    // transparent; the images after it have none: they are left, and their
    // index 3 is black.
    gif.images[1].disposal = -1;
    gif.images[2].disposal = -1;
    gif.images[2].transparentIndex = -1;
    Bytes file = test::BuildGif(gif);
    const Bytes noTransparency = {0x21, 0xF9, 4, 0x04, 0, 0, 0, 0};
    const std::size_t firstImage = 13 + 4 * 3 + 8;  // header, table, the first block
    file.insert(file.begin() + firstImage, noTransparency.begin(), noTransparency.end());
    const std::vector<Drawn> frames = ReadGif(file);
    const std::vector<Drawn> expected = {
        Expect({"RRBB", "RKKB", "GGGG"}),
        Expect({"RRBB", "RYCB", "GCYG"}),
        Expect({"RKBB", "RYCB", "GCYG"}),
    };
    EXPECT_EQ(frames, expected);
}

TEST(GifReader, PutsTheLinesOfAnInterlacedImageInTheirRows) {
    // Ten rows reach every pass: 0 and 8, 4, 2 and 6, the odd ones.
    GifRecipe gif;
    gif.width = 2;
    gif.height = 10;
    const std::string letters = "RBGKYCRBGK";
    for (char letter : letters) gif.globalTable.push_back(Colour(letter));
    GifImageRecipe image;
    image.width = 2;
    image.height = 10;
    image.interlaced = true;
    for (std::uint8_t row = 0; row < 10; ++row) image.indices.insert(image.indices.end(), {row, row});
    gif.images = {image};
    std::vector<std::string> rows;
    for (char letter : letters) rows.push_back(std::string(2, letter));
    const std::vector<Drawn> frames = ReadGif(test::BuildGif(gif));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Expect(rows));
}

TEST(GifReader, AnImageOfNoPixelsShowsTheScreenAsItWas) {
    GifRecipe gif = Animation();
    gif.images.resize(1);
    GifImageRecipe empty;
    empty.left = 1;
    empty.width = 0;
    empty.height = 5;
    gif.images.push_back(empty);
    const std::vector<Drawn> frames = ReadGif(test::BuildGif(gif));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], Expect({"RRBB", "R..B", "GGGG"}));
}

TEST(GifReader, ReadsOnlyTheSignaturesOfGif87aAnd89a) {
    const std::uint8_t gif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    const std::uint8_t gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    const std::uint8_t gif88[] = {'G', 'I', 'F', '8', '8', 'a'};
    const std::uint8_t lower[] = {'g', 'i', 'f', '8', '9', 'a'};
    EXPECT_TRUE(IsGifSignature(gif87));
    EXPECT_TRUE(IsGifSignature(gif89));
    EXPECT_FALSE(IsGifSignature(gif88));
    EXPECT_FALSE(IsGifSignature(lower));
}

struct GifRefusal {
    std::string name;
    Bytes file;
    ImageProblem problem;
};

void PrintTo(const GifRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// A 1 x 1 image of index 0, `count` times, on a screen of width x height.
Bytes TinyImages(std::uint16_t width, std::uint16_t height, int count) {
    GifRecipe gif;
    gif.width = width;
    gif.height = height;
    gif.globalTable = {Colour('R'), Colour('B')};
    GifImageRecipe image;
    image.width = 1;
    image.height = 1;
    image.indices = {0};
    image.codeSize = 2;
    gif.images.assign(static_cast<std::size_t>(count), image);
    return test::BuildGif(gif);
}

std::vector<GifRefusal> GifRefusals() {
    const Bytes animation = test::BuildGif(Animation());
    GifRecipe noImage = Animation();
    noImage.images.clear();
    GifRecipe noWidth = Animation();
    noWidth.width = 0;
    GifRecipe beyondTable = Animation();
    beyondTable.images[0].indices[0] = 4;
    GifRecipe noTable = Animation();
    noTable.globalTable.clear();
    GifRecipe shortData = Animation();
    shortData.images[0].indices.resize(5);
    GifRecipe wideCodes = Animation();
    wideCodes.images[0].codeSize = 9;
    GifRecipe huge;  // one 65535 x 65535 image on a screen of one pixel
    huge.width = 1;
    huge.height = 1;
    huge.globalTable = {Colour('R'), Colour('B')};
    GifImageRecipe hugeImage;
    hugeImage.width = 65535;
    hugeImage.height = 65535;
    huge.images = {hugeImage};
    Bytes shortControl = animation;
    shortControl[13 + 12 + 2] = 3;  // the first control block's length
    Bytes strayRecord = Cut(animation, animation.size() - 1);
    strayRecord.push_back(0x00);
    return {
        {"CutInTheSignature", Cut(animation, 4), ImageProblem::kDamagedGif},
        {"CutInTheScreen", Cut(animation, 9), ImageProblem::kDamagedGif},
        {"CutInAnImageDescriptor", Cut(animation, animation.size() - 30), ImageProblem::kDamagedGif},
        {"CutInImageData", Cut(animation, animation.size() - 5), ImageProblem::kDamagedGif},
        {"NoTrailer", Cut(animation, animation.size() - 1), ImageProblem::kDamagedGif},
        {"StrayRecord", strayRecord, ImageProblem::kDamagedGif},
        {"NoImage", test::BuildGif(noImage), ImageProblem::kDamagedGif},
        {"ScreenOfNoWidth", test::BuildGif(noWidth), ImageProblem::kDamagedGif},
        {"IndexBeyondTheTable", test::BuildGif(beyondTable), ImageProblem::kDamagedGif},
        {"NoColourTable", test::BuildGif(noTable), ImageProblem::kDamagedGif},
        {"DataEndsBeforeTheImage", test::BuildGif(shortData), ImageProblem::kDamagedGif},
        {"CodeSizeOf9", test::BuildGif(wideCodes), ImageProblem::kDamagedGif},
        {"ControlBlockOf3Bytes", shortControl, ImageProblem::kDamagedGif},
        // 10,000 images of a pixel each, every frame a screen of 2^32 pixels.
        {"TinyImagesOnAHugeScreen", TinyImages(65535, 65535, 10000), ImageProblem::kTooManyPixels},
        // One frame of 4096 x 4096 any file may make; a thousand may not.
        {"TinyImagesAddUp", TinyImages(4096, 4096, 1000), ImageProblem::kTooManyPixels},
        {"ImageBeyondTheDecodersCount", test::BuildGif(huge), ImageProblem::kTooManyPixels},
    };
}

class RefusedGif : public testing::TestWithParam<GifRefusal> {};

TEST_P(RefusedGif, IsRefusedWithItsProblem) {
    const GifRefusal& refusal = GetParam();
    MemorySource source(refusal.file.data(), refusal.file.size());
    try {
        const std::unique_ptr<FrameSequence> frames = OpenGif(source);
        while (PixelRows* rows = frames->NextFrame()) Draw(*rows);
        FAIL() << "read to its end";
    } catch (const EUnreadableImage& error) {
        EXPECT_EQ(error.Problem(), refusal.problem) << error.what() << " (" << error.Cause() << ")";
        EXPECT_FALSE(error.Cause().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedGif, testing::ValuesIn(GifRefusals()),
                         [](const testing::TestParamInfo<GifRefusal>& param) { return param.param.name; });

TEST(OpenFrames, GivesAGifsFramesAndAnyOtherPictureAsOneFrame) {
    const Bytes gif = test::BuildGif(Animation());
    MemorySource gifSource(gif.data(), gif.size());
    EXPECT_EQ(DrawAll(*OpenFrames(gifSource)).size(), 4u);

    test::PngRecipe recipe;  // red, blue
    recipe.width = 2;
    recipe.height = 1;
    recipe.colourType = 2;
    recipe.samples = [](std::uint32_t x, std::uint32_t) {
        return x == 0 ? std::vector<std::uint32_t>{255, 0, 0} : std::vector<std::uint32_t>{0, 0, 255};
    };
    const Bytes png = test::BuildPng(recipe);
    MemorySource pngSource(png.data(), png.size());
    const std::vector<Drawn> frames = DrawAll(*OpenFrames(pngSource));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Expect({"RB"}));
}

TEST(OpenFrames, RefusesWhatOpenImageRefuses) {
    const Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    MemorySource source(text.data(), text.size());
    try {
        OpenFrames(source);
        FAIL() << "opened";
    } catch (const EUnreadableImage& error) {
        EXPECT_EQ(error.Problem(), ImageProblem::kUnknownFormat);
    }
}

}  // namespace
}  // namespace vorlent
