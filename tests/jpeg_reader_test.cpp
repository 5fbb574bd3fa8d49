// JPEG images come out exactly as Pillow shows them with the same
// libjpeg-turbo: the fixtures in tests/data/jpeg (scripts/draw-jpeg.py
// writes each JPEG with Pillow and Pillow's decode of it beside it as a PNG
// image) cover the codings and colour spaces. Cut-off, damaged and hostile
// files are refused with their own answer, and the command-line converter
// makes a sprite of a photograph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_budget.h"
#include "conversion/readers/jpeg_reader.h"
#include "conversion/readers/reader_choice.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"
#include "platform/raw_file.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

std::string Fixture(const std::string& name) {
    return std::string(VORLENT_JPEG_DIR) + name;
}

// A picture as width, height and its triples, rows from the top.
using Picture = test::DecodedImage;

Picture ReadAll(ByteSource& source) {
    Picture picture = test::DecodeImage(source);
    EXPECT_FALSE(picture.frame.rowsBottomUp);
    return picture;
}

Picture ReadFile(const std::string& path) {
    RawFile file = RawFile::OpenForReading(path);
    return ReadAll(file);
}

Picture ReadBytes(const Bytes& bytes) {
    MemorySource source(bytes.data(), bytes.size());
    return ReadAll(source);
}

class PillowsPixels : public testing::TestWithParam<const char*> {};

TEST_P(PillowsPixels, AreTheReadersPixels) {
    const std::string name = GetParam();
    const Picture pillow = ReadFile(Fixture(name + ".png"));
    const Picture ours = ReadFile(Fixture(name + ".jpg"));
    ASSERT_EQ(ours.frame.width, pillow.frame.width);
    ASSERT_EQ(ours.frame.height, pillow.frame.height);
    ASSERT_EQ(ours.triples.size(), pillow.triples.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < ours.triples.size(); ++i) differing += ours.triples[i] != pillow.triples[i];
    EXPECT_EQ(differing, 0u) << "samples that differ from Pillow's, of " << ours.triples.size();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PillowsPixels,
                         testing::Values("baseline-420", "baseline-422", "baseline-444", "progressive-420",
                                         "progressive-444", "grey", "grey-progressive", "odd-7x5", "one-pixel", "cmyk",
                                         "restart-2"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Where the segment with `marker` starts (its FF), walking the segments
// from the start of the image up to the first scan's data.
std::size_t SegmentAt(const Bytes& jpeg, std::uint8_t marker) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no marker " << int{marker};
    return 0;
}

// Where the first scan's coded data starts.
std::size_t ScanDataAt(const Bytes& jpeg) {
    const std::size_t sos = SegmentAt(jpeg, 0xDA);
    return sos + 2 + (std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
}

Bytes Cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes Inserted(const Bytes& bytes, std::size_t at, const Bytes& inserted) {
    Bytes result = bytes;
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return result;
}

enum class Answer { kCutOff, kDamaged, kTooManyPixels, kRange };

struct JpegRefusal {
    std::string name;
    Bytes file;
    Answer answer;
};

void PrintTo(const JpegRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

std::vector<JpegRefusal> JpegRefusals() {
    const Bytes baseline = test::ReadWholeFile(Fixture("baseline-420.jpg"));
    const Bytes progressive = test::ReadWholeFile(Fixture("progressive-420.jpg"));
    const std::size_t sof = SegmentAt(baseline, 0xC0);
    const std::size_t data = ScanDataAt(baseline);
    const std::size_t middle = data + (baseline.size() - data) / 2;

    Bytes huge = baseline;  // 65000 x 65000 pixels declared in a file of 1 KB
    for (std::size_t field : {sof + 5, sof + 7}) {
        huge[field] = 65000 >> 8;
        huge[field + 1] = 65000 & 0xFF;
    }
    Bytes noWidth = baseline;
    noWidth[sof + 7] = 0;
    noWidth[sof + 8] = 0;
    Bytes twelveBits = baseline;
    twelveBits[sof + 4] = 12;
    Bytes garbage = {0xFF, 0xD8, 0xFF};
    for (int n = 0; n < 200; ++n) garbage.push_back(static_cast<std::uint8_t>(n * 73 + 11));
    return {
        {"OnlyTheSignature", Cut(baseline, 3), Answer::kCutOff},
        {"CutInTheHeader", Cut(baseline, sof + 6), Answer::kCutOff},
        {"CutInTheCodedData", Cut(baseline, middle), Answer::kCutOff},
        // Every pixel there, but not the end marker.
        {"CutBeforeTheEndMarker", Cut(baseline, baseline.size() - 2), Answer::kCutOff},
        {"ProgressiveCutInItsLastScan", Cut(progressive, progressive.size() - 20), Answer::kCutOff},
        {"ProgressiveCutInItsFirstScan", Cut(progressive, ScanDataAt(progressive) + 30), Answer::kCutOff},
        {"GarbageAfterTheStart", garbage, Answer::kDamaged},
        // The library would fill the rest of the segment with grey: a warning.
        {"MarkerInTheCodedData", Inserted(baseline, middle, {0xFF, 0xD3}), Answer::kDamaged},
        // The library would skip them: a warning too.
        {"BytesBeforeTheEndMarker", Inserted(baseline, baseline.size() - 2, Bytes(40, 1)), Answer::kDamaged},
        {"TwelveBitSamples", twelveBits, Answer::kDamaged},
        {"HugeSizeInATinyFile", huge, Answer::kTooManyPixels},
        {"NoWidth", noWidth, Answer::kRange},
    };
}

class RefusedJpeg : public testing::TestWithParam<JpegRefusal> {};

TEST_P(RefusedJpeg, GetsItsAnswer) {
    const JpegRefusal& refusal = GetParam();
    try {
        ReadBytes(refusal.file);
        FAIL() << "read to its end";
    } catch (const EInOutError& error) {
        EXPECT_EQ(refusal.answer, Answer::kCutOff) << error.Cause();
        EXPECT_EQ(error.Code(), io_code::kReadBeyondEnd);
    } catch (const EUnreadableImage& error) {
        const ImageProblem expected =
            refusal.answer == Answer::kTooManyPixels ? ImageProblem::kTooManyPixels : ImageProblem::kDamagedJpeg;
        EXPECT_NE(refusal.answer, Answer::kCutOff) << error.Cause();
        EXPECT_EQ(error.Problem(), expected) << error.Cause();
        // The library's own words, or the budget's.
        EXPECT_NE(error.Cause(), "damaged JPEG data");
    } catch (const ERangeError& error) {
        EXPECT_EQ(refusal.answer, Answer::kRange) << error.Cause();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedJpeg, testing::ValuesIn(JpegRefusals()),
                         [](const testing::TestParamInfo<JpegRefusal>& param) { return param.param.name; });

TEST(JpegReader, TheLibrarysWordsAreTheCause) {
    Bytes twelveBits = test::ReadWholeFile(Fixture("baseline-420.jpg"));
    twelveBits[SegmentAt(twelveBits, 0xC0) + 4] = 12;
    try {
        ReadBytes(twelveBits);
        FAIL() << "read to its end";
    } catch (const EUnreadableImage& error) {
        EXPECT_STREQ(error.what(), "Beschädigtes JPEG-Bild");
        EXPECT_EQ(error.Cause(), "Unsupported JPEG data precision 12");
    }
}

// A progressive grey 8 x 8 image, every sample 128, coded in as many scans
// as a valid progression allows: the average in 14 (its first 13 bits, then
// one bit at a time), then each of the first `coefficients` coefficients
// in 14 more. One Huffman table of one code serves every scan.
Bytes ManyScans(int coefficients) {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    // 8 x 8, one component; then a DC table and an AC table, each of one
    // code of 1 bit: category 0, and the end of the block.
    const Bytes frame = {0xFF, 0xC2, 0x00, 0x0B, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
    jpeg.insert(jpeg.end(), frame.begin(), frame.end());
    for (std::uint8_t table : {0x00, 0x10}) {
        const Bytes head = {0xFF, 0xC4, 0x00, 0x14, table, 1};
        jpeg.insert(jpeg.end(), head.begin(), head.end());
        jpeg.insert(jpeg.end(), 15 + 1, 0);  // no longer codes; the one value 0
    }
    // A scan of coefficients first to first, bits high to low.
    const auto scan = [&](int first, int high, int low) {
        const Bytes head = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00};
        jpeg.insert(jpeg.end(), head.begin(), head.end());
        jpeg.push_back(static_cast<std::uint8_t>(first));
        jpeg.push_back(static_cast<std::uint8_t>(first));
        jpeg.push_back(static_cast<std::uint8_t>(high << 4 | low));
        jpeg.push_back(0x7F);  // the one code (or bit) 0, then ones to the byte's end
    };
    for (int coefficient = 0; coefficient <= coefficients; ++coefficient) {
        scan(coefficient, 0, 13);
        for (int bit = 13; bit > 0; --bit) scan(coefficient, bit, bit - 1);
    }
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

TEST(JpegReader, TakesScansUpToItsLimit) {
    // 14 + 30 x 14 = 434 scans.
    const Picture grey = ReadBytes(ManyScans(30));
    ASSERT_EQ(grey.triples.size(), 8u * 8u * 3u);
    EXPECT_EQ(grey.triples, Bytes(8 * 8 * 3, 128));
    // 14 + 63 x 14 = 896 scans.
    try {
        ReadBytes(ManyScans(63));
        FAIL() << "read to its end";
    } catch (const EUnreadableImage& error) {
        EXPECT_EQ(error.Problem(), ImageProblem::kDamagedJpeg);
        EXPECT_EQ(error.Cause(), "a JPEG image of more than " + std::to_string(kMostJpegScans) + " scans");
    }
}

// A progressive image holds its coefficients for the whole picture: one of
// 65000 x 65000 would take 8 GB for them, in a file just long enough for
// the pixel budget. The library is held to its limit instead.
TEST(JpegReader, AProgressiveImageTakesNoMoreMemoryThanItsLimit) {
    Bytes jpeg = ManyScans(0);
    const std::size_t sof = SegmentAt(jpeg, 0xC2);
    for (std::size_t field : {sof + 5, sof + 7}) {
        jpeg[field] = 65000 >> 8;
        jpeg[field + 1] = 65000 & 0xFF;
    }
    jpeg.resize(static_cast<std::size_t>(std::uint64_t{65000} * 65000 / kPixelsPerFileByte + 1));
    try {
        ReadBytes(jpeg);
        FAIL() << "read to its end";
    } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Cause(),
                  "a JPEG image whose decoding takes more than " + std::to_string(kJpegDecoderMemory >> 20) + " MiB");
    }
}

TEST(JpegReader, IsTakenByItsSignatureAsOneFrame) {
    const Bytes jpeg = test::ReadWholeFile(Fixture("odd-7x5.jpg"));
    MemorySource source(jpeg.data(), jpeg.size());
    const std::unique_ptr<FrameSequence> frames = OpenFrames(source);
    PixelRows* rows = frames->NextFrame();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->Frame().width, 7);
    EXPECT_EQ(rows->Frame().height, 5);
    EXPECT_EQ(rows->NextRows(5).rows, 5u);
    EXPECT_EQ(frames->NextFrame(), nullptr);

    // Two bytes of the start marker are no JPEG yet: too short to be one.
    const Bytes start = {0xFF, 0xD8};
    MemorySource startSource(start.data(), start.size());
    try {
        OpenImage(startSource);
        FAIL() << "opened";
    } catch (const EUnreadableImage& error) {
        EXPECT_EQ(error.Problem(), ImageProblem::kUnknownFormat);
    }
}

// A photograph of more colours than the table: with --exact the rest shows
// green; as it comes, the sprite shows the photograph in its 253 colours.
TEST(JpegReader, ConvertsThroughTheCommandLine) {
    test::TempFolder folder;
    const std::string photo = folder.Write("photo.jpg", test::ReadWholeFile(Fixture("progressive-420.jpg")));
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"--exact", photo}, out, err), kExitColoursLost);
    EXPECT_NE(err.str().find("did not fit in the colour table"), std::string::npos) << err.str();

    std::ostringstream reducedOut, reducedErr;
    const std::string sprite = folder.File("reduced.bam");
    ASSERT_EQ(RunCommandLine({"-o", sprite, photo}, reducedOut, reducedErr), kExitConverted) << reducedErr.str();
    RawFile file = RawFile::OpenForReading(sprite);
    const SpriteFile read = ReadSpriteFile(file);
    ASSERT_EQ(read.frames.size(), 1u);
    const Picture pillow = ReadFile(Fixture("progressive-420.png"));
    EXPECT_EQ(read.frames[0].width, pillow.frame.width);
    EXPECT_EQ(read.frames[0].height, pillow.frame.height);
    std::uint64_t error = 0;
    std::size_t at = 0;
    DecodeSpriteFrame(file, read, 0, [&](const std::uint8_t* row) {
        for (std::size_t x = 0; x < read.frames[0].width; ++x, at += 3) {
            const SpriteColour& colour = read.palette[row[x]];
            error += static_cast<std::uint64_t>(std::abs(colour.blue - pillow.triples[at]) +
                                                std::abs(colour.green - pillow.triples[at + 1]) +
                                                std::abs(colour.red - pillow.triples[at + 2]));
        }
    });
    EXPECT_EQ(at, pillow.triples.size());
    // 253 colours for about a thousand: each sample within a few steps of
    // Pillow's on average, where a picture read wrong (its colours swapped,
    // its rows shifted) would be dozens away.
    EXPECT_LT(error, 8u * pillow.triples.size());
}

}  // namespace
}  // namespace vorlent
