// Fits a picture of more colours than the table's free places into them.
// The picture is gathered whole; libimagequant chooses the colours, and our
// own integer code maps every pixel to one of them (optionally diffusing the
// error), so that every build writes the same bytes from the same colours.
// A picture whose colours already fit is converted exactly, byte for byte
// as without reduction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/core/colour_table.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_conversion.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_sink.h"

namespace vorlent {

// Places 2 to 254: the table's places for the picture's own colours.
constexpr int kFreePlaces = 253;

struct ReductionOptions {
    int colours = kFreePlaces;  // free places to fill, 1 to kFreePlaces
    bool dither = false;
};

// A picture's rows gathered in memory as the sources hand them out: file
// order, three bytes a pixel, no padding.
class GatheredPicture {
public:
    // Reads every row of `rows`. A picture of more pixels than the
    // quantizing library takes raises EColourReduction before anything is
    // read or held.
    explicit GatheredPicture(PixelRows& rows);

    FrameSize Frame() const { return frame_; }
    const std::uint8_t* Row(std::size_t row) const { return triples_.data() + row * rowBytes_; }
    std::uint64_t PartlyTransparentPixels() const { return partlyTransparent_; }
    // Pixels whose alpha was 0, handed out as pure green.
    std::uint64_t TransparentPixels() const { return transparent_; }
    // Pure green pixels, transparent ones among them.
    std::uint64_t GreenPixels() const { return green_; }
    // Whether its colours besides pure green and black fit in `places`
    // places of the table, in which case it is converted exactly.
    bool FitsIn(int places) const;

private:
    FrameSize frame_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> triples_;
    std::uint64_t partlyTransparent_ = 0;
    std::uint64_t transparent_ = 0;
    std::uint64_t green_ = 0;
};

// The colours of a reduced table, place 0 pure green and place 1 black
// first, and the nearest place to a colour among them.
class ReducedPalette {
public:
    // `colours` holds 2 to 255 colours: [0] pure green, [1] black, then the
    // picture's, none of them pure green.
    explicit ReducedPalette(std::vector<PixelTriple> colours);

    const std::vector<PixelTriple>& Colours() const { return colours_; }
    // The place of least weighted distance to the colour, the lowest of
    // equally near ones, never place 0: an opaque pixel that got it would
    // show transparent.
    std::uint8_t Nearest(int blue, int green, int red) const;

private:
    struct Entry {
        int green;
        int blue;
        int red;
        std::uint8_t place;
    };
    std::vector<PixelTriple> colours_;
    // Places 1 and up sorted by green, so that a search can stop once the
    // green difference alone is farther than the best found.
    std::vector<Entry> byGreen_;
};

// The weighted squared distance the mapping minimises (integers, so every
// build maps alike).
int ColourDistance(int blue1, int green1, int red1, int blue2, int green2, int red2);

// Chooses the picture's colours with libimagequant: at most
// `options.colours` of them besides pure green and black. Refusals of the
// library raise EColourReduction (EOutOfMemory when it ran out of memory).
ReducedPalette ChoosePalette(const GatheredPicture& picture, const ReductionOptions& options);

// Maps rows of a picture, in file order, to frame values (place + 1):
// pure green, the transparent colour, to place 0, every other pixel to its
// nearest place. With dithering three quarters of the error of each pixel
// are spread over its neighbours (Floyd-Steinberg, in alternating
// directions); a transparent pixel takes none of it and passes none on.
class PixelMapper {
public:
    PixelMapper(const ReducedPalette& palette, std::size_t width, bool dither);
    // Maps the next row: `width` triples to `width` values.
    void MapRow(const std::uint8_t* triples, std::uint8_t* values);

private:
    std::uint8_t CachedNearest(int blue, int green, int red);
    void MapPlain(const std::uint8_t* triples, std::uint8_t* values);
    void MapDithered(const std::uint8_t* triples, std::uint8_t* values);

    const ReducedPalette& palette_;
    std::size_t width_;
    bool dither_;
    bool leftToRight_ = true;
    // Colours looked up recently, by a hash of the colour: photographs
    // repeat many.
    std::vector<std::uint32_t> cacheKeys_;
    std::vector<std::uint8_t> cachePlaces_;
    // Errors owed to this row and the next, 64 times the colour value, per
    // channel, with one spare pixel at either end.
    std::vector<std::int32_t> thisRow_;
    std::vector<std::int32_t> nextRow_;
};

// Writes the picture as a sprite file of `palette` to `output`, which is
// empty. Everything it needs is taken when it is made, so running out of
// memory costs no output.
class ReducedConversion {
public:
    ReducedConversion(const GatheredPicture& picture, const ReducedPalette& palette, bool dither);
    void WriteTo(ByteSink& output);

private:
    const GatheredPicture& picture_;
    ColourTable table_;
    PixelMapper mapper_;
    IndexStream stream_;
};

// The gathered picture as rows again, for the exact conversion.
class GatheredRows : public PixelRows {
public:
    explicit GatheredRows(const GatheredPicture& picture) : picture_(picture) {}
    FrameSize Frame() const override { return picture_.Frame(); }
    RowBlock NextRows(std::size_t most) override;
    std::uint64_t PartlyTransparentPixels() const override { return picture_.PartlyTransparentPixels(); }
    std::uint64_t TransparentPixels() const override { return picture_.TransparentPixels(); }

private:
    const GatheredPicture& picture_;
    std::size_t next_ = 0;
};

}  // namespace vorlent
