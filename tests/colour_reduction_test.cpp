// Reducing a picture of many colours into the table: which place each pixel
// gets, what stays exact, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.h"
#include "conversion/animation/sprite_building.h"
#include "conversion/image_file_conversion.h"
#include "conversion/image_file_reads.h"
#include "conversion/output_file.h"
#include "conversion/reduce/frames_palette.h"
#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/pixel_mapping.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"
#include "conversion/reduce/rows_histogram.h"
#include "conversion/reduce/streamed_reduction.h"
#include "platform/memory_sink.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/raised_code.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::Bytes;

constexpr std::size_t kTableAt = 40;
constexpr std::size_t kFrameAt = 1064;

struct Rgba {
    std::uint32_t red, green, blue, alpha;
};

Bytes RgbaPng(std::uint32_t width, std::uint32_t height, Rgba (*pixel)(std::uint32_t x, std::uint32_t y)) {
    test::PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.samples = [pixel](std::uint32_t x, std::uint32_t y) {
        const Rgba p = pixel(x, y);
        return std::vector<std::uint32_t>{p.red, p.green, p.blue, p.alpha};
    };
    return test::BuildPng(recipe);
}

// 64 x 64 pixels of 4096 colours in smooth runs, with transparent pixels
// (alpha 0, and opaque pure green) scattered among them, black, and a few
// half transparent ones.
Rgba Gradient(std::uint32_t x, std::uint32_t y) {
    if (x % 9 == 4 && y % 7 == 2) return {200, 10, 10, 0};
    if (x % 11 == 6 && y % 5 == 1) return {0, 255, 0, 255};
    if (x == 63) return {0, 0, 0, 255};
    if (x == 0 && y < 8) return {x * 4, y * 4, 100, 128};
    return {x * 4, y * 4, (x + y) * 2, 255};
}

bool IsTransparent(const Rgba& p) {
    return p.alpha == 0 || (p.red == 0 && p.green == 255 && p.blue == 0);
}

// Every opaque pixel surrounded by transparent ones on every side an error
// could flow to, whichever way a row is walked; 1024 colours.
Rgba Isolated(std::uint32_t x, std::uint32_t y) {
    if (x % 2 == 1 || y % 2 == 1) return {0, 0, 0, 0};
    return {x * 4, y * 4, 255 - x * 2, 255};
}

Rgba Dense(std::uint32_t x, std::uint32_t y) {
    return {x * 4, y * 4, 255 - x * 2, 255};
}

PixelTriple TableColour(const Bytes& sprite, std::size_t place) {
    const std::uint8_t* entry = sprite.data() + kTableAt + 4 * place;
    return PixelTriple{entry[0], entry[1], entry[2]};
}

// Whether `place` holds a colour as near to `p` as any opaque place of
// the table holds (a PixelTriple or an Rgba).
template <typename Colour>
bool IsNearestPlace(const Bytes& sprite, std::size_t place, const Colour& p) {
    const PixelTriple got = TableColour(sprite, place);
    const int distance = ColourDistance(got.blue, got.green, got.red, p.blue, p.green, p.red);
    for (std::size_t other = 1; other <= kLastStorablePosition; ++other) {
        const PixelTriple c = TableColour(sprite, other);
        if (ColourDistance(c.blue, c.green, c.red, p.blue, p.green, p.red) < distance) return false;
    }
    return true;
}

Bytes FrameOf(const Bytes& sprite) {
    return Bytes(sprite.begin() + kFrameAt, sprite.end());
}

Bytes Reduced(test::TempFolder& folder, const Bytes& source, const ReductionOptions& options) {
    const std::string path = folder.Write("source", source);
    ConvertImageFileReduced(path, folder.File("out.bam"), options);
    return test::ReadWholeFile(folder.File("out.bam"));
}

// A picture whose colours fit is written byte for byte as without
// reduction, even when it fills the table to the last place; with fewer
// places asked for, only if it fits in those.
TEST(ColourReduction, PictureThatFitsIsConvertedExactly) {
    std::vector<PixelTriple> full = {test::kGreen, test::kBlack};
    for (std::uint32_t n = 0; n < 253; ++n) full.push_back(test::DistinctColour(n));
    std::vector<PixelTriple> few = {test::kBlack, test::DistinctColour(7), test::kGreen, test::DistinctColour(9)};
    struct Case {
        const char* name;
        Bytes source;
        int places;
    };
    const Case cases[] = {
        {"FullTableBottomUp", test::BuildBitmap(static_cast<std::int32_t>(full.size()), 2, full), 253},
        {"FullTableTopDown", test::BuildBitmap(static_cast<std::int32_t>(full.size()), -1, full), 253},
        {"TwoColoursInTwoPlaces", test::BuildBitmap(3, 3, few), 2},
        {"AlphaAndHalfAlpha",
         RgbaPng(3, 2,
                 [](std::uint32_t x, std::uint32_t y) {
                     return Rgba{x * 40, y * 40, 9, x == 0 ? 0u : x == 1 ? 128u : 255u};
                 }),
         253},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string source = folder.Write("source", c.source);
        ConvertImageFile(source, folder.File("exact.bam"));
        ReductionOptions options;
        options.colours = c.places;
        for (const bool dither : {false, true}) {
            options.dither = dither;
            ConvertImageFileReduced(source, folder.File("reduced.bam"), options);
            EXPECT_EQ(test::ReadWholeFile(folder.File("reduced.bam")), test::ReadWholeFile(folder.File("exact.bam")))
                << c.name << (dither ? " dithered" : "");
        }
    }
}

// The colours of Dense's other corner: none of them is one of Dense's.
Rgba DenseShifted(std::uint32_t x, std::uint32_t y) {
    return {x * 4 + 2, y * 4 + 2, 100, 255};
}

// Without options the command-line converter reduces a picture only where
// its colours do not fit, and says so; --reduce does the same without the
// warning; --exact keeps the window's way, the colours beyond the table
// pure green and exit status 3. A picture that fits comes out byte for byte
// the same every way. The frames of an animation follow the same rule over
// all their colours together.
TEST(ColourReduction, PictureIsReducedByDefaultOnlyWhereItsColoursDoNotFit) {
    test::TempFolder folder;
    // 16 x 15 distinct colours fit the 253 places; 64 x 64 do not; the two
    // small ones fit one by one but not together.
    const std::string fits = folder.Write("fits.png", RgbaPng(16, 15, Dense));
    const std::string many = folder.Write("many.png", RgbaPng(64, 64, Dense));
    const std::string other = folder.Write("other.png", RgbaPng(16, 15, DenseShifted));
    const auto exactly = [&](const std::string& source) {
        ConvertImageFile(source, folder.File("reference.bam"));
        return test::ReadWholeFile(folder.File("reference.bam"));
    };
    const auto reduced = [&](const std::string& source) {
        ConvertImageFileReduced(source, folder.File("reference.bam"), ReductionOptions{});
        return test::ReadWholeFile(folder.File("reference.bam"));
    };
    BuildSprite(PlanFromPictures({fits, other}), folder.File("reference.bam"), nullptr, ReplacePermit::AnyFile());
    const Bytes framesExact = test::ReadWholeFile(folder.File("reference.bam"));
    enum class Warned { kNothing, kReduced, kColoursLost };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        Warned warned;
        Bytes expected;  // empty: the same as the --reduce run before it
    };
    const Case cases[] = {
        {"fits", {fits}, kExitConverted, Warned::kNothing, exactly(fits)},
        {"fits, --exact", {"--exact", fits}, kExitConverted, Warned::kNothing, exactly(fits)},
        {"fits, --reduce", {"--reduce", fits}, kExitConverted, Warned::kNothing, exactly(fits)},
        {"does not fit", {many}, kExitConverted, Warned::kReduced, reduced(many)},
        {"does not fit, --reduce", {"--reduce", many}, kExitConverted, Warned::kNothing, reduced(many)},
        {"does not fit, --exact", {"--exact", many}, kExitColoursLost, Warned::kColoursLost, exactly(many)},
        {"frames, --reduce", {"--reduce", "--frames", fits, other}, kExitConverted, Warned::kNothing, {}},
        {"frames", {"--frames", fits, other}, kExitConverted, Warned::kReduced, {}},
        {"frames, --exact", {"--exact", "--frames", fits, other}, kExitColoursLost, Warned::kColoursLost, framesExact},
    };
    Bytes framesReduced;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", folder.File("out.bam")});
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(arguments, out, err), c.status) << c.name << ": " << err.str();
        EXPECT_EQ(err.str().find("more colours than the colour table holds, reduced") != std::string::npos,
                  c.warned == Warned::kReduced)
            << c.name;
        EXPECT_EQ(err.str().find("did not fit") != std::string::npos, c.warned == Warned::kColoursLost) << c.name;
        const Bytes written = test::ReadWholeFile(folder.File("out.bam"));
        if (c.expected.empty()) {
            if (framesReduced.empty()) framesReduced = written;
            EXPECT_EQ(written, framesReduced) << c.name;
            EXPECT_NE(written, framesExact) << c.name;
        } else {
            EXPECT_EQ(written, c.expected) << c.name;
        }
    }
    // Nothing of a conversion that gave up stays behind.
    EXPECT_EQ(folder.Listing(),
              (std::vector<std::string>{"fits.png", "many.png", "other.png", "out.bam", "reference.bam"}));
}

// Green and black keep their places, no other place is pure green,
// transparent pixels take place 0 and no opaque pixel does, and every
// opaque pixel shows a colour close to its own. Without dithering each takes
// exactly the nearest colour of the table (checked by a plain scan here);
// with dithering each still stays within a wider bound.
TEST(ColourReduction, ManyColoursComeOutAsNearbyTableColours) {
    const Bytes source = RgbaPng(64, 64, Gradient);
    for (const bool dither : {false, true}) {
        test::TempFolder folder;
        ReductionOptions options;
        options.dither = dither;
        const Bytes sprite = Reduced(folder, source, options);
        ASSERT_EQ(sprite.size(), kFrameAt + 64 * 64);
        EXPECT_EQ(TableColour(sprite, 0), test::kGreen);
        EXPECT_EQ(TableColour(sprite, 1), test::kBlack);
        std::set<std::size_t> used;
        for (std::size_t place = 1; place < 256; ++place) {
            EXPECT_FALSE(TableColour(sprite, place) == test::kGreen) << place;
        }
        const Bytes frame = FrameOf(sprite);
        int worst = 0;
        for (std::uint32_t y = 0; y < 64; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                const Rgba p = Gradient(x, y);
                const std::uint8_t value = frame[y * 64 + x];
                ASSERT_GE(value, 1);
                const std::size_t place = value - 1u;
                if (IsTransparent(p)) {
                    EXPECT_EQ(place, 0u) << x << "," << y << (dither ? " dithered" : "");
                    continue;
                }
                ASSERT_NE(place, 0u) << x << "," << y << (dither ? " dithered" : "");
                used.insert(place);
                const PixelTriple got = TableColour(sprite, place);
                worst = std::max({worst, std::abs(int(got.red) - int(p.red)), std::abs(int(got.green) - int(p.green)),
                                  std::abs(int(got.blue) - int(p.blue))});
                if (dither) continue;
                EXPECT_TRUE(IsNearestPlace(sprite, place, p)) << x << "," << y;
            }
        }
        // 253 colours for a surface 256 levels deep in red and green: a grid
        // of them lies about 16 levels apart, so a nearest colour is within
        // one grid step of every pixel in each channel (the weights trade
        // some red and blue for green). The error a dithered pixel carries
        // on adds to that.
        EXPECT_LE(worst, dither ? 40 : 16) << (dither ? "dithered" : "plain");
        EXPECT_GT(used.size(), 200u) << (dither ? "dithered" : "plain");
        // Far more colours than places, transparent pixels besides: every
        // free place holds a colour of its own, none is left black.
        std::set<std::uint32_t> filled;
        for (std::size_t place = 2; place <= kLastStorablePosition; ++place) {
            const PixelTriple c = TableColour(sprite, place);
            if (!(c == test::kBlack)) {
                filled.insert(std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16);
            }
        }
        EXPECT_EQ(filled.size(), std::size_t{kFreePlaces}) << (dither ? "dithered" : "plain");
    }
}

// Fewer places asked for are all a picture gets.
TEST(ColourReduction, AskedNumberOfPlacesIsHonoured) {
    const Bytes source = RgbaPng(64, 64, Dense);
    for (const int places : {1, 2, 16, 100}) {
        test::TempFolder folder;
        ReductionOptions options;
        options.colours = places;
        const Bytes sprite = Reduced(folder, source, options);
        const Bytes frame = FrameOf(sprite);
        const std::set<std::uint8_t> values(frame.begin(), frame.end());
        EXPECT_LE(*values.rbegin(), places + 2) << places;
        EXPECT_GE(*values.begin(), 2) << places;
        for (std::size_t place = places + 2; place < 256; ++place) {
            EXPECT_EQ(TableColour(sprite, place), test::kBlack) << places << " " << place;
        }
    }
}

// No error runs into or through a transparent pixel: where every opaque
// pixel has only transparent neighbours, dithering changes nothing, while
// the same colours side by side do come out dithered. Our own mapping (an
// animation's frames) is held to it place for place; a picture's, which
// the library dithers, to the rules of the table: the transparent pixels
// at place 0 and no opaque one there.
TEST(ColourReduction, DitheringStopsAtTransparentPixels) {
    constexpr std::uint32_t kSide = 64;
    std::vector<PixelTriple> colours = {test::kGreen, test::kBlack};
    for (std::uint32_t n = 0; n < 14; ++n) colours.push_back(test::DistinctColour(n * 17));
    const ReducedPalette palette(colours);
    for (const auto picture : {Isolated, Dense}) {
        std::vector<std::uint8_t> values[2];
        for (const bool dither : {false, true}) {
            PixelMapper mapper(palette, kSide, dither);
            std::vector<std::uint8_t> row(kSide * 3);
            values[dither].resize(kSide * kSide);
            for (std::uint32_t y = 0; y < kSide; ++y) {
                for (std::uint32_t x = 0; x < kSide; ++x) {
                    const Rgba p = picture(x, y);
                    const bool transparent = IsTransparent(p);
                    row[3 * x] = static_cast<std::uint8_t>(transparent ? 0 : p.blue);
                    row[3 * x + 1] = static_cast<std::uint8_t>(transparent ? 255 : p.green);
                    row[3 * x + 2] = static_cast<std::uint8_t>(transparent ? 0 : p.red);
                }
                mapper.MapRow(row.data(), &values[dither][y * kSide]);
            }
        }
        if (picture == Isolated) {
            EXPECT_EQ(values[true], values[false]);
        } else {
            EXPECT_NE(values[true], values[false]);
        }
        test::TempFolder folder;
        ReductionOptions options;
        options.colours = 16;
        options.dither = true;
        const Bytes sprite = Reduced(folder, RgbaPng(kSide, kSide, picture), options);
        const Bytes frame = FrameOf(sprite);
        ASSERT_EQ(frame.size(), std::size_t{kSide} * kSide);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The frame's rows run from the top, each byte its place + 1.
                EXPECT_EQ(frame[y * kSide + x] == 1, IsTransparent(picture(x, y))) << x << ", " << y;
            }
        }
    }
}

// The mean error of `values` (places of `palette`) against a grey picture,
// each seen with its neighbours blended in (weights 1, 2, 1 each way), as
// the eye sees a picture from a little way off.
double BlurredError(const std::vector<std::uint8_t>& grey, const std::vector<std::uint8_t>& values,
                    const ReducedPalette& palette, std::size_t width, std::size_t height) {
    const auto error = [&](std::size_t x, std::size_t y) {
        return int(palette.Colours()[values[y * width + x] - 1u].green) - int(grey[y * width + x]);
    };
    const int weights[3] = {1, 2, 1};
    double sum = 0;
    for (std::size_t y = 1; y + 1 < height; ++y) {
        for (std::size_t x = 1; x + 1 < width; ++x) {
            int blurred = 0;
            for (std::size_t dy = 0; dy < 3; ++dy) {
                for (std::size_t dx = 0; dx < 3; ++dx) {
                    blurred += weights[dy] * weights[dx] * error(x + dx - 1, y + dy - 1);
                }
            }
            sum += std::abs(blurred) / 16.0;
        }
    }
    return sum / double((width - 2) * (height - 2));
}

// Dithering is there so that a picture seen from a little way off matches
// the original: a smooth grey ramp mapped to a few greys, once blurred,
// stays close to the ramp, much closer than with plain nearest mapping.
// The mapping is integer code, alike in every build, so the bounds sit just
// above today's error (13.5 and 4.9): the error spread with two of its
// weights traded between neighbours leaves 15.4 and 5.4, with one weight
// too small 17.5 and 6.1.
TEST(ColourReduction, DitheredRampSeenBlurredMatchesTheOriginal) {
    struct Case {
        const char* name;
        std::vector<PixelTriple> greys;
        double bound;
    };
    const Case cases[] = {
        {"BlackAndWhite", {{255, 255, 255}}, 14.4},
        {"FourGreys", {{85, 85, 85}, {170, 170, 170}, {255, 255, 255}}, 5.1},
    };
    constexpr std::size_t kWidth = 256;
    constexpr std::size_t kHeight = 128;
    std::vector<std::uint8_t> grey(kWidth * kHeight);
    for (std::size_t y = 0; y < kHeight; ++y) {
        for (std::size_t x = 0; x < kWidth; ++x) {
            grey[y * kWidth + x] = static_cast<std::uint8_t>((x + y) * 255 / (kWidth + kHeight));
        }
    }
    for (const Case& c : cases) {
        std::vector<PixelTriple> colours = {test::kGreen, test::kBlack};
        colours.insert(colours.end(), c.greys.begin(), c.greys.end());
        const ReducedPalette palette(colours);
        double plain = 0;
        double dithered = 0;
        for (const bool dither : {false, true}) {
            PixelMapper mapper(palette, kWidth, dither);
            std::vector<std::uint8_t> values(kWidth * kHeight);
            std::vector<std::uint8_t> row(kWidth * 3);
            for (std::size_t y = 0; y < kHeight; ++y) {
                for (std::size_t x = 0; x < kWidth; ++x) std::fill_n(&row[3 * x], 3, grey[y * kWidth + x]);
                mapper.MapRow(row.data(), &values[y * kWidth]);
            }
            (dither ? dithered : plain) = BlurredError(grey, values, palette, kWidth, kHeight);
        }
        EXPECT_LE(dithered, c.bound) << c.name;
        EXPECT_LT(dithered * 3, plain) << c.name;
    }
}

// What the library cannot take whole fails before the output is made,
// naming the source; an older output stays as it was. Fewer places than
// the whole table send the picture to the library before anything is
// converted. Only a dithered picture is given to the library whole: an
// undithered one of the same size is read row by row, and here it is the
// file cut short after its header that stops it, with the older output
// kept all the same.
TEST(ColourReduction, PictureTooLargeIsRefusedAndTheOlderOutputKept) {
    test::TempFolder folder;
    // One row more than 2^31 bytes of RGBA: a header alone claims it.
    test::BitmapRecipe claim;
    claim.width = 65535;
    claim.height = 8193;
    claim.trailingBytes = 16;
    const std::string huge = folder.Write("huge.bmp", test::BuildBitmap(claim));
    const std::string older = folder.Write("huge.bam", {'o', 'l', 'd'});
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--dither", "--colours", "252", huge},
         "picture too large for the colour reduction (more than 536870911 pixels, the most the reduction takes)"},
        {{"--colours", "252", huge}, "the file is cut off"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(c.arguments, out, err), kExitSomeFailed) << c.arguments[0];
        EXPECT_EQ(err.str(), huge + ": " + c.message + "\n");
        EXPECT_EQ(test::ReadWholeFile(older), (Bytes{'o', 'l', 'd'})) << c.arguments[0];
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"huge.bam", "huge.bmp"})) << c.arguments[0];
    }
}

// A picture made up as it is read, as a reader of a file hands it out: a
// few rows at a time from one small buffer, written over by the next
// call, so that anything that kept the rows instead of reading them again
// would see other pixels. It refuses to hand out more rows than the
// picture has: one read is all it gives.
class MadeUpRows : public PixelRows {
public:
    using Pixel = PixelTriple (*)(std::uint32_t x, std::uint32_t y);
    // `handedOut` counts the rows handed out.
    MadeUpRows(FrameSize frame, Pixel pixel, std::size_t& handedOut)
        : frame_(frame), pixel_(pixel), handedOut_(handedOut) {}
    FrameSize Frame() const override { return frame_; }
    RowBlock NextRows(std::size_t most) override {
        if (most == 0 || next_ + most > frame_.height) throw std::logic_error("asked for rows beyond the picture");
        const std::size_t rows = std::min<std::size_t>(most, 1 + next_ % 7);
        buffer_.assign(rows * frame_.width * 3, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::uint32_t x = 0; x < frame_.width; ++x) {
                const PixelTriple p = pixel_(x, static_cast<std::uint32_t>(next_ + r));
                std::uint8_t* at = &buffer_[(r * frame_.width + x) * 3];
                at[0] = p.blue;
                at[1] = p.green;
                at[2] = p.red;
            }
        }
        next_ += rows;
        handedOut_ = next_;
        return RowBlock{buffer_.data(), std::size_t{frame_.width} * 3, rows};
    }

private:
    FrameSize frame_;
    Pixel pixel_;
    std::size_t& handedOut_;
    std::vector<std::uint8_t> buffer_;
    std::size_t next_ = 0;
};

// The sprite of a picture reduced in two reads of made-up rows, written to
// memory; `rowsRead` gets how many rows each source opened handed out.
Bytes ReducedInTwoReads(FrameSize frame, MadeUpRows::Pixel pixel, std::deque<std::size_t>& rowsRead,
                        ConversionSummary* summary = nullptr) {
    MemorySink sink;
    const ConversionSummary made = ReduceInTwoReads(
        [&]() -> std::unique_ptr<PixelRows> {
            rowsRead.push_back(0);
            return std::make_unique<MadeUpRows>(frame, pixel, rowsRead.back());
        },
        ReductionOptions{}, [&](const std::function<void(ByteSink&)>& write) { write(sink); });
    if (summary) *summary = made;
    return sink.Bytes();
}

// 300 x 200 pixels of some 60000 colours, pure green ones among them.
PixelTriple Swirl(std::uint32_t x, std::uint32_t y) {
    if ((x * 7 + y * 3) % 41 == 0) return test::kGreen;
    return PixelTriple{static_cast<std::uint8_t>(x * 5 / 6), static_cast<std::uint8_t>((x + y) * 255 / 500),
                       static_cast<std::uint8_t>(y * 255 / 200 ^ (x & 7))};
}

// An undithered reduction reads its source twice, front to back and no
// further, a few rows at a time, and keeps none of them: each pixel of the
// second read, in whichever order the source stores its rows, takes the
// nearest place of the chosen colours, pure green place 0.
TEST(ColourReduction, UnditheredReductionReadsItsSourceTwiceInRows) {
    for (const bool bottomUp : {true, false}) {
        const FrameSize frame{300, 200, bottomUp};
        std::deque<std::size_t> rowsRead;
        ConversionSummary summary;
        const Bytes sprite = ReducedInTwoReads(frame, Swirl, rowsRead, &summary);
        EXPECT_EQ(rowsRead, (std::deque<std::size_t>{200, 200}));
        EXPECT_EQ(summary.reducedTo, std::uint32_t{kFreePlaces});
        EXPECT_EQ(summary.pixels, 300u * 200u);
        ASSERT_EQ(sprite.size(), kFrameAt + 300 * 200);
        EXPECT_EQ(TableColour(sprite, 0), test::kGreen);
        EXPECT_EQ(TableColour(sprite, 1), test::kBlack);
        std::uint64_t green = 0;
        for (std::uint32_t y = 0; y < 200; ++y) {
            // The frame's rows run from the top.
            const std::size_t frameRow = bottomUp ? 199 - y : y;
            for (std::uint32_t x = 0; x < 300; ++x) {
                const PixelTriple p = Swirl(x, y);
                const std::size_t place = sprite[kFrameAt + frameRow * 300 + x] - 1u;
                if (p == test::kGreen) {
                    ++green;
                    ASSERT_EQ(place, 0u) << x << "," << y;
                    continue;
                }
                ASSERT_NE(place, 0u) << x << "," << y;
                ASSERT_TRUE(IsNearestPlace(sprite, place, p)) << x << "," << y;
            }
        }
        EXPECT_EQ(summary.greenPixelsMadeTransparent, green);
    }
}

constexpr std::uint32_t kManyColoursWidth = 2048;
constexpr std::uint32_t kManyColoursRows = 1536;

// Each pixel of kManyColoursWidth x kManyColoursRows a colour of its own,
// some three million in all, none of them with more than a little red.
PixelTriple ManyColoursOfLittleRed(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t n = y * kManyColoursWidth + x;
    return PixelTriple{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>((n >> 16) & 63)};
}

void ExpectARedOfItsOwn(const ReducedPalette& palette) {
    const PixelTriple red = palette.Colours()[palette.Nearest(0, 0, 255)];
    EXPECT_GE(red.red, 245) << int(red.red) << " " << int(red.green) << " " << int(red.blue);
    EXPECT_LE(red.green + red.blue, 10) << int(red.red) << " " << int(red.green) << " " << int(red.blue);
}

// The colours of the first rows count as much as those of the last, however
// many colours come after them: libimagequant, given more colours than its
// histogram takes after the first rows, would start it again from the rows
// that overflowed it. An eighth of the picture pure red on top keeps a red
// of its own among three million colours of little red below it.
TEST(ColourReduction, FirstRowsKeepTheirColoursAmongMillionsAfterThem) {
    constexpr std::uint32_t kWidth = kManyColoursWidth;
    constexpr std::uint32_t kRedRows = 256;
    constexpr std::uint32_t kRows = kRedRows + kManyColoursRows;
    RowsHistogram histogram(ReductionOptions{}, kWidth);
    std::vector<std::uint8_t> row(kWidth * 3);
    for (std::uint32_t y = 0; y < kRows; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const PixelTriple p = y < kRedRows ? PixelTriple{0, 0, 255} : ManyColoursOfLittleRed(x, y - kRedRows);
            row[3 * x] = p.blue;
            row[3 * x + 1] = p.green;
            row[3 * x + 2] = p.red;
        }
        histogram.AddRow(row.data());
    }
    ExpectARedOfItsOwn(histogram.Choose());
}

// So do an animation's first frames among those after them, each frame
// counted whole and let go: a pure red frame keeps a red of its own ahead
// of a frame of three million colours of little red.
TEST(ColourReduction, FirstFramesKeepTheirColoursAmongMillionsAfterThem) {
    FramesHistogram histogram(ReductionOptions{});
    std::size_t rowsHandedOut = 0;
    MadeUpRows red(
        FrameSize{512, 512, false},
        [](std::uint32_t, std::uint32_t) {
            return PixelTriple{0, 0, 255};
        },
        rowsHandedOut);
    histogram.Add(GatheredPicture(red));
    MadeUpRows many(FrameSize{kManyColoursWidth, kManyColoursRows, false}, ManyColoursOfLittleRed, rowsHandedOut);
    histogram.Add(GatheredPicture(many));
    ExpectARedOfItsOwn(histogram.Choose());
}

// The second read of a source must find the file the first read: one
// written to or replaced between them is refused as a source that changed
// while it was read, and nothing is written.
TEST(ColourReduction, SourceChangedBetweenTheReadsIsRefused) {
    test::BitmapRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    for (std::uint32_t y = 0; y < 64; ++y) {
        recipe.rows.emplace_back();
        for (std::uint32_t x = 0; x < 64; ++x) {
            const Rgba p = Dense(x, y);
            recipe.rows.back().push_back(PixelTriple{static_cast<std::uint8_t>(p.blue),
                                                     static_cast<std::uint8_t>(p.green),
                                                     static_cast<std::uint8_t>(p.red)});
        }
    }
    const Bytes picture = test::BuildBitmap(recipe);
    recipe.trailingBytes = 4;
    const Bytes longer = test::BuildBitmap(recipe);
    struct Case {
        const char* name;
        std::function<void(test::TempFolder& folder)> change;
    };
    const Case cases[] = {
        {"written to", [&](test::TempFolder& folder) { folder.Write("source.bmp", longer); }},
#ifndef _WIN32
        // Windows refuses to put another file in the place of one that is
        // open, so there the source cannot be replaced between the reads.
        {"replaced by a copy",
         [&](test::TempFolder& folder) {
             folder.Write("copy.bmp", picture);
             std::filesystem::rename(folder.File("copy.bmp"), folder.File("source.bmp"));
         }},
#endif
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string source = folder.Write("source.bmp", picture);
        const std::string output = folder.File("source.bam");
        ImageFileReads reads(source, RawFile::OpenForReading(source), AlphaRule{});
        int opened = 0;
        const int code = test::CodeRaisedBy([&] {
            ReduceInTwoReads(
                [&] {
                    if (opened++ == 1) c.change(folder);
                    return reads.Open();
                },
                ReductionOptions{},
                [&](const std::function<void(ByteSink&)>& write) { WriteOutputFile(output, reads.File(), write); });
        });
        EXPECT_EQ(code, io_code::kSourceChanged) << c.name;
        EXPECT_EQ(opened, 2) << c.name;
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"source.bmp"})) << c.name;
    }
}

}  // namespace
}  // namespace vorlent
