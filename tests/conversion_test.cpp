// Whole conversions, from bitmap bytes to sprite file bytes, through the core
// and through vorlent-convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "cli/command_line.h"
#include "conversion/convert_command.h"
#include "conversion/core/frame_file.h"
#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::BitmapRecipe;
using test::Bytes;
using test::kBlack;
using test::kGreen;
using test::TempFolder;

constexpr PixelTriple kBlue{0xFF, 0x00, 0x00};
constexpr PixelTriple kWhite{0xFF, 0xFF, 0xFF};
constexpr PixelTriple kSome{0x0A, 0x14, 0x1E};

// The sprite file the core writes for `bitmap`.
Bytes ConvertedFile(const Bytes& bitmap) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", bitmap);
    ConvertBitmapFile(source, folder.File("out.bam"));
    return test::ReadWholeFile(folder.File("out.bam"));
}

struct Example {
    const char* name;
    BitmapRecipe bitmap;
    std::uint16_t frameWidth;
    std::uint16_t frameHeight;
    std::vector<PixelTriple> newColours;  // positions 2, 3, ...
    Bytes frameData;
};

std::vector<Example> WorkedExamples() {
    std::vector<Example> examples;
    {
        BitmapRecipe b;
        b.width = 4;
        b.height = 1;
        b.rows = {{kGreen, kSome, kBlack, kSome}};
        examples.push_back({"FourByOne", b, 4, 1, {kSome}, {1, 3, 2, 3}});
    }
    {
        BitmapRecipe b;
        b.width = 2;
        b.height = 2;
        b.rows = {{kGreen, kBlack}, {kBlue, kWhite}};
        examples.push_back({"TwoByTwoBottomUp", b, 2, 2, {kBlue, kWhite}, {3, 4, 1, 2}});
        b.height = -2;
        b.rows = {{kBlue, kWhite}, {kGreen, kBlack}};
        examples.push_back({"TwoByTwoTopDown", b, 2, 2, {kBlue, kWhite}, {3, 4, 1, 2}});
    }
    {
        BitmapRecipe b;
        b.width = 2;
        b.height = 1;
        b.rows = {{kWhite, kBlue}};
        examples.push_back({"FileEndsAfterPaddedRow", b, 2, 1, {kWhite, kBlue}, {3, 4}});
        b.omitLastRowPadding = true;
        examples.push_back({"LastRowPaddingMissing", b, 2, 1, {kWhite, kBlue}, {3, 4}});
    }
    {
        // A palette before the pixels, announced by colours-used: the pixel
        // offset is still what places the pixels.
        BitmapRecipe b;
        b.width = 3;
        b.height = 2;
        b.coloursUsed = 2;
        b.gapBeforePixels = 8;
        b.rows = {{kSome, kGreen, kSome}, {kBlack, kBlue, kWhite}};
        examples.push_back({"PaletteBeforePixels", b, 3, 2, {kSome, kBlue, kWhite}, {2, 4, 5, 3, 1, 3}});
    }
    return examples;
}

Bytes ExpectedFile(const Example& e) {
    Bytes file = {'B', 'A', 'M', ' ', 'V', '1', ' ', ' ', 1, 0, 1, 0, 24, 0, 0, 0, 36, 0, 0, 0, 0x24, 0x04, 0, 0};
    const Bytes frameEntry = {static_cast<std::uint8_t>(e.frameWidth),
                              static_cast<std::uint8_t>(e.frameWidth >> 8),
                              static_cast<std::uint8_t>(e.frameHeight),
                              static_cast<std::uint8_t>(e.frameHeight >> 8),
                              0,
                              0,
                              0,
                              0,
                              0x28,
                              0x04,
                              0,
                              0};
    file.insert(file.end(), frameEntry.begin(), frameEntry.end());
    file.insert(file.end(), {1, 0, 0, 0});
    std::vector<PixelTriple> table(256, kBlack);
    table[0] = kGreen;
    for (std::size_t k = 0; k < e.newColours.size(); ++k) table[k + 2] = e.newColours[k];
    for (const PixelTriple& p : table) file.insert(file.end(), {p.blue, p.green, p.red, 0});
    file.insert(file.end(), e.frameData.begin(), e.frameData.end());
    return file;
}

void PrintTo(const Example& value, std::ostream* os) {
    *os << value.name;
}

class WorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExample, CoreWritesTheExpectedBytes) {
    const Bytes written = ConvertedFile(test::BuildBitmap(GetParam().bitmap));
    EXPECT_EQ(written.size(), 1064 + GetParam().frameData.size());
    EXPECT_EQ(written, ExpectedFile(GetParam()));
}

TEST_P(WorkedExample, CommandLineWritesTheSameBytesBesideTheSource) {
    TempFolder folder;
    const std::string source = folder.Write("picture.bmp", test::BuildBitmap(GetParam().bitmap));
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({source}, out, err), kExitConverted);
    // The examples' pure green is opaque, and the converter says so.
    std::size_t green = 0;
    for (const auto& row : GetParam().bitmap.rows) {
        for (const PixelTriple& pixel : row) green += pixel == test::kGreen ? 1 : 0;
    }
    const std::string shows = green == 1 ? " opaque pure green pixel shows" : " opaque pure green pixels show";
    EXPECT_EQ(err.str(), green == 0 ? ""
                                    : source + ": warning: " + std::to_string(green) + shows + " as transparent in " +
                                          folder.File("picture.bam") + ", where pure green means transparent\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("picture.bam")), ExpectedFile(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkedExample, ::testing::ValuesIn(WorkedExamples()),
                         [](const auto& param) { return std::string(param.param.name); });

// Bottom-up rows are turned over block by block; a block of three rows
// keeps its middle row in place. That row holds the one colour that finds
// no position in the table: its pixel shows the first colour, value 1, as
// anywhere else in the frame.
TEST(Conversion, TheMiddleRowOfAnOddBlockIsWrittenLikeTheOthers) {
    BitmapRecipe b;
    b.width = 254;
    b.height = 3;
    std::vector<PixelTriple> distinct;
    for (std::uint32_t n = 0; n < 254; ++n) distinct.push_back(test::DistinctColour(n));
    b.rows = {std::vector<PixelTriple>(254, kBlack), distinct, std::vector<PixelTriple>(254, kGreen)};
    // Top row first: the file's last row (green), its middle row (values 3
    // to 255 for the first 253 new colours), its first row (black).
    Bytes frame(254, 1);
    for (std::uint8_t value = 3; value != 0; ++value) frame.push_back(value);
    frame.push_back(1);
    frame.insert(frame.end(), 254, 2);
    const Example example{"", b, 254, 3, std::vector<PixelTriple>(distinct.begin(), distinct.end() - 1), frame};
    const Bytes written = ConvertedFile(test::BuildBitmap(b));
    const Bytes expected = ExpectedFile(example);
    ASSERT_EQ(written.size(), expected.size());
    const auto differ = std::mismatch(written.begin(), written.end(), expected.begin()).first;
    EXPECT_EQ(written, expected) << "first difference at byte " << differ - written.begin();
}

// A 3 x 2 image whose pixel values differ in every position shows the row
// order: the frame is top row first, each row left to right.
TEST(Conversion, FrameRowsRunTopToBottomLeftToRight) {
    std::vector<PixelTriple> colours;
    for (std::uint32_t n = 0; n < 6; ++n) colours.push_back(test::DistinctColour(n));
    // Bottom-up: the file's first row is the image's bottom row.
    const Bytes written = ConvertedFile(test::BuildBitmap(3, 2, colours));
    EXPECT_EQ(Bytes(written.begin() + 1064, written.end()), (Bytes{6, 7, 8, 3, 4, 5}));
}

// An image larger than the blocks the source is read in and the pieces the
// frame is written in, with padded rows, bottom-up and top-down: every
// frame byte is the value its pixel's colour took on first appearance.
TEST(Conversion, LargeImageComesOutWhole) {
    const std::int32_t width = 1501;  // 4503 bytes a row, 1 byte of padding
    const std::int32_t rows = 800;
    ASSERT_LT(RowsPerWrite(FrameSize{width, rows, true}), std::size_t{rows});
    std::vector<PixelTriple> pixels;
    for (std::uint32_t i = 0; i < std::uint32_t(width * rows); ++i) {
        pixels.push_back(test::DistinctColour(i * 2654435761u % 251));
    }
    std::map<std::uint32_t, std::uint8_t> valueOf;  // colour number -> value
    Bytes fileOrderValues;
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t colour = i * 2654435761u % 251;
        valueOf.emplace(colour, static_cast<std::uint8_t>(valueOf.size() + 3));
        fileOrderValues.push_back(valueOf[colour]);
    }
    for (const std::int32_t height : {rows, -rows}) {
        SCOPED_TRACE(height);
        const Bytes written = ConvertedFile(test::BuildBitmap(width, height, pixels));
        ASSERT_EQ(written.size(), 1064u + pixels.size());
        Bytes expectedFrame;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t fileRow = height > 0 ? rows - 1 - r : r;
            const auto start = fileOrderValues.begin() + std::ptrdiff_t{fileRow} * width;
            expectedFrame.insert(expectedFrame.end(), start, start + width);
        }
        EXPECT_TRUE(std::equal(expectedFrame.begin(), expectedFrame.end(), written.begin() + 1064));
    }
}

// The frame bytes go out before the last row is read, the head only after
// it: colours first seen in the last row take their positions in the table
// written, and colours beyond the table come out as 1, whichever end of the
// frame that row is.
TEST(Conversion, ColoursOfTheLastRowReachTheTable) {
    const std::int32_t width = 1024;
    const std::int32_t rows = 1100;
    ASSERT_LT(RowsPerWrite(FrameSize{width, rows, true}), std::size_t{rows});
    const PixelTriple background = test::DistinctColour(1000);
    std::vector<PixelTriple> pixels(std::size_t{width} * (rows - 1), background);
    for (std::uint32_t x = 0; x < std::uint32_t(width); ++x) {
        pixels.push_back(x < 300 ? test::DistinctColour(x) : background);
    }
    // The background takes position 2 (value 3), the last row's colours the
    // positions 3 to 254 (values 4 to 255); the remaining 48 have none.
    Bytes lastRow;
    for (std::int32_t x = 0; x < width; ++x) lastRow.push_back(x < 252 ? std::uint8_t(x + 4) : x < 300 ? 1 : 3);

    for (const std::int32_t height : {rows, -rows}) {
        SCOPED_TRACE(height);
        const Bytes written = ConvertedFile(test::BuildBitmap(width, height, pixels));
        ASSERT_EQ(written.size(), 1064u + pixels.size());
        for (std::uint32_t p = 3; p <= 254; ++p) {
            const PixelTriple colour = test::DistinctColour(p - 3);
            ASSERT_EQ((Bytes(written.begin() + 40 + 4 * p, written.begin() + 44 + 4 * p)),
                      (Bytes{colour.blue, colour.green, colour.red, 0}))
                << "position " << p;
        }
        EXPECT_EQ((Bytes(written.begin() + 1060, written.begin() + 1064)), (Bytes{0, 0, 0, 0}));
        // Bottom-up, the file's last row is the frame's first.
        const auto lastRowAt = written.begin() + 1064 + (height > 0 ? 0 : std::ptrdiff_t{width} * (rows - 1));
        EXPECT_EQ(Bytes(lastRowAt, lastRowAt + width), lastRow);
        EXPECT_EQ(std::count(written.begin() + 1064, written.end(), 3), std::ptrdiff_t{width} * (rows - 1) + 724);
    }
}

TEST(Conversion, ConvertingAgainReplacesTheOutput) {
    TempFolder folder;
    const std::string first = folder.Write("a.bmp", test::BuildBitmap(1, 1, {kBlue}));
    const std::string second = folder.Write("b.bmp", test::BuildBitmap(2, 1, {kWhite}));
    ConvertBitmapFile(first, folder.File("out.bam"));
    ConvertBitmapFile(second, folder.File("out.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")).size(), 1066u);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"a.bmp", "b.bmp", "out.bam"}));
}

TEST(Conversion, CreatesTheMissingFoldersOfTheOutput) {
    TempFolder folder;
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(1, 1, {kBlue}));
    const std::string output = folder.File("one/two/three/Out.BAM");
    ConvertBitmapFile(source, output);
    EXPECT_EQ(test::ReadWholeFile(output).size(), 1065u);
}

// The four 24-bit images of the sample suite hold the same pixels behind
// different headers and palettes.
TEST(Conversion, SuiteImagesOfTheSamePixelsGiveTheSameFile) {
    TempFolder folder;
    ConvertBitmapFile(test::SampleFile("g/rgb24.bmp"), folder.File("reference.bam"));
    const Bytes reference = test::ReadWholeFile(folder.File("reference.bam"));
    ASSERT_EQ(reference.size(), 1064u + 127 * 64);
    EXPECT_EQ(reference[24], 127);
    EXPECT_EQ(reference[26], 64);
    for (const char* name : {"g/rgb24pal.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp"}) {
        ConvertBitmapFile(test::SampleFile(name), folder.File("other.bam"));
        EXPECT_EQ(test::ReadWholeFile(folder.File("other.bam")), reference) << name;
    }
}

class FakeDialog : public SourceFileChooser {
public:
    explicit FakeDialog(bool confirms) : confirms_(confirms) {}
    bool Execute() override {
        ++shown;
        return confirms_;
    }
    std::string FileName() const override { return "no such file.bmp"; }
    int shown = 0;

private:
    bool confirms_;
};

TEST(RunConversion, CancelledDialogDoesNothing) {
    FakeDialog dialog(false);
    EXPECT_NO_THROW(RunConversion(dialog));
    EXPECT_EQ(dialog.shown, 1);
}

TEST(RunConversion, ConfirmedDialogConvertsTheChosenFile) {
    FakeDialog dialog(true);
    try {
        RunConversion(dialog);
        FAIL() << "a missing source converted";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 2);
        EXPECT_EQ(MessageForDisplay(error.Message()), "Datei nicht gefunden.");
    }
}

}  // namespace
}  // namespace vorlent
