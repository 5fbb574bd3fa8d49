// What becomes of partly transparent pixels: kept in full colour with a
// warning by default, made transparent below --alpha-threshold, blended
// over the colour of --matte; the same for every reader of pixels with
// alpha, for --reduce, --frames and descriptions, and nothing changes for
// a GIF, whose pixels are transparent or opaque.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/memory_source.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

// A pixel as a reader of the sprite shows it: 0xRRGGBB, or kClear where
// it is transparent (place 0).
constexpr std::uint32_t kClear = 0xFFFFFFFFu;

// The ramp every source holds: one colour, (200, 100, 40), at these alphas,
// in one row. Nine pixels, so that a reader that takes four at a time has
// one left over.
constexpr std::uint8_t kRampAlpha[] = {0, 1, 64, 127, 128, 200, 254, 255, 100};
constexpr std::uint32_t kRampWidth = sizeof kRampAlpha;
constexpr std::uint32_t kRed = 200, kGreen = 100, kBlue = 40;
constexpr std::uint32_t kPartlyTransparent = 7;

Bytes RgbaRamp() {
    test::PngRecipe recipe;
    recipe.width = kRampWidth;
    recipe.height = 1;
    recipe.samples = [](std::uint32_t x, std::uint32_t) {
        return std::vector<std::uint32_t>{kRed, kGreen, kBlue, kRampAlpha[x]};
    };
    return test::BuildPng(recipe);
}

// The ramp as a palette image: each entry's alpha from tRNS.
Bytes PaletteRamp() {
    test::PngRecipe recipe;
    recipe.width = kRampWidth;
    recipe.height = 1;
    recipe.colourType = 3;
    for (const std::uint8_t alpha : kRampAlpha) {
        recipe.palette.insert(recipe.palette.end(), {kRed, kGreen, kBlue});
        recipe.transparency.push_back(alpha);
    }
    recipe.samples = [](std::uint32_t x, std::uint32_t) { return std::vector<std::uint32_t>{x}; };
    return test::BuildPng(recipe);
}

// The ramp as a 32-bit bitmap with an alpha mask (a 56-byte header):
// `masks` red, green, blue, alpha.
Bytes BitmapRamp(const std::uint32_t (&masks)[4]) {
    test::DepthBitmapRecipe recipe;
    recipe.width = kRampWidth;
    recipe.height = 1;
    recipe.bitsPerPixel = 32;
    recipe.infoHeaderSize = 56;
    recipe.compression = 3;
    std::vector<std::uint32_t> row;
    const auto place = [](std::uint32_t value, std::uint32_t mask) {
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        return value << shift;
    };
    for (const std::uint8_t alpha : kRampAlpha) {
        row.push_back(place(kRed, masks[0]) | place(kGreen, masks[1]) | place(kBlue, masks[2]) |
                      place(alpha, masks[3]));
    }
    for (int m = 0; m < 4; ++m) recipe.masks[m] = masks[m];
    recipe.rows = {row};
    return test::BuildDepthBitmap(recipe);
}

// Blue, green, red, alpha: the layout the bitmap reader takes four pixels
// at a time.
Bytes BgraBitmapRamp() {
    return BitmapRamp({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000u});
}

// Red, green, blue, alpha from the top byte down: read through the masks.
Bytes RgbaBitmapRamp() {
    return BitmapRamp({0xFF000000u, 0x00FF0000, 0x0000FF00, 0x000000FF});
}

// Every frame of the sprite file, each pixel as a reader shows it.
std::vector<std::vector<std::uint32_t>> ShownFrames(const Bytes& file) {
    MemorySource source(file.data(), file.size());
    const SpriteFile sprite = ReadSpriteFile(source);
    std::vector<std::vector<std::uint32_t>> frames;
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        std::vector<std::uint32_t> pixels;
        DecodeSpriteFrame(source, sprite, f, [&](const std::uint8_t* row) {
            for (std::size_t x = 0; x < sprite.frames[f].width; ++x) {
                const SpriteColour& c = sprite.palette[row[x]];
                pixels.push_back(row[x] == sprite.transparentIndex
                                     ? kClear
                                     : std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
            }
        });
        frames.push_back(pixels);
    }
    return frames;
}

struct Converted {
    int status = 0;
    std::string err;
    std::vector<std::vector<std::uint32_t>> frames;
};

// Runs vorlent-convert with `arguments`, writing to `output` in `folder`.
Converted Convert(const test::TempFolder& folder, std::vector<std::string> arguments,
                  const std::string& output = "out.bam") {
    arguments.insert(arguments.begin(), {"-o", folder.File(output)});
    std::ostringstream out, err;
    Converted converted;
    converted.status = RunCommandLine(arguments, out, err);
    converted.err = err.str();
    if (converted.status == kExitConverted) converted.frames = ShownFrames(test::ReadWholeFile(folder.File(output)));
    return converted;
}

std::string PartlyTransparentWarning(const std::string& source, const std::string& target) {
    return source + ": warning: " + std::to_string(kPartlyTransparent) +
           " partly transparent pixels keep their full colour in " + target +
           "; --matte COLOUR blends them, --alpha-threshold N chooses where they turn transparent\n";
}

// Each pixel of the ramp as the options decide it. (200, 100, 40) is
// 0xC86428; a blend is (c * a + m * (255 - a)) / 255, rounded: over 204060
// at alpha 1 that is (32.7, 64.1, 95.8), so 0x214060.
struct RampCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::uint32_t> shown;
};

const std::vector<RampCase>& RampCases() {
    static const std::vector<RampCase> cases = {
        {"NoOption", {}, {kClear, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428}},
        {"ThresholdOneIsThePlainRuleWithoutTheWarning",
         {"--alpha-threshold", "1"},
         {kClear, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428}},
        {"ThresholdTwo",
         {"--alpha-threshold", "2"},
         {kClear, kClear, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428, 0xC86428}},
        {"ThresholdHalf",
         {"--alpha-threshold", "128"},
         {kClear, kClear, kClear, kClear, 0xC86428, 0xC86428, 0xC86428, 0xC86428, kClear}},
        {"ThresholdFull",
         {"--alpha-threshold", "255"},
         {kClear, kClear, kClear, kClear, kClear, kClear, kClear, 0xC86428, kClear}},
        {"Matte",
         {"--matte", "204060"},
         {kClear, 0x214060, 0x4A4952, 0x745244, 0x745244, 0xA45C34, 0xC76428, 0xC86428, 0x624E4A}},
        {"MatteByName",
         {"--matte", "white"},
         {kClear, 0xFFFEFE, 0xF1D8C9, 0xE4B294, 0xE3B193, 0xD48556, 0xC86529, 0xC86428, 0xE9C2AB}},
        {"MatteAndThreshold",
         {"--alpha-threshold", "128", "--matte", "#FfFfFf"},
         {kClear, kClear, kClear, kClear, 0xE3B193, 0xD48556, 0xC86529, 0xC86428, kClear}},
    };
    return cases;
}

// Every reader of pixels with alpha decides them alike, and the warning of
// partly transparent pixels comes only where no option decided them.
TEST(AlphaRule, EveryReaderDecidesTheRampAsAsked) {
    struct Source {
        const char* name;
        Bytes picture;
    };
    const Source sources[] = {
        {"rgba.png", RgbaRamp()},
        {"palette.png", PaletteRamp()},
        {"bgra.bmp", BgraBitmapRamp()},
        {"masks.bmp", RgbaBitmapRamp()},
    };
    for (const Source& s : sources) {
        for (const RampCase& c : RampCases()) {
            test::TempFolder folder;
            const std::string source = folder.Write(s.name, s.picture);
            std::vector<std::string> arguments = c.options;
            arguments.push_back(source);
            const Converted run = Convert(folder, arguments);
            ASSERT_EQ(run.status, kExitConverted) << s.name << " " << c.name << ": " << run.err;
            ASSERT_EQ(run.frames.size(), 1u) << s.name << " " << c.name;
            EXPECT_EQ(run.frames[0], c.shown) << s.name << " " << c.name;
            EXPECT_EQ(run.err, c.options.empty() ? PartlyTransparentWarning(source, folder.File("out.bam")) : "")
                << s.name << " " << c.name;
        }
    }

    // Nor does the summary of a run count them as warned of.
    test::TempFolder folder;
    std::vector<std::string> all;
    for (const Source& s : sources) all.push_back(folder.Write(s.name, s.picture));
    for (const bool decided : {false, true}) {
        std::vector<std::string> arguments = {"-d", folder.File(decided ? "decided" : "plain")};
        if (decided) arguments.insert(arguments.end(), {"--alpha-threshold", "1"});
        arguments.insert(arguments.end(), all.begin(), all.end());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(arguments, out, err), kExitConverted) << err.str();
        EXPECT_EQ(out.str(), decided ? "vorlent-convert: 4 sources: 4 converted (0 with warnings), 0 failed\n"
                                     : "vorlent-convert: 4 sources: 4 converted (4 with warnings), 0 failed\n");
    }
}

// --reduce chooses its colours from the decided pixels: where they fit it
// writes them exactly, and where they do not, the partly transparent
// pixels take a colour near their blend, or place 0 below the threshold.
TEST(AlphaRule, ReductionSeesTheDecidedPixels) {
    for (const RampCase& c : RampCases()) {
        test::TempFolder folder;
        const std::string source = folder.Write("ramp.png", RgbaRamp());
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--reduce", source});
        const Converted run = Convert(folder, arguments);
        ASSERT_EQ(run.status, kExitConverted) << c.name << ": " << run.err;
        EXPECT_EQ(run.frames.at(0), c.shown) << c.name;
    }

    // 256 opaque colours in the upper rows (blue 128), more than the table
    // holds; in the lower ones red (255, 0, 0) at alpha 128, over black
    // (128, 0, 0).
    test::PngRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.samples = [](std::uint32_t x, std::uint32_t y) -> std::vector<std::uint32_t> {
        if (y < 8) return {x * 8, y * 32, 128, 255};
        return {255, 0, 0, 128};
    };
    const Bytes picture = test::BuildPng(recipe);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::uint32_t red;  // the red the lower rows show, or kClear
    };
    const Case cases[] = {
        {"KeptInFullColour", {}, 255},
        {"Blended", {"--matte", "black"}, 128},
        {"BelowTheThreshold", {"--alpha-threshold", "129", "--matte", "black"}, kClear},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string source = folder.Write("many.png", picture);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--reduce", source});
        const Converted run = Convert(folder, arguments);
        ASSERT_EQ(run.status, kExitConverted) << c.name << ": " << run.err;
        const std::vector<std::uint32_t>& shown = run.frames.at(0);
        for (std::size_t at = 8 * 32; at < shown.size(); ++at) {
            if (c.red == kClear) {
                ASSERT_EQ(shown[at], kClear) << c.name << " pixel " << at;
                continue;
            }
            ASSERT_NE(shown[at], kClear) << c.name << " pixel " << at;
            const int red = static_cast<int>(shown[at] >> 16);
            EXPECT_LE(std::abs(red - static_cast<int>(c.red)), 8) << c.name << " pixel " << at;
            EXPECT_LE(shown[at] >> 8 & 0xFF, 8u) << c.name << " pixel " << at;
            EXPECT_LE(shown[at] & 0xFF, 8u) << c.name << " pixel " << at;
        }
    }
}

// Every picture of --frames and of a description is decided by the same
// options.
TEST(AlphaRule, FramesAndDescriptionsDecideEveryPicture) {
    test::TempFolder folder;
    const std::string png = folder.Write("a.png", RgbaRamp());
    const std::string bitmap = folder.Write("b.bmp", BgraBitmapRamp());
    const std::string json = R"({"frames": [{"picture": "b.bmp"}], "cycles": [[0]]})";
    const std::string description = folder.Write("walk.json", Bytes(json.begin(), json.end()));
    for (const RampCase& c : RampCases()) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--frames", png, bitmap});
        const Converted frames = Convert(folder, arguments, "frames.bam");
        ASSERT_EQ(frames.status, kExitConverted) << c.name << ": " << frames.err;
        // Both pictures give the same frame, stored once.
        EXPECT_EQ(frames.frames, (std::vector<std::vector<std::uint32_t>>{c.shown})) << c.name;
        EXPECT_EQ(frames.err.empty(), !c.options.empty()) << c.name << ": " << frames.err;

        arguments = c.options;
        arguments.push_back(description);
        const Converted described = Convert(folder, arguments, "described.bam");
        ASSERT_EQ(described.status, kExitConverted) << c.name << ": " << described.err;
        EXPECT_EQ(described.frames, (std::vector<std::vector<std::uint32_t>>{c.shown})) << c.name;
    }
}

// A blend or a kept colour that is pure green is opaque pure green, which
// the sprite shows as transparent, as it does the picture's own: the
// warning says so. A pixel made transparent by its alpha is not counted.
TEST(AlphaRule, PureGreenAfterTheDecisionIsWarnedOf) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::uint32_t green, alpha;
        const char* warning;  // after "SOURCE: warning: "
    };
    const Case cases[] = {
        {"BlendedToGreen",
         {"--matte", "00ff00"},
         255,
         128,
         "1 opaque pure green pixel shows as transparent in OUT, where pure green means transparent\n"},
        {"KeptAboveTheThreshold",
         {"--alpha-threshold", "128"},
         255,
         200,
         "1 opaque pure green pixel shows as transparent in OUT, where pure green means transparent\n"},
        {"BelowTheThreshold", {"--alpha-threshold", "128"}, 255, 100, nullptr},
        {"BlendedNearGreen", {"--matte", "00ff00"}, 254, 128, nullptr},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        test::PngRecipe recipe;
        recipe.width = 2;
        recipe.height = 1;
        recipe.samples = [&](std::uint32_t x, std::uint32_t) {
            return x == 0 ? std::vector<std::uint32_t>{0, c.green, 0, c.alpha}
                          : std::vector<std::uint32_t>{10, 20, 30, 255};
        };
        const std::string source = folder.Write("green.png", test::BuildPng(recipe));
        std::vector<std::string> arguments = c.options;
        arguments.push_back(source);
        const Converted run = Convert(folder, arguments);
        ASSERT_EQ(run.status, kExitConverted) << c.name << ": " << run.err;
        const std::uint32_t first = run.frames.at(0).at(0);
        if (c.warning) {
            std::string expected = source + ": warning: " + c.warning;
            expected.replace(expected.find("OUT"), 3, folder.File("out.bam"));
            EXPECT_EQ(run.err, expected) << c.name;
            EXPECT_EQ(first, kClear) << c.name;
        } else {
            EXPECT_EQ(run.err, "") << c.name;
            EXPECT_EQ(first, c.alpha < 128 ? kClear : 0x00FE00u) << c.name;
        }
    }
}

// A GIF's pixels are transparent or opaque: whatever the options, its
// sprite is the one it gives without them.
TEST(AlphaRule, AGifConvertsAsWithoutTheOptions) {
    test::GifRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.globalTable = {{200, 100, 40}, {0, 255, 0}, {10, 20, 30}};
    test::GifImageRecipe image;
    image.width = 3;
    image.height = 2;
    image.transparentIndex = 2;
    image.indices = {0, 1, 2, 2, 0, 1};
    recipe.images = {image};
    test::TempFolder folder;
    const std::string gif = folder.Write("pic.gif", test::BuildGif(recipe));
    ASSERT_EQ(Convert(folder, {gif}, "plain.bam").status, kExitConverted);
    const Bytes plain = test::ReadWholeFile(folder.File("plain.bam"));
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--alpha-threshold", "255"}, {"--matte", "ff00ff"}, {"--alpha-threshold", "200", "--matte", "white"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(gif);
        ASSERT_EQ(Convert(folder, arguments).status, kExitConverted) << options[0];
        EXPECT_EQ(test::ReadWholeFile(folder.File("out.bam")), plain) << options[0];
    }
}

}  // namespace
}  // namespace vorlent
