// Sources the conversion must refuse, each with its own message, leaving an
// older output as it was and no file behind: one table of the bitmaps that
// the 24-bit conversion refuses and of the images that the conversion of
// any format refuses.
#include <gtest/gtest.h>

#include <functional>

#include "conversion/core/image_errors.h"
#include "conversion/image_file_conversion.h"
#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "tests/refusal.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::BitmapRecipe;
using test::Bytes;
using test::Put16;
using test::Put32;

Bytes Good2x2() {
    return test::BuildBitmap(2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
}

Bytes Changed(std::function<void(Bytes&)> change) {
    Bytes bytes = Good2x2();
    change(bytes);
    return bytes;
}

using test::Converter;
using test::kNoCode;
using test::Refusal;

const char kNotTrueColour[] = "Keine unkomprimierte 24-Bit-Bitmap";
const char kRange[] = "Fehler bei Bereichsprüfung";
const char kBeyondEnd[] = "Versuch hinter dem Dateiende zu lesen";

// What ConvertBitmapFile refuses.
std::vector<Refusal> BitmapRefusals() {
    const Bytes good = Good2x2();  // 54 + 2 rows of 8 bytes (6 pixel bytes, 2 padding)
    std::vector<Refusal> refusals = {
        {"Empty", {}, kBeyondEnd, 100},
        {"WrongSignature", Changed([](Bytes& b) { b[1] = 'A'; }), kNotTrueColour, kNoCode},
        {"CoreHeader", Changed([](Bytes& b) { Put32(b, 14, 12); }), kNotTrueColour, kNoCode},
        {"InfoHeader39", Changed([](Bytes& b) { Put32(b, 14, 39); }), kNotTrueColour, kNoCode},
        {"OneBit", Changed([](Bytes& b) { Put16(b, 28, 1); }), kNotTrueColour, kNoCode},
        {"FourBits", Changed([](Bytes& b) { Put16(b, 28, 4); }), kNotTrueColour, kNoCode},
        {"EightBits", Changed([](Bytes& b) { Put16(b, 28, 8); }), kNotTrueColour, kNoCode},
        {"SixteenBits", Changed([](Bytes& b) { Put16(b, 28, 16); }), kNotTrueColour, kNoCode},
        {"ThirtyTwoBits", Changed([](Bytes& b) { Put16(b, 28, 32); }), kNotTrueColour, kNoCode},
        {"Compressed", Changed([](Bytes& b) { Put32(b, 30, 4); }), kNotTrueColour, kNoCode},
        {"RunLengthCompressed", Changed([](Bytes& b) { Put32(b, 30, 1); }), kNotTrueColour, kNoCode},
        {"BitFields", Changed([](Bytes& b) { Put32(b, 30, 3); }), kNotTrueColour, kNoCode},
        {"WidthZero", Changed([](Bytes& b) { Put32(b, 18, 0); }), kRange, kNoCode},
        {"WidthNegative", Changed([](Bytes& b) { Put32(b, 18, 0xFFFFFFFE); }), kRange, kNoCode},
        {"WidthTooLarge", Changed([](Bytes& b) { Put32(b, 18, 65536); }), kRange, kNoCode},
        {"WidthLargestPositive", Changed([](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }), kRange, kNoCode},
        {"WidthMostNegative", Changed([](Bytes& b) { Put32(b, 18, 0x80000000); }), kRange, kNoCode},
        {"HeightZero", Changed([](Bytes& b) { Put32(b, 22, 0); }), kRange, kNoCode},
        {"HeightMostNegative", Changed([](Bytes& b) { Put32(b, 22, 0x80000000); }), kRange, kNoCode},
        {"HeightTooLarge", Changed([](Bytes& b) { Put32(b, 22, 65536); }), kRange, kNoCode},
        {"TopDownTooTall", Changed([](Bytes& b) { Put32(b, 22, static_cast<std::uint32_t>(-65536)); }), kRange,
         kNoCode},
        {"PixelOffsetNegative", Changed([](Bytes& b) { Put32(b, 10, 0x80000036); }), "E/A-Fehler 131", 131},
        {"PixelOffsetAtEnd", Changed([](Bytes& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size())); }), kBeyondEnd,
         100},
        {"PixelOffsetBeyondEnd", Changed([](Bytes& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size() + 1000)); }),
         kBeyondEnd, 100},
        {"PixelOffsetLargestPositive", Changed([](Bytes& b) { Put32(b, 10, 0x7FFFFFFF); }), kBeyondEnd, 100},
        // Far enough in that the last row is missing its pixels.
        {"PixelOffsetOneRowIn", Changed([](Bytes& b) { Put32(b, 10, 54 + 8); }), kBeyondEnd, 100},
        {"CutAtFirstRow", Bytes(good.begin(), good.begin() + 54), kBeyondEnd, 100},
        {"CutInsideFirstRow", Bytes(good.begin(), good.begin() + 54 + 5), kBeyondEnd, 100},
        {"CutInsideFirstRowPadding", Bytes(good.begin(), good.begin() + 54 + 7), kBeyondEnd, 100},
        {"CutAtLastRow", Bytes(good.begin(), good.begin() + 54 + 8), kBeyondEnd, 100},
        // One pixel byte short of the point where the file may end.
        {"CutInsideLastRow", Bytes(good.begin(), good.begin() + 54 + 8 + 5), kBeyondEnd, 100},
    };
    // Cut after more than a block of rows has gone to the output: the part
    // written must not survive. Bottom-up, that part is the end of the frame.
    for (const std::int32_t height : {1100, -1100}) {
        const Bytes large = test::BuildBitmap(1024, height, {test::DistinctColour(0)});
        refusals.push_back({height > 0 ? "CutAfterBlocksWereWritten" : "CutAfterBlocksWereWrittenTopDown",
                            Bytes(large.begin(), large.begin() + 54 + 1050 * 1024 * 3), kBeyondEnd, 100});
    }
    // Every length short of a whole header.
    for (std::size_t length = 1; length < 54; ++length) {
        refusals.push_back(
            {"HeaderCutTo" + std::to_string(length), Bytes(good.begin(), good.begin() + length), kBeyondEnd, 100});
    }
    for (Refusal& refusal : refusals) refusal.converter = Converter::kBitmap;
    return refusals;
}

// One table: the bitmaps above, then every image the conversion of any
// format refuses.
std::vector<Refusal> AllRefusals() {
    std::vector<Refusal> refusals = BitmapRefusals();
    for (Refusal& refusal : test::ImageRefusals()) refusals.push_back(std::move(refusal));
    return refusals;
}

class RefusedSource : public ::testing::TestWithParam<Refusal> {};

// A source's failure is the source's: it names no file of its own, so the
// front end names the source.
TEST_P(RefusedSource, FailsWithItsMessageAndLeavesTheOlderOutput) {
    const Refusal& refusal = GetParam();
    const bool bitmapOnly = refusal.converter == Converter::kBitmap;
    test::TempFolder folder;
    const std::string name = bitmapOnly ? "in.bmp" : "in";
    const std::string source = folder.Write(name, refusal.file);
    const Bytes older = {'o', 'l', 'd'};
    const std::string output = folder.Write("out.bam", older);
    try {
        if (bitmapOnly) {
            ConvertBitmapFile(source, output);
        } else {
            ConvertImageFile(source, output);
        }
        FAIL() << "converted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), refusal.message);
        EXPECT_TRUE(error.FileName().empty()) << "blames " << error.FileName();
        const auto* io = dynamic_cast<const EInOutError*>(&error);
        if (refusal.code != test::kAnyCode) {
            EXPECT_EQ(io ? io->Code() : kNoCode, refusal.code);
        }
    }
    EXPECT_EQ(test::ReadWholeFile(output), older);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{name, "out.bam"}));
    EXPECT_EQ(test::ReadWholeFile(source), refusal.file);
}

INSTANTIATE_TEST_SUITE_P(Broken, RefusedSource, ::testing::ValuesIn(AllRefusals()), [](const auto& param) {
    return (param.param.converter == Converter::kBitmap ? "Bitmap24_" : "AnyFormat_") + param.param.name;
});

// The counterpart of the cuts above: the last row's padding may be missing.
TEST(CutBitmap, MayEndRightBeforeTheLastRowPadding) {
    test::TempFolder folder;
    const Bytes good = Good2x2();
    const std::string source = folder.Write("in.bmp", Bytes(good.begin(), good.begin() + 54 + 8 + 6));
    ConvertBitmapFile(source, folder.File("out.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")).size(), 1064u + 4);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"in.bmp", "out.bam"}));
}

TEST(RefusedBitmap, MissingSourceAndMissingFolder) {
    test::TempFolder folder;
    try {
        ConvertBitmapFile(folder.File("absent.bmp"), folder.File("out.bam"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 2);
        EXPECT_EQ(error.Message(), "Datei nicht gefunden");
    }
    try {
        ConvertBitmapFile(folder.File("absent/in.bmp"), folder.File("out.bam"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 3);
        EXPECT_EQ(error.Message(), "Ungültiger Dateiname");
    }
    EXPECT_TRUE(folder.Listing().empty());
}

// A file standing where a folder of the output path should be: the folder
// cannot be created, and the file creation reports the missing folder.
TEST(RefusedBitmap, OutputFolderThatCannotBeCreated) {
    test::TempFolder folder;
    const std::string source = folder.Write("in.bmp", Good2x2());
    folder.Write("blocker", {'x'});
    try {
        ConvertBitmapFile(source, folder.File("blocker/sub/out.bam"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 3);
        EXPECT_EQ(MessageForDisplay(error.Message()), "Ungültiger Dateiname.");
    }
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"blocker", "in.bmp"}));
}

// Every sample besides the four 24-bit ones is refused with a message, and
// none of them leaves a file.
TEST(RefusedBitmap, EverySuiteFileOfAnotherKind) {
    struct Sample {
        const char* file;
        const char* message;
    };
    const std::vector<Sample> samples = {
        {"b/badbitcount.bmp", kNotTrueColour},
        {"b/badbitssize.bmp", kNotTrueColour},
        {"b/baddens1.bmp", kNotTrueColour},
        {"b/baddens2.bmp", kNotTrueColour},
        {"b/badfilesize.bmp", kNotTrueColour},
        {"b/badheadersize.bmp", kNotTrueColour},
        {"b/badpalettesize.bmp", kNotTrueColour},
        {"b/badplanes.bmp", kNotTrueColour},
        {"b/badrle.bmp", kNotTrueColour},
        {"b/badrle4.bmp", kNotTrueColour},
        {"b/badrle4bis.bmp", kNotTrueColour},
        {"b/badrle4ter.bmp", kNotTrueColour},
        {"b/badrlebis.bmp", kNotTrueColour},
        {"b/badrleter.bmp", kNotTrueColour},
        {"b/badwidth.bmp", kNotTrueColour},
        {"b/pal8badindex.bmp", kNotTrueColour},
        {"b/reallybig.bmp", kRange},
        {"b/rgb16-880.bmp", kNotTrueColour},
        {"b/rletopdown.bmp", kNotTrueColour},
        {"b/shortfile.bmp", kNotTrueColour},
        {"x/ba-bm.bmp", kNotTrueColour},
    };
    test::TempFolder folder;
    for (const Sample& sample : samples) {
        try {
            ConvertBitmapFile(test::SampleFile(sample.file), folder.File("out.bam"));
            ADD_FAILURE() << sample.file << " converted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), sample.message) << sample.file;
        }
    }
    for (const char* group : {"g", "q"}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::SampleFile(group))) {
            const std::string name = std::string(group) + "/" + entry.path().filename().u8string();
            if (name == "g/rgb24.bmp" || name == "g/rgb24pal.bmp" || name == "q/rgb24largepal.bmp" ||
                name == "q/rgb24lprof.bmp") {
                continue;
            }
            try {
                ConvertBitmapFile(entry.path().u8string(), folder.File("out.bam"));
                ADD_FAILURE() << name << " converted";
            } catch (const EInvalidBitmap&) {
            } catch (const Exception& error) {
                ADD_FAILURE() << name << ": " << error.Message();
            }
        }
    }
    EXPECT_TRUE(folder.Listing().empty());
}

}  // namespace
}  // namespace vorlent
