// TGA images of every kind the reader takes decode to the pixels Pillow
// decodes from them (tests/data/tga, made by scripts/draw-tga.py: each TGA
// beside Pillow's picture of it as a PNG image, read here by the PNG
// reader); run-length data is read up to its last byte and no further;
// headers the reader does not take are no TGA to the reader choice, and
// damaged files are refused with their cause; one converts on the command
// line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "conversion/core/image_errors.h"
#include "conversion/readers/reader_choice.h"
#include "conversion/readers/tga_reader.h"
#include "platform/memory_source.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

// A picture as the converter receives it, its rows from the top whatever
// order the file keeps, and its counts of decided alpha.
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes triples;
    std::uint64_t transparent = 0;
    std::uint64_t partlyTransparent = 0;
};

// Only the rows that come are held: a damaged file's header may claim any
// size.
Decoded TakeRows(PixelRows& rows) {
    const FrameSize frame = rows.Frame();
    const std::size_t rowBytes = std::size_t{frame.width} * 3;
    Decoded decoded;
    decoded.width = frame.width;
    decoded.height = frame.height;
    std::vector<Bytes> fileRows;
    for (std::size_t done = 0; done < frame.height;) {
        const RowBlock block = rows.NextRows(frame.height - done);
        for (std::size_t r = 0; r < block.rows; ++r, ++done) {
            const std::uint8_t* row = block.triples + r * block.stride;
            fileRows.emplace_back(row, row + rowBytes);
        }
    }
    if (frame.rowsBottomUp) std::reverse(fileRows.begin(), fileRows.end());
    for (const Bytes& row : fileRows) decoded.triples.insert(decoded.triples.end(), row.begin(), row.end());
    decoded.transparent = rows.TransparentPixels();
    decoded.partlyTransparent = rows.PartlyTransparentPixels();
    return decoded;
}

// Opened as the converter opens any source.
Decoded Decode(const Bytes& file, const AlphaRule& alpha = AlphaRule{}) {
    MemorySource source(file.data(), file.size());
    return TakeRows(*OpenImage(source, alpha));
}

std::string Fixture(const std::string& name) {
    return test::SampleFile("../tga/" + name);
}

// Every kind of TGA beside Pillow's picture of it.
const char* const kFixtures[] = {
    "extension-area",
    "grey-alpha16",
    "grey8-bottom-up",
    "grey8-top-down",
    "image-id",
    "mapped15-top-down",
    "mapped16-first-entry-3",
    "mapped24-bottom-up",
    "mapped24-top-down",
    "mapped32",
    "rgb15",
    "rgb16",
    "rgb16-alpha-bit",
    "rgb24-bottom-up",
    "rgb24-right-to-left",
    "rgb24-top-down",
    "rgb24-with-map",
    "rgba32-bottom-up",
    "rgba32-no-alpha-bits",
    "rgba32-top-down",
    "rle-across-rows-grey8",
    "rle-across-rows-mapped-first-entry-2",
    "rle-across-rows-rgb24",
    "rle-across-rows-rgba32-top-down",
    "rle-grey-alpha16",
    "rle-grey8",
    "rle-grey8-right-to-left-top-down",
    "rle-mapped24",
    "rle-rgb16",
    "rle-rgb16-alpha-bit",
    "rle-rgb24",
    "rle-rgba32-top-down",
};

class PillowsPicture : public testing::TestWithParam<const char*> {};

// Under the plain rule and under one that blends over a matte (so that
// every level of alpha shows in the colours) and cuts below 100.
TEST_P(PillowsPicture, IsWhatTheReaderDecodes) {
    const std::string name = GetParam();
    const Bytes tga = test::ReadWholeFile(Fixture(name + ".tga"));
    const Bytes png = test::ReadWholeFile(Fixture(name + ".png"));
    AlphaRule blended;
    blended.threshold = 100;
    blended.blend = true;
    blended.matteRed = 0x12;
    blended.matteGreen = 0x34;
    blended.matteBlue = 0x56;
    for (const AlphaRule& rule : {AlphaRule{}, blended}) {
        SCOPED_TRACE(rule.blend ? "blended" : "plain");
        const Decoded ours = Decode(tga, rule);
        const Decoded pillows = Decode(png, rule);
        ASSERT_EQ(ours.width, 7u);
        ASSERT_EQ(ours.height, 5u);
        EXPECT_EQ(ours.width, pillows.width);
        EXPECT_EQ(ours.height, pillows.height);
        EXPECT_EQ(ours.triples, pillows.triples);
        EXPECT_EQ(ours.transparent, pillows.transparent);
        EXPECT_EQ(ours.partlyTransparent, pillows.partlyTransparent);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PillowsPicture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

struct TgaRecipe {
    std::uint8_t imageType = 2;
    std::uint8_t mapType = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 3;
    std::uint16_t height = 2;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;
    Bytes id;
    Bytes map;
    Bytes data;
};

Bytes BuildTga(const TgaRecipe& recipe) {
    Bytes file(18, 0);
    file[0] = static_cast<std::uint8_t>(recipe.id.size());
    file[1] = recipe.mapType;
    file[2] = recipe.imageType;
    test::Put16(file, 3, recipe.mapFirst);
    test::Put16(file, 5, recipe.mapLength);
    file[7] = recipe.mapBits;
    test::Put16(file, 12, recipe.width);
    test::Put16(file, 14, recipe.height);
    file[16] = recipe.depth;
    file[17] = recipe.descriptor;
    for (const Bytes* part : {&recipe.id, &recipe.map, &recipe.data})
        file.insert(file.end(), part->begin(), part->end());
    return file;
}

// 3 x 2, 24 bits, bottom-up, with an image ID.
TgaRecipe TrueColour() {
    TgaRecipe recipe;
    recipe.id = {'i', 'd'};
    for (std::uint8_t n = 0; n < 18; ++n) recipe.data.push_back(static_cast<std::uint8_t>(n * 13));
    return recipe;
}

// 3 x 2 indices 1 to 4 into a map of four 24-bit entries from index 1.
TgaRecipe Mapped() {
    TgaRecipe recipe;
    recipe.imageType = 1;
    recipe.mapType = 1;
    recipe.mapFirst = 1;
    recipe.mapLength = 4;
    recipe.mapBits = 24;
    recipe.depth = 8;
    recipe.map = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    recipe.data = {1, 2, 3, 4, 4, 1};
    return recipe;
}

// 3 x 2 run-length coded 24 bits: a run across the end of the first row.
TgaRecipe RunLength() {
    TgaRecipe recipe;
    recipe.imageType = 10;
    recipe.data = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    return recipe;
}

TEST(TgaReader, BuiltPicturesDecodeAsTheirBytesSay) {
    // Bottom-up: the file's first row is the lowest.
    EXPECT_EQ(Decode(BuildTga(TrueColour())).triples,
              (Bytes{117, 130, 143, 156, 169, 182, 195, 208, 221, 0, 13, 26, 39, 52, 65, 78, 91, 104}));
    EXPECT_EQ(Decode(BuildTga(Mapped())).triples, (Bytes{10, 11, 12, 10, 11, 12, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Decode(BuildTga(RunLength())).triples, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

// The coded data is read ahead only as far as the pixels left must take,
// so a file that ends right after its last packet decodes, however its
// packets fall, and one a byte short does not. Packets of every length,
// runs and raw, across rows, past the reader's read-ahead of 64 KiB.
TEST(TgaReader, RunLengthDataIsReadToItsLastByte) {
    TgaRecipe recipe;
    recipe.imageType = 11;
    recipe.depth = 8;
    recipe.width = 999;
    recipe.height = 300;
    recipe.descriptor = 0x20;
    Bytes expected;
    std::uint32_t seed = 1;
    for (std::size_t left = std::size_t{recipe.width} * recipe.height; left > 0;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>((seed >> 16) % 128 + 1, left);
        left -= length;
        const bool run = (seed >> 8) % 2 != 0;
        recipe.data.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (length - 1)));
        for (std::size_t p = 0; p < length; ++p) {
            const auto grey = static_cast<std::uint8_t>(run ? seed >> 24 : (seed >> 24) + p);
            if (!run || p == 0) recipe.data.push_back(grey);
            expected.insert(expected.end(), {grey, grey, grey});
        }
    }
    ASSERT_GT(recipe.data.size(), std::size_t{64 * 1024});
    EXPECT_EQ(Decode(BuildTga(recipe)).triples, expected);
    recipe.data.pop_back();
    try {
        Decode(BuildTga(recipe));
        FAIL() << "decoded without its last byte";
    } catch (const EUnreadableImage& error) {
        EXPECT_EQ(error.Problem(), ImageProblem::kDamagedTga);
    }
}

TEST(TgaReader, OpenFramesGivesOneFrame) {
    const Bytes tga = test::ReadWholeFile(Fixture("rle-mapped24.tga"));
    MemorySource source(tga.data(), tga.size());
    const std::unique_ptr<FrameSequence> frames = OpenFrames(source);
    PixelRows* rows = frames->NextFrame();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(TakeRows(*rows).triples, Decode(tga).triples);
    EXPECT_EQ(frames->NextFrame(), nullptr);
}

struct TgaRefusal {
    std::string name;
    Bytes file;
    std::string cause;  // a part of the cause that names the fault
    // Whether the header is at fault, so that the reader choice takes the
    // file for no TGA at all.
    bool header = true;
};

void PrintTo(const TgaRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

Bytes Changed(TgaRecipe recipe, const std::function<void(TgaRecipe&)>& change) {
    change(recipe);
    return BuildTga(recipe);
}

Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

std::vector<TgaRefusal> TgaRefusals() {
    const Bytes trueColour = BuildTga(TrueColour());
    const Bytes mapped = BuildTga(Mapped());
    const Bytes runLength = BuildTga(RunLength());
    return {
        {"ShorterThanItsHeader", Cut(trueColour, 17), "shorter than the 18 bytes"},
        {"NoWidth", Changed(TrueColour(), [](TgaRecipe& r) { r.width = 0; }), "a picture of 0 x 2 pixels"},
        {"NoHeight", Changed(TrueColour(), [](TgaRecipe& r) { r.height = 0; }), "a picture of 3 x 0 pixels"},
        {"NoImage", Changed(TrueColour(), [](TgaRecipe& r) { r.imageType = 0; }), "image type 0"},
        {"HuffmanCoded", Changed(Mapped(), [](TgaRecipe& r) { r.imageType = 32; }), "image type 32"},
        {"ImageType4", Changed(TrueColour(), [](TgaRecipe& r) { r.imageType = 4; }), "image type 4"},
        {"ColourMapType2", Changed(Mapped(), [](TgaRecipe& r) { r.mapType = 2; }), "colour-map type of 2"},
        {"MappedWithoutMap",
         Changed(Mapped(),
                 [](TgaRecipe& r) {
                     r.mapType = 0;
                     r.mapFirst = r.mapLength = r.mapBits = 0;
                     r.map.clear();
                 }),
         "colour-mapped image without a colour map"},
        {"GreyWithMap", Changed(Mapped(), [](TgaRecipe& r) { r.imageType = 3; }), "grey image with a colour map"},
        {"MapOfNoEntries",
         Changed(Mapped(),
                 [](TgaRecipe& r) {
                     r.mapLength = 0;
                     r.map.clear();
                 }),
         "colour map of no entries"},
        {"MapEntriesOf8Bits", Changed(Mapped(), [](TgaRecipe& r) { r.mapBits = 8; }), "entries of 8 bits"},
        {"MapFieldsWithoutMap", Changed(TrueColour(), [](TgaRecipe& r) { r.mapLength = 4; }), "fields of a colour map"},
        {"MappedOf16Bits", Changed(Mapped(), [](TgaRecipe& r) { r.depth = 16; }),
         "16 bits per pixel in a colour-mapped"},
        {"TrueColourOf8Bits", Changed(TrueColour(), [](TgaRecipe& r) { r.depth = 8; }),
         "8 bits per pixel in a true-colour"},
        {"GreyOf24Bits", Changed(TrueColour(), [](TgaRecipe& r) { r.imageType = 3; }), "24 bits per pixel in a grey"},
        {"InterleavedRows", Changed(TrueColour(), [](TgaRecipe& r) { r.descriptor = 0x40; }), "interleaved"},
        {"AlphaBitsIn24Bits", Changed(TrueColour(), [](TgaRecipe& r) { r.descriptor = 8; }),
         "8 alpha bits in pixels of 24"},
        {"TwoAlphaBitsIn16Bits",
         Changed(TrueColour(),
                 [](TgaRecipe& r) {
                     r.depth = 16;
                     r.descriptor = 2;
                 }),
         "2 alpha bits in pixels of 16"},
        {"AlphaBitsInA24BitMap", Changed(Mapped(), [](TgaRecipe& r) { r.descriptor = 1; }),
         "1 alpha bit in colour-map entries of 24"},
        {"CutInTheImageId", Cut(trueColour, 19), "image ID", false},
        {"CutInTheColourMap", Cut(mapped, 18 + 11), "colour map", false},
        {"CutInThePixels", Cut(trueColour, trueColour.size() - 1), "pixel data ends", false},
        {"CutInARun", Cut(runLength, 19), "run-length data ends", false},
        {"CutBeforeAPacket", Cut(runLength, 22), "run-length data ends", false},
        {"CutInRawPixels", Cut(runLength, runLength.size() - 1), "run-length data ends", false},
        {"IndexBelowTheMap", Changed(Mapped(), [](TgaRecipe& r) { r.data[4] = 0; }), "colour index 0 outside", false},
        {"IndexBeyondTheMap", Changed(Mapped(), [](TgaRecipe& r) { r.data[5] = 5; }), "colour index 5 outside", false},
        {"MapBeyondAnyIndex", Changed(Mapped(), [](TgaRecipe& r) { r.mapFirst = 256; }),
         "colour index 1 outside the colour map, which has no entry", false},
        // Runs that would fill 65535 x 65535 pixels, of eight bytes.
        {"HugePictureOfFewBytes",
         Changed(RunLength(),
                 [](TgaRecipe& r) {
                     r.width = r.height = 65535;
                     r.data = {0xFF, 1, 2, 3, 0xFF, 4, 5, 6};
                 }),
         "run-length data ends", false},
    };
}

class RefusedTga : public testing::TestWithParam<TgaRefusal> {};

// The reader names the fault; the reader choice takes a file whose header
// is at fault for no TGA, and gives the reader every other one.
TEST_P(RefusedTga, IsRefusedWithItsCause) {
    const TgaRefusal& refusal = GetParam();
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "through the reader choice" : "by the TGA reader");
        MemorySource source(refusal.file.data(), refusal.file.size());
        try {
            TakeRows(*(chosen ? OpenImage(source) : OpenTga(source, AlphaRule{})));
            FAIL() << "read to its end";
        } catch (const EUnreadableImage& error) {
            if (chosen && refusal.header) {
                EXPECT_EQ(error.Problem(), ImageProblem::kUnknownFormat);
                continue;
            }
            EXPECT_EQ(error.Problem(), ImageProblem::kDamagedTga);
            EXPECT_NE(error.Cause().find(refusal.cause), std::string::npos) << error.Cause();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedTga, testing::ValuesIn(TgaRefusals()),
                         [](const testing::TestParamInfo<TgaRefusal>& param) { return param.param.name; });

// A top-down TGA stores its pixels in the order of Pillow's PNG image of
// it, so both fill the colour table alike: the same sprite, byte for byte.
TEST(TgaReader, ConvertsOnTheCommandLine) {
    test::TempFolder folder;
    const std::string tga = folder.Write("pic.tga", test::ReadWholeFile(Fixture("mapped24-top-down.tga")));
    const std::string png = folder.Write("same.png", test::ReadWholeFile(Fixture("mapped24-top-down.png")));
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({tga, png}, out, err), kExitConverted);
    EXPECT_EQ(err.str(), "");
    const Bytes sprite = test::ReadWholeFile(folder.File("pic.bam"));
    EXPECT_FALSE(sprite.empty());
    EXPECT_EQ(sprite, test::ReadWholeFile(folder.File("same.bam")));
}

}  // namespace
}  // namespace vorlent
