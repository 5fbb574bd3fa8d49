// Sprite files read back: what the converter wrote comes back as the
// picture it was made from, hand-made files of the layout decode by its
// rules, and broken ones are refused with their message.
#include <gtest/gtest.h>

#include <spng.h>
#include <filesystem>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/sprite_info.h"
#include "conversion/image_file_conversion.h"
#include "conversion/sprite/sprite_png.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/memory_sink.h"
#include "platform/memory_source.h"
#include "platform/raw_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/sprite_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

// A pixel as the picture shows it: transparent, or a colour.
struct Shown {
    bool transparent = false;
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Shown& a, const Shown& b) {
        return a.transparent == b.transparent &&
               (a.transparent || (a.red == b.red && a.green == b.green && a.blue == b.blue));
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    if (s.transparent) return out << "transparent";
    return out << int(s.red) << "," << int(s.green) << "," << int(s.blue);
}

using Picture = std::vector<std::vector<Shown>>;  // rows from the top

Picture ReadBack(ByteSource& source, std::size_t frame = 0) {
    const SpriteFile sprite = ReadSpriteFile(source);
    Picture picture;
    DecodeSpriteFrame(source, sprite, frame, [&](const std::uint8_t* row) {
        std::vector<Shown> shown;
        for (std::uint16_t x = 0; x < sprite.frames[frame].width; ++x) {
            const SpriteColour& c = sprite.palette[row[x]];
            shown.push_back({int(row[x]) == sprite.transparentIndex, c.red, c.green, c.blue});
        }
        picture.push_back(shown);
    });
    return picture;
}

Shown Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {false, red, green, blue};
}

// Every source a user converts comes back pixel for pixel: bottom-up and
// top-down bitmaps, a PNG with transparent pixels, each with row padding.
TEST(SpriteReader, ConvertedPicturesComeBackPixelForPixel) {
    const auto colour = [](std::uint32_t x, std::uint32_t y) { return test::DistinctColour(7 * y + x); };
    // The picture every source below shows, top row first: 3 x 2, one pixel
    // transparent where the source can say so.
    const Picture expected = [&] {
        Picture p(2);
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 3; ++x) {
                const PixelTriple t = colour(x, y);
                p[y].push_back(Opaque(t.red, t.green, t.blue));
            }
        }
        return p;
    }();
    Picture withHole = expected;
    withHole[1][2] = Shown{true};

    test::BitmapRecipe bottomUp{3, 2, {}};
    bottomUp.rows = {{colour(0, 1), colour(1, 1), colour(2, 1)}, {colour(0, 0), colour(1, 0), colour(2, 0)}};
    test::BitmapRecipe topDown{3, -2, {}};
    topDown.rows = {{colour(0, 0), colour(1, 0), colour(2, 0)}, {colour(0, 1), colour(1, 1), colour(2, 1)}};
    test::PngRecipe png;
    png.width = 3;
    png.height = 2;
    png.samples = [&](std::uint32_t x, std::uint32_t y) {
        const PixelTriple t = colour(x, y);
        return std::vector<std::uint32_t>{t.red, t.green, t.blue, (x == 2 && y == 1) ? 0u : 255u};
    };
    struct Case {
        const char* name;
        Bytes source;
        Picture picture;
    };
    const Case cases[] = {
        {"pic.bmp", test::BuildBitmap(bottomUp), expected},
        {"top-down.bmp", test::BuildBitmap(topDown), expected},
        {"hole.png", test::BuildPng(png), withHole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string source = folder.Write(c.name, c.source);
        ConvertImageFile(source, folder.File("out.bam"));
        RawFile sprite = RawFile::OpenForReading(folder.File("out.bam"));
        EXPECT_EQ(ReadBack(sprite), c.picture);
    }
}

// A file of the layout as another program may write it: two frames, one
// run-length coded with index 5 (runs across a row's end and, at the very
// end of the file, one that fills the last row, so the data is shorter
// than the frame's pixels), one stored as it is, two cycles through a
// lookup table whose second cycle starts past its first entry.
Bytes HandMadeSprite() {
    Bytes b(24);
    std::copy_n("BAM V1  ", 8, b.begin());
    test::Put16(b, 8, 2);  // frames
    b[10] = 2;             // cycles
    b[11] = 5;             // compressed colour index
    test::Put32(b, 12, 24);
    const std::size_t palette = 24 + 2 * 12 + 2 * 4;
    test::Put32(b, 16, static_cast<std::uint32_t>(palette));
    const std::size_t lookup = palette + 1024;
    test::Put32(b, 20, static_cast<std::uint32_t>(lookup));
    const std::size_t stored = lookup + 6;
    const std::size_t coded = stored + 4;
    // Frame 0: 3 x 3, coded; frame 1: 2 x 2, stored, centre (-1, 7).
    Bytes frames(24);
    test::Put16(frames, 0, 3);
    test::Put16(frames, 2, 3);
    test::Put32(frames, 8, static_cast<std::uint32_t>(coded));
    test::Put16(frames, 12, 2);
    test::Put16(frames, 14, 2);
    test::Put16(frames, 16, 0xFFFF);
    test::Put16(frames, 18, 7);
    test::Put32(frames, 20, static_cast<std::uint32_t>(stored) | 0x80000000u);
    b.insert(b.end(), frames.begin(), frames.end());
    // Cycle 0 shows frames 1, 0; cycle 1 shows frame 0.
    b.insert(b.end(), {2, 0, 0, 0, 1, 0, 2, 0});
    for (int v = 0; v < 256; ++v)
        b.insert(b.end(), {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(1 + v / 2), 0});
    b[palette + 4 * 9 + 0] = 0;  // index 9 pure green, after none
    b[palette + 4 * 9 + 1] = 255;
    b[palette + 4 * 9 + 2] = 0;
    b.insert(b.end(), {1, 0, 0, 0, 0, 0});
    b.insert(b.end(), {5, 7, 5, 9});  // stored: index 5 is no run here
    // 7, then a run of three 5s across the row's end, 9, and a run of four
    // 5s: nine pixels from six bytes.
    b.insert(b.end(), {7, 5, 2, 9, 5, 3});
    return b;
}

TEST(SpriteReader, HandMadeFilesDecodeByTheLayoutsRules) {
    const Bytes bytes = HandMadeSprite();
    MemorySource source(bytes.data(), bytes.size());
    const SpriteFile sprite = ReadSpriteFile(source);
    ASSERT_EQ(sprite.frames.size(), 2u);
    EXPECT_EQ(sprite.frames[1].centreX, -1);
    EXPECT_EQ(sprite.frames[1].centreY, 7);
    EXPECT_TRUE(sprite.frames[0].runLengthCoded);
    EXPECT_FALSE(sprite.frames[1].runLengthCoded);
    EXPECT_EQ(sprite.lookup, (std::vector<std::uint16_t>{1, 0, 0}));
    EXPECT_EQ(sprite.transparentIndex, 9);

    const auto rows = [&](std::size_t frame) {
        std::vector<std::vector<int>> all;
        DecodeSpriteFrame(source, sprite, frame,
                          [&](const std::uint8_t* row) { all.emplace_back(row, row + sprite.frames[frame].width); });
        return all;
    };
    EXPECT_EQ(rows(0), (std::vector<std::vector<int>>{{7, 5, 5}, {5, 9, 5}, {5, 5, 5}}));
    EXPECT_EQ(rows(1), (std::vector<std::vector<int>>{{5, 7}, {5, 9}}));
}

TEST(SpriteReader, BrokenFilesAreRefused) {
    const Bytes good = HandMadeSprite();
    const auto changed = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    const std::string notASprite = "Keine Sprite-Datei im Format BAM V1";
    const std::string damaged = "Beschädigte Sprite-Datei";
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"Empty", {}, notASprite},
        {"ShorterThanItsHead", Bytes(good.begin(), good.begin() + 23), notASprite},
        {"OtherSignature", changed([](Bytes& b) { b[3] = 'C'; }), notASprite},
        {"OtherVersion", changed([](Bytes& b) { b[5] = '2'; }), notASprite},
        {"FrameEntriesBeyondTheEnd", changed([](Bytes& b) { test::Put32(b, 12, 0x7FFFFFF0); }), damaged},
        {"PaletteCutShort", changed([&](Bytes& b) { test::Put32(b, 16, static_cast<std::uint32_t>(b.size() - 1000)); }),
         damaged},
        {"LookupNamesAMissingFrame", changed([](Bytes& b) { b[24 + 24 + 8 + 1024] = 2; }), damaged},
        {"LookupBeyondTheEnd", changed([](Bytes& b) { test::Put16(b, 24 + 24 + 6, 0xFFFF); }), damaged},
        {"RunBeyondTheFrame", changed([](Bytes& b) { b[b.size() - 1] = 4; }), damaged},
        {"DataEndsEarly", Bytes(good.begin(), good.end() - 1), damaged},
        {"DataBeyondTheEnd", changed([](Bytes& b) { test::Put32(b, 32, 0x7FFFFFFF); }), damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.bytes.data(), c.bytes.size());
        try {
            const SpriteFile sprite = ReadSpriteFile(source);
            for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
                DecodeSpriteFrame(source, sprite, f, [](const std::uint8_t*) {});
            }
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A sprite converted to PNG and that PNG converted again gives the same
// picture, and for a PNG source the same sprite, byte for byte: the table
// fills in the same order. A sprite of several frames gives a PNG each.
TEST(SpriteReader, SpritesBecomePngImagesThatConvertBackToThemselves) {
    test::TempFolder folder;
    test::PngRecipe recipe;
    recipe.width = 5;
    recipe.height = 3;
    recipe.samples = [](std::uint32_t x, std::uint32_t y) {
        const PixelTriple t = test::DistinctColour(x * y);
        return std::vector<std::uint32_t>{t.red, t.green, t.blue, x == y ? 0u : 255u};
    };
    const std::string source = folder.Write("pic.png", test::BuildPng(recipe));
    ConvertImageFile(source, folder.File("first.bam"));
    ConvertSpriteToPng(folder.File("first.bam"), folder.File("back.png"));
    ConvertImageFile(folder.File("back.png"), folder.File("second.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("second.bam")), test::ReadWholeFile(folder.File("first.bam")));
    RawFile second = RawFile::OpenForReading(folder.File("second.bam"));
    const Picture picture = ReadBack(second);
    ASSERT_EQ(picture.size(), 3u);
    EXPECT_TRUE(picture[1][1].transparent);
    EXPECT_EQ(picture[1][2],
              Opaque(test::DistinctColour(2).red, test::DistinctColour(2).green, test::DistinctColour(2).blue));

    const std::string handMade = folder.Write("two.bam", HandMadeSprite());
    const std::vector<std::string> frames = ConvertSpriteToPictures(handMade, folder.File("two.frames")).written;
    ASSERT_EQ(frames, (std::vector<std::string>{InFolder(folder.File("two.frames"), "two-0.png"),
                                                InFolder(folder.File("two.frames"), "two-1.png")}));
    const Bytes bytes = HandMadeSprite();
    for (std::size_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        MemorySource original(bytes.data(), bytes.size());
        ConvertImageFile(frames[f], folder.File("again.bam"));
        RawFile again = RawFile::OpenForReading(folder.File("again.bam"));
        EXPECT_EQ(ReadBack(again), ReadBack(original, f));
    }
}

TEST(SpriteReader, InfoDescribesFramesCyclesAndColours) {
    test::TempFolder folder;
    const PixelTriple red{0x00, 0x00, 0xFF};
    const std::string source = folder.Write("pic.bmp", test::BuildBitmap(3, 1, {test::kGreen, red, red}));
    ConvertImageFile(source, folder.File("pic.bam"));
    const std::string broken = folder.Write("broken.bam", {'B', 'A', 'M', ' '});
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"--info", "--verbose", folder.File("pic.bam"), broken}, out, err), kExitSomeFailed);
    EXPECT_EQ(out.str(), folder.File("pic.bam") +
                             ": sprite file, BAM V1, 1 frame, 1 cycle\n"
                             "  frame 0: 3 x 1, centre 0, 0, run-length coded\n"
                             "  cycle 0: frames 0\n"
                             "  palette indices the frames use (index: colour, pixels):\n"
                             "    1: #00FF00, 1 pixel (transparent)\n"
                             "    3: #FF0000, 2 pixels\n"
                             "  2 indices of 256 used\n");
    EXPECT_EQ(err.str(), broken + ": not a BAM V1 sprite file\n");

    // Without --verbose, one line counts the colours in place of the list,
    // which for a photograph's sprite runs to 253 lines.
    std::ostringstream shortOut, shortErr;
    EXPECT_EQ(RunCommandLine({"--info", folder.File("pic.bam")}, shortOut, shortErr), kExitConverted);
    EXPECT_EQ(shortOut.str(), folder.File("pic.bam") +
                                  ": sprite file, BAM V1, 1 frame, 1 cycle\n"
                                  "  frame 0: 3 x 1, centre 0, 0, run-length coded\n"
                                  "  cycle 0: frames 0\n"
                                  "  2 colours used in 3 pixels (1 transparent); --verbose lists them\n");
    EXPECT_EQ(shortErr.str(), "");

    // Each cycle lists its own stretch of the lookup table, wherever it
    // starts.
    const std::string handMade = folder.Write("two.bam", HandMadeSprite());
    std::ostringstream described;
    DescribeSpriteFile(handMade, described, InfoDetail::kEveryColour);
    EXPECT_EQ(described.str(), handMade +
                                   ": sprite file, BAM V1, 2 frames, 2 cycles\n"
                                   "  frame 0: 3 x 3, centre 0, 0, run-length coded, shared: shown 2 times\n"
                                   "  frame 1: 2 x 2, centre -1, 7, stored as it is\n"
                                   "  cycle 0: frames 1 0\n"
                                   "  cycle 1: frames 0\n"
                                   "  palette indices the frames use (index: colour, pixels):\n"
                                   "    5: #03FA05, 9 pixels\n"
                                   "    7: #04F807, 2 pixels\n"
                                   "    9: #00FF00, 2 pixels (transparent)\n"
                                   "  3 indices of 256 used\n");
    std::ostringstream counted;
    DescribeSpriteFile(handMade, counted, InfoDetail::kShort);
    const std::string countedText = counted.str();
    EXPECT_EQ(countedText.substr(countedText.find("  cycle 1")),
              "  cycle 1: frames 0\n"
              "  3 colours used in 13 pixels (2 transparent); --verbose lists them\n");
}

// A frame's PNG image, decoded by the PNG library itself: every pixel shows
// its palette entry's colour, fully opaque, but the sprite's transparent
// entry, which is fully transparent.
TEST(SpriteReader, PngFramesShowTheTransparentEntryTransparent) {
    const Bytes bytes = HandMadeSprite();
    MemorySource source(bytes.data(), bytes.size());
    const SpriteFile sprite = ReadSpriteFile(source);
    ASSERT_EQ(sprite.transparentIndex, 9);
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        SCOPED_TRACE(f);
        std::vector<std::uint8_t> indices;
        DecodeSpriteFrame(source, sprite, f, [&](const std::uint8_t* row) {
            indices.insert(indices.end(), row, row + sprite.frames[f].width);
        });
        MemorySink png;
        WriteSpriteFrameAsPng(source, sprite, f, png);

        const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
        ASSERT_TRUE(context);
        ASSERT_EQ(spng_set_png_buffer(context.get(), png.Bytes().data(), png.Bytes().size()), 0);
        std::size_t size = 0;
        ASSERT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size), 0);
        ASSERT_EQ(size, indices.size() * 4);
        std::vector<std::uint8_t> rgba(size);
        ASSERT_EQ(spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
        for (std::size_t p = 0; p < indices.size(); ++p) {
            const SpriteColour& c = sprite.palette[indices[p]];
            const std::uint8_t alpha = indices[p] == sprite.transparentIndex ? 0 : 255;
            EXPECT_EQ(Bytes(rgba.begin() + 4 * p, rgba.begin() + 4 * p + 4), (Bytes{c.red, c.green, c.blue, alpha}))
                << "pixel " << p << ", index " << int(indices[p]);
        }
    }
}

// Named as a source, a sprite file becomes a folder of PNG images beside
// it, in a run with pictures going the other way.
TEST(SpriteReader, TheCommandLineTurnsSpritesIntoPngImages) {
    test::TempFolder folder;
    const std::string picture = folder.Write("pic.bmp", test::BuildBitmap(3, 1, {test::kGreen, {1, 2, 3}}));
    const std::string sprite = folder.Write("two.bam", HandMadeSprite());
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({picture, sprite}, out, err), kExitConverted) << err.str();
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"pic.bam", "pic.bmp", "two.bam", "two.frames"}));
    for (const char* frame : {"two.frames/two-0.png", "two.frames/two-1.png"}) {
        EXPECT_FALSE(test::ReadWholeFile(folder.File(frame)).empty()) << frame;
    }
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCommandLine({"-o", folder.File("back.png"), folder.File("pic.bam")}, out2, err2), kExitConverted);
    ConvertImageFile(folder.File("back.png"), folder.File("again.bam"));
    EXPECT_EQ(test::ReadWholeFile(folder.File("again.bam")), test::ReadWholeFile(folder.File("pic.bam")));

    // A sprite without a frame that has pixels has no picture to show: it
    // makes nothing, so it fails, and the other sources still convert.
    Bytes empty(24);
    std::copy_n("BAM V1  ", 8, empty.begin());
    test::Put32(empty, 12, 24);
    test::Put32(empty, 16, 24);
    test::Put32(empty, 20, 24 + 1024);
    empty.resize(24 + 1024);
    const std::string none = folder.Write("none.bam", empty);
    test::SpriteRecipe blankFrames;
    blankFrames.frames = {{0, 0, 0, 0, false, {}, -1}, {0, 0, 3, 4, false, {}, -1}};
    blankFrames.cycles = {{0, 1}};
    const std::string blank = folder.Write("blank.bam", test::BuildSprite(blankFrames));
    struct NothingMade {
        std::string source;
        const char* cause;
    };
    for (const NothingMade& c : {NothingMade{none, "it has no frame; nothing written"},
                                 NothingMade{blank, "none of its 2 frames has pixels; nothing written"}}) {
        SCOPED_TRACE(c.source);
        const std::string later = folder.Write("later.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
        std::ostringstream out3, err3;
        EXPECT_EQ(RunCommandLine({c.source, later}, out3, err3), kExitSomeFailed);
        EXPECT_EQ(err3.str(), c.source + ": the sprite file has no frame with pixels (" + c.cause + ")\n");
        EXPECT_EQ(out3.str(), "vorlent-convert: 2 sources: 1 converted (0 with warnings), 1 failed\n");
        EXPECT_FALSE(std::filesystem::exists(WithExtension(c.source, ".frames", LeadingDot::kStartsName)));
        EXPECT_TRUE(std::filesystem::exists(folder.File("later.bam")));
        std::filesystem::remove(folder.File("later.bam"));
    }

    // The sprite's palette is its colours: a reduction asked for does
    // nothing to its pictures, and each sprite says so once.
    const std::string black = folder.Write("black.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    std::ostringstream out5, err5;
    EXPECT_EQ(RunCommandLine({"--dither", "-d", folder.File("reduced"), sprite, black}, out5, err5), kExitConverted);
    EXPECT_EQ(err5.str(), sprite + ": warning: --dither has no effect on a sprite file taken apart into pictures\n");
    EXPECT_EQ(out5.str(), "vorlent-convert: 2 sources: 2 converted (1 with warnings), 0 failed\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("reduced/two.frames/two-0.png")),
              test::ReadWholeFile(folder.File("two.frames/two-0.png")));

    // One PNG image named with -o holds one frame: a sprite of none, or of
    // more, is refused before anything is written.
    struct Case {
        std::string source;
        const char* frames;
    };
    const Case refused[] = {{none, "0 frames"}, {sprite, "2 frames"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.frames);
        std::ostringstream out4, err4;
        EXPECT_EQ(RunCommandLine({"-o", folder.File("one.png"), c.source}, out4, err4), kExitSomeFailed);
        EXPECT_EQ(err4.str(), c.source + ": permission denied (the sprite has " + c.frames +
                                  ", whose pictures need a folder: name one with -o without \".png\", or none)\n");
        EXPECT_FALSE(std::filesystem::exists(folder.File("one.png")));
    }
}

}  // namespace
}  // namespace vorlent
