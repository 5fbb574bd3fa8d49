// Run-length coded 8- and 4-bit bitmaps: what each kind of run, escape and
// damage decodes to, on bitmaps whose coded bytes are written out here, and
// the suite's samples against their uncompressed twins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/image_file_conversion.h"
#include "conversion/readers/reader_choice.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

constexpr std::uint32_t kPaletteEntries = 12;

PixelTriple EntryColour(std::uint32_t n) {
    return test::PaletteEntryColour(n);
}

Bytes RunLengthBitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& coded) {
    return test::BuildRunLengthBitmap(width, height, bits, coded, kPaletteEntries);
}

// The triples a row of palette indices stands for, rows in file order.
Bytes Triples(const std::vector<std::vector<std::uint8_t>>& rows) {
    Bytes triples;
    for (const auto& row : rows) {
        for (const std::uint8_t index : row) {
            const PixelTriple c = EntryColour(index);
            triples.insert(triples.end(), {c.blue, c.green, c.red});
        }
    }
    return triples;
}

test::DecodedImage Decode(const Bytes& file) {
    MemorySource source(file.data(), file.size());
    return test::DecodeImage(source);
}

TEST(RunLengthBitmap, DecodesEveryKindOfRunAndEscape) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bits;
        Bytes coded;
        std::vector<std::vector<std::uint8_t>> rows;  // file order: the bottom row first
    };
    const Case cases[] = {
        {"Runs8", 4, 2, 8, {3, 5, 1, 7, 0, 0, 2, 1, 2, 2, 0, 1}, {{5, 5, 5, 7}, {1, 1, 2, 2}}},
        // Three indices as they stand and a byte that pads them to a word.
        {"OddAbsolute8", 5, 1, 8, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}, {{1, 2, 3, 4, 4}}},
        {"EvenAbsolute8", 4, 1, 8, {0, 4, 9, 8, 7, 6, 0, 1}, {{9, 8, 7, 6}}},
        // Two pixels to the right and one row on; what is skipped, and
        // what the early end leaves, is index 0.
        {"Delta", 4, 3, 8, {1, 9, 0, 2, 2, 1, 1, 8, 0, 1}, {{9, 0, 0, 0}, {0, 0, 0, 8}, {0, 0, 0, 0}}},
        {"DeltaInTheRow", 4, 1, 8, {1, 3, 0, 2, 2, 0, 1, 4, 0, 0, 0, 1}, {{3, 0, 0, 4}}},
        {"EarlyLineEnd", 3, 2, 8, {1, 4, 0, 0, 3, 6, 0, 1}, {{4, 0, 0}, {6, 6, 6}}},
        {"LineEndThenBitmapEnd", 2, 1, 8, {2, 3, 0, 0, 0, 1}, {{3, 3}}},
        // RLE4: a run alternates the two nibbles, high first.
        {"Runs4", 5, 1, 4, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        // Five nibbles in three bytes, padded to four.
        {"Absolute4", 5, 1, 4, {0, 5, 0x34, 0x56, 0x70, 0, 0, 1}, {{3, 4, 5, 6, 7}}},
        {"Absolute4NoPadding", 4, 1, 4, {0, 4, 0xAB, 0x01, 0, 1}, {{10, 11, 0, 1}}},
        {"Delta4", 3, 2, 4, {0, 2, 1, 1, 2, 0x90, 0, 1}, {{0, 0, 0}, {0, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::DecodedImage image = Decode(RunLengthBitmap(c.width, c.height, c.bits, c.coded));
        EXPECT_EQ(image.frame.width, c.width);
        EXPECT_EQ(image.frame.height, c.height);
        EXPECT_TRUE(image.frame.rowsBottomUp);
        EXPECT_EQ(image.triples, Triples(c.rows));
    }
}

TEST(RunLengthBitmap, DamageIsRefusedWithItsCause) {
    Bytes smallPalette = RunLengthBitmap(2, 1, 8, {2, 5, 0, 1});
    test::Put32(smallPalette, 46, 4);  // entries 0 to 3; the pixel names 5
    Bytes sizeBeyondTheFile = RunLengthBitmap(2, 1, 8, {2, 1, 0, 1});
    test::Put32(sizeBeyondTheFile, 34, 100);
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
        std::string cause;
    };
    const std::string damaged = "Beschädigte Bitmap";
    const Case cases[] = {
        {"RunPastRowEnd", RunLengthBitmap(2, 1, 8, {3, 1, 0, 1}), damaged, "a run goes past the end of row 0"},
        {"RunPastRowEnd4", RunLengthBitmap(3, 1, 4, {4, 0x11, 0, 1}), damaged, "a run goes past the end of row 0"},
        {"AbsolutePastRowEnd", RunLengthBitmap(2, 1, 8, {0, 3, 1, 2, 3, 0, 0, 1}), damaged,
         "an absolute run goes past the end of row 0"},
        {"DeltaBelowThePicture", RunLengthBitmap(2, 2, 8, {0, 2, 0, 2, 0, 1}), damaged,
         "a delta moves beyond the picture in row 0"},
        {"DeltaRightOfThePicture", RunLengthBitmap(2, 2, 8, {0, 0, 0, 2, 3, 0, 0, 1}), damaged,
         "a delta moves beyond the picture in row 1"},
        {"CutShort", RunLengthBitmap(2, 2, 8, {2, 1, 0, 0, 1}), damaged,
         "the run-length data ends before its end-of-bitmap mark"},
        {"NoEndMark", RunLengthBitmap(2, 1, 8, {2, 1, 0, 0}), damaged,
         "the run-length data ends before its end-of-bitmap mark"},
        {"RowsBeyondTheLast", RunLengthBitmap(2, 1, 8, {2, 1, 0, 0, 2, 1, 0, 1}), damaged,
         "run-length data goes beyond the last row"},
        {"TopDown", RunLengthBitmap(2, -1, 8, {2, 1, 0, 1}), damaged, "a run-length coded bitmap cannot be top-down"},
        {"IndexBeyondPalette", smallPalette, damaged, "a pixel names a colour beyond the palette"},
        {"DataSizeBeyondTheFile", sizeBeyondTheFile, "Versuch hinter dem Dateiende zu lesen", "the file is cut off"},
        {"Rle8At4Bits",
         [] {
             Bytes file = RunLengthBitmap(2, 1, 4, {2, 1, 0, 1});
             test::Put32(file, 30, 1);
             return file;
         }(),
         "Nicht unterstützte Art von Bitmap", "compression RLE8 at 4 bits per pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
            EXPECT_EQ(error.Cause(), c.cause);
        }
    }
}

// The suite's coded samples show the same picture as their uncompressed
// twins; its broken ones are refused as damaged.
TEST(RunLengthBitmap, SuiteSamples) {
    for (const auto& pair :
         {std::make_pair("g/pal8rle.bmp", "g/pal8.bmp"), std::make_pair("g/pal4rle.bmp", "g/pal4.bmp")}) {
        SCOPED_TRACE(pair.first);
        const test::DecodedImage coded = Decode(test::ReadWholeFile(test::SampleFile(pair.first)));
        const test::DecodedImage plain = Decode(test::ReadWholeFile(test::SampleFile(pair.second)));
        EXPECT_EQ(coded.frame.width, plain.frame.width);
        EXPECT_EQ(coded.frame.height, plain.frame.height);
        EXPECT_EQ(coded.triples, plain.triples);
        // A conversion takes the coded rows as palette entries, not triples.
        test::TempFolder folder;
        ConvertImageFile(test::SampleFile(pair.first), folder.File("coded.bam"));
        ConvertImageFile(test::SampleFile(pair.second), folder.File("plain.bam"));
        EXPECT_EQ(test::ReadWholeFile(folder.File("coded.bam")), test::ReadWholeFile(folder.File("plain.bam")));
    }
    for (const char* broken : {"b/badrle.bmp", "b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp",
                               "b/badrlebis.bmp", "b/badrleter.bmp", "b/rletopdown.bmp"}) {
        SCOPED_TRACE(broken);
        try {
            Decode(test::ReadWholeFile(test::SampleFile(broken)));
            ADD_FAILURE() << "decoded";
        } catch (const EUnreadableImage& error) {
            EXPECT_EQ(error.Problem(), ImageProblem::kDamagedBitmap) << error.Cause();
        }
    }
}

}  // namespace
}  // namespace vorlent
